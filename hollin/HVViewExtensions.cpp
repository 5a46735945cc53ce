/*
 * Frame accessors, ancestor lookup, snapshots, tags, bulk enabling, button colours and field
 * sizing for widgets and layers. Widget setters round through whole() and move or resize just one
 * component. Layer setters copy the frame, edit it and write it back. Every disableSubviews
 * overload reduces to one filter passed to walk, which reaches a child's descendants before the
 * child. Tags and the control mark are dynamic properties read by tag() and isControl().
 */
#include "HVViewExtensions.h"

#include "HVTextMeasure.h"

#include "platform/Geometry.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QTabBar>

#include <cmath>

namespace {

// Dynamic property names. A widget without the property reads as 0 or false.
const char *const kTagProperty = "hollinTag";
const char *const kControlProperty = "hollinControl";

int whole(double value)
{
    // Widget geometry is integer, so each double goes through platform::R before being truncated
    // to int.
    return static_cast<int>(platform::R(value));
}

} // namespace

double frameOriginX(const QWidget *view)
{
    return view->geometry().x();
}

double frameOriginY(const QWidget *view)
{
    return view->geometry().y();
}

double frameSizeWidth(const QWidget *view)
{
    return view->geometry().width();
}

double frameSizeHeight(const QWidget *view)
{
    return view->geometry().height();
}

void setFrameOriginX(QWidget *view, double x)
{
    // The current y is kept as it is, already whole.
    view->move(whole(x), view->y());
}

void setFrameOriginY(QWidget *view, double y)
{
    view->move(view->x(), whole(y));
}

void setFrameSizeWidth(QWidget *view, double width)
{
    view->resize(whole(width), view->height());
}

void setFrameSizeHeight(QWidget *view, double height)
{
    view->resize(view->width(), whole(height));
}

double frameOriginX(const hollin::Layer *layer)
{
    return layer->frame().x();
}

double frameOriginY(const hollin::Layer *layer)
{
    return layer->frame().y();
}

double frameSizeWidth(const hollin::Layer *layer)
{
    return layer->frame().width();
}

double frameSizeHeight(const hollin::Layer *layer)
{
    return layer->frame().height();
}

void setFrameOriginX(hollin::Layer *layer, double x)
{
    // Layer frames stay in doubles. moveLeft keeps the width, which setLeft would change.
    QRectF f = layer->frame();
    f.moveLeft(x);
    layer->setFrame(f);
}

void setFrameOriginY(hollin::Layer *layer, double y)
{
    QRectF f = layer->frame();
    f.moveTop(y);
    layer->setFrame(f);
}

void setFrameSizeWidth(hollin::Layer *layer, double width)
{
    QRectF f = layer->frame();
    // setWidth keeps the left edge fixed, so the frame grows or shrinks to the right.
    f.setWidth(width);
    layer->setFrame(f);
}

void setFrameSizeHeight(hollin::Layer *layer, double height)
{
    QRectF f = layer->frame();
    f.setHeight(height);
    layer->setFrame(f);
}

QPointF frameOrigin(const hollin::Layer *layer)
{
    return layer->frame().topLeft();
}

void setFrameOrigin(hollin::Layer *layer, const QPointF &origin)
{
    layer->setFrame(QRectF(origin, layer->frame().size()));
}

QSizeF frameSize(const hollin::Layer *layer)
{
    return layer->frame().size();
}

void setFrameSize(hollin::Layer *layer, const QSizeF &size)
{
    layer->setFrame(QRectF(layer->frame().topLeft(), size));
}

QWidget *superviewOfClass(const QWidget *view, const QMetaObject &type)
{
    // The search starts at the parent, so the view itself never matches. A null view returns null.
    for (QWidget *parent = view ? view->parentWidget() : nullptr; parent;
         parent = parent->parentWidget()) {
        // inherits also accepts the exact class itself.
        if (parent->metaObject()->inherits(&type))
            return parent;
    }
    return nullptr;
}

