#include "HVAutoresizing.h"

#include <QEvent>
#include <QResizeEvent>
#include <QVariant>
#include <QWidget>

namespace {

const char *const kMaskProperty = "hvAutoresizingMask";
const char *const kInstalledProperty = "hvAutoresizingInstalled";
// Where a child was put and the size of which parent that was for. The frame is kept
// unrounded, so that many resizes do not add up their rounding. A child found elsewhere was
// moved by someone else since, and is followed from where it is.
const char *const kFrameProperty = "hvAutoresizingFrame";
const char *const kFrameParentSizeProperty = "hvAutoresizingFrameParentSize";
const char *const kFrameParentProperty = "hvAutoresizingFrameParent";

void remember(QWidget *child, const QRectF &frame, const QSize &parentSize)
{
    child->setProperty(kFrameProperty, frame);
    child->setProperty(kFrameParentSizeProperty, parentSize);
    child->setProperty(kFrameParentProperty,
                       QVariant::fromValue(reinterpret_cast<quintptr>(child->parentWidget())));
}

class Follower final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize) {
            auto *parent = static_cast<QWidget *>(watched);
            const auto *resize = static_cast<QResizeEvent *>(event);
            const QSize newSize = resize->size();
            // A parent resized while hidden hears of it only when it shows, and without the
            // old size.
            const QSize oldSize = resize->oldSize();
            for (QObject *o : parent->children()) {
                auto *child = qobject_cast<QWidget *>(o);
                if (!child || child->isWindow())
                    continue;
                const auto m = HVAutoresizing::mask(child);
                if (m == platform::Autoresize::None)
                    continue;
                QRectF frame = child->property(kFrameProperty).toRectF();
                QSize from = child->property(kFrameParentSizeProperty).toSize();
                const bool ours = child->property(kFrameParentProperty).value<quintptr>()
                        == reinterpret_cast<quintptr>(parent)
                    && from.isValid() && !frame.isNull() && frame.toRect() == child->geometry();
                if (!ours) {
                    // Placed by someone else: from the old size when there is one; a child
                    // placed while its parent was hidden was placed for the present size.
                    frame = QRectF(child->geometry());
                    from = oldSize;
                }
                if (!from.isValid() || from == newSize)
                    continue;
                frame = platform::autoresizedFrame(frame, QSizeF(from), QSizeF(newSize), m);
                remember(child, frame, newSize);
                child->setGeometry(frame.toRect());
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

namespace HVAutoresizing {

void setMask(QWidget *child, platform::AutoresizeMask mask)
{
    child->setProperty(kMaskProperty, QVariant::fromValue(mask.toInt()));
    // The child's frame as it stands was made for its parent's present size.
    if (const QWidget *parent = child->parentWidget())
        remember(child, QRectF(child->geometry()), parent->size());
}

platform::AutoresizeMask mask(const QWidget *child)
{
    return platform::AutoresizeMask::fromInt(child->property(kMaskProperty).toInt());
}

void install(QWidget *parent)
{
    if (parent->property(kInstalledProperty).toBool())
        return;
    parent->setProperty(kInstalledProperty, true);
    parent->installEventFilter(new Follower(parent));
}

} // namespace HVAutoresizing
