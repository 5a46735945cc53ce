#include "TBSheetWindow.h"

#include "LCSelectedWindowViewController.h"
#include "controls/ControlDrawing.h"
#include "views/LCView.h"

#include <hollin/HVAutoresizing.h>

#include <QKeyEvent>
#include <QPainter>
#include <QRegion>

namespace {

const char *const kStaysAbovePanes = "quivenStaysAbovePanes";

} // namespace

TBSheetWindow::TBSheetWindow(const QRectF &contentRect, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TBSheetWindow"));
    // Clicks on the pane stay on the pane, but the keyboard stays with the main window.
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(false);
    setGeometry(contentRect.toRect());
    setContentView(new QWidget);
    quiven::repaintOnThemeChange(this);
}

TBSheetWindow::~TBSheetWindow() = default;

HVWindowViewController *TBSheetWindow::collectionItem_controller() const
{
    return m_controller;
}

void TBSheetWindow::setCollectionItem_controller(HVWindowViewController *controller)
{
    m_controller = controller;
}

void TBSheetWindow::setContentView(QWidget *view)
{
    if (view == m_contentView)
        return;
    delete m_contentView;
    m_contentView = view;
    if (!view)
        return;
    view->setParent(this);
    view->setObjectName(QStringLiteral("contentView"));
    HVAutoresizing::install(view);
    layoutContentView();
    view->show();
}

QPainterPath TBSheetWindow::shapeForSize(const QSizeF &size)
{
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(QPointF(0, 0), size), kCornerRadius, kCornerRadius);
    QPainterPath topStrip;
    // In Qt's coordinates the top edge is y 0.
    topStrip.addRect(QRectF(0, 0, size.width(), std::min(kCornerRadius, size.height())));
    return rounded.united(topStrip);
}

void TBSheetWindow::setFrame(const QRect &frame)
{
    setGeometry(frame);
    // Now, not when the window next shows: a pane builds its views for its content's size
    // before it is shown.
    layoutContentView();
}

void TBSheetWindow::layoutContentView()
{
    if (m_contentView && m_contentView->geometry() != rect())
        m_contentView->setGeometry(rect());
    windowDidResize();
}

void TBSheetWindow::windowDidResize()
{
    // A region mask clips the whole pane, children included, and lets clicks outside the
    // round corners through to the window below.
    if (width() > 0 && height() > 0)
        setMask(QRegion(shapeForSize(QSizeF(size())).toFillPolygon().toPolygon()));
    else
        clearMask();
    update();
}

void TBSheetWindow::setStaysAbovePanes(QWidget *view)
{
    if (view)
        view->setProperty(kStaysAbovePanes, true);
}

void TBSheetWindow::orderFront()
{
    show();
    raise();
    if (QWidget *host = parentWidget()) {
        const QObjectList siblings = host->children(); // raising reorders the live list
        for (QObject *child : siblings) {
            auto *w = qobject_cast<QWidget *>(child);
            if (w && w->property(kStaysAbovePanes).toBool())
                w->raise();
        }
    }
}

QList<TBSheetWindow *> TBSheetWindow::sheetsIn(const QWidget *host)
{
    QList<TBSheetWindow *> sheets;
    if (!host)
        return sheets;
    // children() is in stacking order, the bottom-most first.
    for (QObject *child : host->children())
        if (auto *sheet = qobject_cast<TBSheetWindow *>(child))
            sheets.append(sheet);
    return sheets;
}

void TBSheetWindow::paintEvent(QPaintEvent *)
{
    const QColor background = quiven::themeColor("WINDOW_BACKGROUNDCOLOR");
    if (!background.isValid())
        return;
    QPainter painter(this);
    painter.fillRect(rect(), background);
}

void TBSheetWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutContentView();
}

void TBSheetWindow::keyPressEvent(QKeyEvent *event)
{
    // A key pressed while a view of the pane has the focus (a track list after a click) is
    // handled as the main window's content would: Escape closes the front pane, Space plays
    // or pauses, letters select.
    if (auto *pane = qobject_cast<LCSelectedWindowViewController *>(m_controller.data())) {
        if (LCView *keyView = pane->keyView(); keyView && keyView->keyDown(event)) {
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}