QImage imageRepresentation(QWidget *view)
{
    // A zero-sized widget would give a null image, so it returns early with an empty one.
    if (!view || view->size().isEmpty())
        return {};
    // Sized in device pixels so the snapshot stays sharp: 100 x 50 at ratio 2 gives 200 x 100
    // pixels. Setting the ratio afterwards makes it measure 100 x 50 again in logical units.
    QImage image(view->size() * view->devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(view->devicePixelRatioF());
    // Starts fully transparent, so areas the widget does not paint stay clear.
    image.fill(Qt::transparent);
    // render() draws hidden widgets too, so nothing needs showing for the moment.
    view->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

int tag(const QWidget *view)
{
    // A missing property converts to 0, the same as an explicit tag 0.
    return view ? view->property(kTagProperty).toInt() : 0;
}

void setTag(QWidget *view, int tag)
{
    if (view)
        view->setProperty(kTagProperty, tag);
}

bool isControl(const QWidget *view)
{
    // qobject_cast accepts subclasses, so QPushButton, QCheckBox or QListView count too. The
    // property lookup at the end needs a non-null view.
    return qobject_cast<const QAbstractButton *>(view)
        || qobject_cast<const QAbstractSlider *>(view) || qobject_cast<const QLineEdit *>(view)
        || qobject_cast<const QAbstractSpinBox *>(view) || qobject_cast<const QComboBox *>(view)
        || qobject_cast<const QAbstractItemView *>(view) || qobject_cast<const QTabBar *>(view)
        || view->property(kControlProperty).toBool();
}

namespace {

void walk(QWidget *view, bool flag, const std::function<bool(QWidget *)> &filter)
{
    const auto children = view->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *child : children) {
        // Recursing first handles nested controls before their container. Containers pass only
        // when marked with the control property.
        walk(child, flag, filter);
        // The filter is consulted only after isControl, so it only ever sees controls.
        if (isControl(child) && (!filter || filter(child)))
            child->setEnabled(!flag);
    }
}

bool inRange(int t, HVTagRange range)
{
    // Location 5 with length 3 accepts 5, 6 and 7. Length 0 or less accepts nothing.
    return t >= range.location && t - range.location < range.length;
}

} // namespace

void disableSubviews(QWidget *view, bool flag)
{
    disableSubviews(view, flag, std::function<bool(QWidget *)>());
}

void disableSubviews(QWidget *view, bool flag, const std::function<bool(QWidget *)> &filter)
{
    // A null view does nothing.
    if (view)
        walk(view, flag, filter);
}

void disableSubviews(QWidget *view, bool flag, const QMetaObject &ofType)
{
    disableSubviews(view, flag,
                    [&ofType](QWidget *w) { return w->metaObject()->inherits(&ofType); });
}

void disableSubviews(QWidget *view, bool flag, HVTagRange inTagRange)
{
    disableSubviews(view, flag, [inTagRange](QWidget *w) { return inRange(tag(w), inTagRange); });
}

void disableSubviews(QWidget *view, bool flag, int startTag, int endTag)
{
    // 10 to 12 becomes location 10 and length 3. An endTag below startTag gives a length of 0 or
    // less, which matches nothing.
    disableSubviews(view, flag, HVTagRange { startTag, endTag - startTag + 1 });
}

void disableSubviews(QWidget *view, bool flag, const QList<int> &withTags)
{
    disableSubviews(view, flag, [&withTags](QWidget *w) { return withTags.contains(tag(w)); });
}

void disableSubviews(QWidget *view, bool flag, const QMetaObject &ofType, HVTagRange inTagRange)
{
    disableSubviews(view, flag, [&ofType, inTagRange](QWidget *w) {
        return w->metaObject()->inherits(&ofType) && inRange(tag(w), inTagRange);
    });
}

void disableSubviews(QWidget *view, bool flag, const QMetaObject &ofType,
                     const QList<int> &withTags)
{
    // Capturing by reference is enough because the filter is only called during this call.
    disableSubviews(view, flag, [&ofType, &withTags](QWidget *w) {
        return w->metaObject()->inherits(&ofType) && withTags.contains(tag(w));
    });
}

QColor textColor(const QAbstractButton *button)
{
    return button->palette().color(QPalette::ButtonText);
}

void setTextColor(QAbstractButton *button, const QColor &color)
{
    QPalette palette = button->palette();
    // All three colour groups are set, so the title keeps its colour when the window is inactive
    // or the button is disabled.
    for (auto group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled })
        palette.setColor(group, QPalette::ButtonText, color);
    button->setPalette(palette);
    button->update();
}

namespace {

// Measures at the width inside the contents margins, rounds the height up, then adds the top and
// bottom margins back. For example, width 200 with margins of 4 on each side measures at 192, and
// a text height of 37.2 becomes 38 before the margins are added.
template<typename Field> void fitHeight(Field *field)
{
    const QMargins m = field->contentsMargins();
    const double textWidth = field->width() - m.left() - m.right();
    const double height = hollin::heightOfTextForWidth(field->text(), field->font(), textWidth);
    field->resize(field->width(), whole(std::ceil(height)) + m.top() + m.bottom());
}

template<typename Field> void fitWidth(Field *field)
{
    // An empty field gets a fixed width and no background, so no filled box is shown.
    if (field->text().isEmpty()) {
        field->setAutoFillBackground(false);
        field->resize(22, field->height());
        return;
    }
    // In an unbounded box only line feeds break the text, so the result is the widest line.
    const double textWidth
        = hollin::sizeOfText(field->text(), field->font(),
                             QSizeF(hollin::kUnboundedExtent, hollin::kUnboundedExtent))
              .width();
    field->setAutoFillBackground(true);
    // A text 53.4 wide gives ceil(63.4) = 64. Texts narrower than about 12 are raised to the
    // minimum of 22.
    field->resize(std::max(22, whole(std::ceil(textWidth + 10))), field->height());
}

} // namespace

void sizeHeightToFitWidth(QLabel *field)
{
    fitHeight(field);
}

void sizeHeightToFitWidth(QLineEdit *field)
{
    fitHeight(field);
}

void sizeToFitNewWidth(QLabel *field)
{
    fitWidth(field);
}

void sizeToFitNewWidth(QLineEdit *field)
{
    fitWidth(field);
}

bool isSelected(const QStyleOptionViewItem &option)
{
    return option.state.testFlag(QStyle::State_Selected);
}

int relevantBackgroundStyle(const QStyleOptionViewItem &option)
{
    // 1 when selected, otherwise 0. textColorForBackgroundStyle turns 1 into white.
    return isSelected(option) ? 1 : 0;
}

QColor textColorForBackgroundStyle(int backgroundStyle)
{
    // Any style other than 1 gives black.
    return backgroundStyle == 1 ? QColor(Qt::white) : QColor(Qt::black);
}

QAbstractItemView *superTableView(const QWidget *view)
{
    // Uses the template overload, which matches through qobject_cast.
    return superviewOfClass<QAbstractItemView>(view);
}
