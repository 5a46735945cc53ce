/*
 * Gives a frameless top-level window what a desktop frame would give it: a title bar with
 * minimise, zoom and close buttons, one-point edge lines, and moving or resizing by mouse. The
 * constructor builds this chrome, and layoutChrome places it again on every resize, window-state
 * change and setFrame. Once the window is shown, an event filter on its QWindow sends every mouse
 * event through handleMouse. That method first asks the window manager to move or resize;
 * otherwise it tracks the drag itself in m_drag until the button is released.
 */
#include "LCMainWindow.h"

#include "app/StartupTimeline.h"
#include "controls/ControlDrawing.h"
#include "window/QVWindowButton.h"
#include "window/QVWindowTitlebarView.h"

#include "hollin/HVAutoresizing.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

namespace {

// A thin strip that only paints a theme colour; it is transparent for mouse events, so childAt and
// presses look through it to what lies beneath.
class EdgeLine final : public QWidget {
public:
    explicit EdgeLine(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        quiven::repaintOnThemeChange(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QColor line = quiven::themeColor("AQUATOOLBAR_BORDERCOLOR");
        // An invalid colour leaves the strip unpainted.
        if (line.isValid())
            QPainter(this).fillRect(rect(), line);
    }
};

} // namespace

LCMainWindow::LCMainWindow(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_titlebar(new QVWindowTitlebarView(this))
    , m_content(new QWidget(this))
{
    setObjectName(QStringLiteral("mainWindow"));
    setMinimumSize(320, 200);
    HVAutoresizing::install(m_content);
    // Desktop order: minimise, zoom, close, at the right-hand end of the title bar.
    for (const auto kind : { QVWindowButton::Kind::Minimize, QVWindowButton::Kind::Zoom,
                             QVWindowButton::Kind::Close }) {
        // The buttons are children of the title bar, which sits at the window's origin, so their
        // geometry in layoutChrome reads the same in either coordinate system.
        auto *button = new QVWindowButton(kind, m_titlebar);
        m_buttons.append(button);
        // kind is captured by value, so each button's lambda keeps its own kind after the loop
        // moves on.
        connect(button, &QAbstractButton::clicked, this, [this, kind] {
            switch (kind) {
            case QVWindowButton::Kind::Minimize:
                showMinimized();
                break;
            case QVWindowButton::Kind::Zoom:
                toggleZoom();
                break;
            case QVWindowButton::Kind::Close:
                close();
                break;
            }
        });
    }
    // Four lines, which layoutChrome uses by index as top, bottom, left and right.
    for (int i = 0; i < 4; ++i)
        m_edges.append(new EdgeLine(this));
    quiven::repaintOnThemeChange(this);
    // Places everything for the initial size; later resizes and state changes place it again.
    layoutChrome();
}

LCMainWindow::~LCMainWindow() = default;

QVWindowButton *LCMainWindow::windowButton(int index) const
{
    // QList::value gives a null pointer for any index outside 0 to 2, so callers must check the
    // result; 0 is minimise, 1 zoom and 2 close.
    return m_buttons.value(index);
}

void LCMainWindow::addMovableBackground(QWidget *view)
{
    // Null and duplicate views are ignored; a QPointer becomes null when its view is deleted, so a
    // deleted view no longer matches any hit.
    if (view && !m_movableBackgrounds.contains(view))
        m_movableBackgrounds.append(view);
}

Qt::Edges LCMainWindow::resizeEdgesAt(const QPointF &pos, const QSizeF &size, double margin)
{
    Qt::Edges edges;
    // A point outside the window gives no edges.
    if (pos.x() < 0 || pos.y() < 0 || pos.x() >= size.width() || pos.y() >= size.height())
        return edges;
    // With a 400x300 window and margin 6, x 3 gives LeftEdge and x 396 gives RightEdge, and (3,
    // 297) gives LeftEdge and BottomEdge together; because of the else, a window narrower than
    // twice the margin reports only the left edge.
    if (pos.x() < margin)
        edges |= Qt::LeftEdge;
    else if (pos.x() >= size.width() - margin)
        edges |= Qt::RightEdge;
    if (pos.y() < margin)
        edges |= Qt::TopEdge;
    else if (pos.y() >= size.height() - margin)
        edges |= Qt::BottomEdge;
    return edges;
}

QRectF LCMainWindow::toUpward(const QRectF &qtRect)
{
    // Flips y about the primary screen's height: a 100-high rectangle at y 50 on a 1080-high
    // screen becomes y 930; with no primary screen the height is 0 and the same rectangle gets y
    // -150.
    const QScreen *primary = QGuiApplication::primaryScreen();
    const double height = primary ? primary->geometry().height() : 0;
    return QRectF(qtRect.x(), height - qtRect.y() - qtRect.height(), qtRect.width(),
                  qtRect.height());
}

QRectF LCMainWindow::fromUpward(const QRectF &upwardRect)
{
    // The conversion is its own inverse.
    return toUpward(upwardRect);
}

QRectF LCMainWindow::frame() const
{
    return toUpward(QRectF(geometry()));
}

void LCMainWindow::setFrame(const QRectF &upwardFrame)
{
    // toRect rounds the frame to whole pixels.
    setGeometry(fromUpward(upwardFrame).toRect());
    // A hidden window hears of its new size only when it shows; what is built into it before
    // then must see the size it will have.
    layoutChrome();
}

void LCMainWindow::toggleZoom()
{
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

void LCMainWindow::layoutChrome()
{
    m_titlebar->setGeometry(0, 0, width(), kTitlebarHeight);
    // Buttons are placed right to left, starting 4 pixels in from the right edge, so the last in
    // m_buttons (close) is rightmost; in a 400-wide window, close starts at 396 less the button
    // side.
    int x = width() - 4;
    for (auto it = m_buttons.crbegin(); it != m_buttons.crend(); ++it) {
        x -= QVWindowButton::kSide;
        (*it)->setGeometry(x, 0, QVWindowButton::kSide, kTitlebarHeight);
    }
    // Clamped at zero, so a window shorter than the title bar gives the content an empty height
    // instead of a negative one.
    m_content->setGeometry(0, kTitlebarHeight, width(), std::max(0, height() - kTitlebarHeight));
    // The size check keeps the indexing below within range.
    if (m_edges.size() == 4) {
        const int w = width(), h = height();
        m_edges[0]->setGeometry(0, 0, w, 1);
        m_edges[1]->setGeometry(0, h - 1, w, 1);
        m_edges[2]->setGeometry(0, 0, 1, h);
        m_edges[3]->setGeometry(w - 1, 0, 1, h);
        // A maximised window meets the screen's edges: no line there.
        for (QWidget *edge : std::as_const(m_edges)) {
            edge->setVisible(!isMaximized() && !isFullScreen());
            // Raised on every pass, so the lines stay above any sibling, including children added
            // after construction.
            edge->raise();
        }
    }
}

bool LCMainWindow::event(QEvent *event)
{
    // The base handling runs first, so the frame is reported done only after the update request
    // has painted.
    const bool handled = QWidget::event(event);
    // A repaint of the window runs in its update request, which paints every dirty widget
    // and flushes the result to the display server before it returns.
    if (event->type() == QEvent::UpdateRequest)
        quiven::startup::windowFrameDone();
    return handled;
}

void LCMainWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QColor background = quiven::themeColor("WINDOW_BACKGROUNDCOLOR");
    // Falls back to the palette's window colour when the theme gives no valid colour.
    p.fillRect(rect(), background.isValid() ? background : palette().color(QPalette::Window));
}

void LCMainWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // layoutChrome runs before didResize, so listeners already see the content view at its new
    // size.
    layoutChrome();
    Q_EMIT didResize();
}

void LCMainWindow::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    Q_EMIT didMove();
}

void LCMainWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Maximising or going full screen hides the edge lines through layoutChrome.
    if (event->type() == QEvent::WindowStateChange)
        layoutChrome();
    if (event->type() == QEvent::ActivationChange) {
        // Each button is repainted, so it is drawn again for the new activation state.
        for (auto *button : std::as_const(m_buttons))
            button->update();
        if (isActiveWindow())
            Q_EMIT didBecomeKey();
        else
            Q_EMIT didResignKey();
    }
}

void LCMainWindow::closeEvent(QCloseEvent *event)
{
    // The event is always accepted: nothing connected to willClose can stop the close.
    Q_EMIT willClose();
    event->accept();
}

void LCMainWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Mouse events reach the window's QWindow before any widget sees them, in window
    // coordinates: the one place that sees a press on any edge, whatever lies under it.
    if (!m_windowFilterInstalled && windowHandle()) {
        windowHandle()->installEventFilter(this);
        m_windowFilterInstalled = true;
    }
}

bool LCMainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Only the QWindow's events are taken over; a true result from handleMouse keeps the event
    // from reaching any widget.
    if (watched == windowHandle() && handleMouse(event))
        return true;
    return QWidget::eventFilter(watched, event);
}

bool LCMainWindow::isMovableBackgroundAt(const QPoint &pos) const
{
    // A press on no child, or on the title bar itself rather than one of its buttons, counts as
    // background; for movable views only the exact hit widget matches, so a press on one of their
    // children does not.
    const QWidget *hit = childAt(pos);
    if (!hit || hit == m_titlebar)
        return true;
    return std::any_of(m_movableBackgrounds.cbegin(), m_movableBackgrounds.cend(),
                       [hit](const QPointer<QWidget> &view) { return view == hit; });
}

void LCMainWindow::updateEdgeCursor(Qt::Edges edges)
{
    // The cursor is unset only if this method set it, so a cursor set elsewhere is left alone.
    if (!edges) {
        if (m_edgeCursor) {
            unsetCursor();
            m_edgeCursor = false;
        }
        return;
    }
    Qt::CursorShape shape = Qt::SizeAllCursor;
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    // Top-left and bottom-right share the backslash diagonal; the other two corners take the slash
    // one.
    if (horizontal && vertical)
        shape = (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge))
            ? Qt::SizeFDiagCursor
            : Qt::SizeBDiagCursor;
    else
        shape = horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor;
    setCursor(shape);
    m_edgeCursor = true;
}

bool LCMainWindow::handleMouse(QEvent *event)
{
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove
        && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    const QPoint pos = mouse->position().toPoint();
    const QPoint global = mouse->globalPosition().toPoint();
    // A maximised or full-screen window offers no edges, so its presses fall through to the move
    // and zoom cases.
    const bool resizable = !isMaximized() && !isFullScreen();
    const Qt::Edges edges
        = resizable ? resizeEdgesAt(mouse->position(), QSizeF(size())) : Qt::Edges();

    // While the window follows the pointer itself, each move starts again from the geometry and
    // pointer at the press, not from the last move, so rounding errors do not build up.
    if (m_drag != Drag::None) {
        if (type == QEvent::MouseMove) {
            const QPoint delta = global - m_dragStartGlobal;
            QRect g = m_dragStartGeometry;
            if (m_drag == Drag::Move) {
                g.translate(delta);
            } else {
                const QSize min = minimumSize();
                // Each edge follows the pointer but stops where the window would fall below its
                // minimum size: with left 100, right 499 and a minimum width of 320, a 200-pixel
                // pull of the left edge stops at 180.
                if (m_dragEdges & Qt::LeftEdge)
                    g.setLeft(std::min(g.left() + delta.x(), g.right() - min.width() + 1));
                if (m_dragEdges & Qt::RightEdge)
                    g.setRight(std::max(g.right() + delta.x(), g.left() + min.width() - 1));
                if (m_dragEdges & Qt::TopEdge)
                    g.setTop(std::min(g.top() + delta.y(), g.bottom() - min.height() + 1));
                if (m_dragEdges & Qt::BottomEdge)
                    g.setBottom(std::max(g.bottom() + delta.y(), g.top() + min.height() - 1));
            }
            setGeometry(g);
            return true;
        }
        if (type == QEvent::MouseButtonRelease) {
            m_drag = Drag::None;
            return true;
        }
        // Other events during a drag, such as a press of another button, go on to the widgets.
        return false;
    }

    // Hovering with no button held only updates the resize cursor, and the move still reaches the
    // widgets.
    if (type == QEvent::MouseMove && mouse->buttons() == Qt::NoButton) {
        updateEdgeCursor(edges);
        return false;
    }
    // For moves with a button held, button() is NoButton, so those moves leave here too.
    if (mouse->button() != Qt::LeftButton)
        return false;
    if (type == QEvent::MouseButtonDblClick) {
        // The title bar's bare background, and the menubar's row within it.
        if (!edges && pos.y() < kTitlebarHeight && isMovableBackgroundAt(pos)) {
            toggleZoom();
            return true;
        }
        return false;
    }
    if (type != QEvent::MouseButtonPress)
        return false;
    if (edges) {
        // If the window manager takes the resize, it tracks the pointer; otherwise the starting
        // edges, pointer and geometry are recorded for the drag branch above. Either way, the
        // press is consumed.
        if (!windowHandle()->startSystemResize(edges)) {
            m_drag = Drag::Resize;
            m_dragEdges = edges;
            m_dragStartGlobal = global;
            m_dragStartGeometry = geometry();
        }
        return true;
    }
    if (isMovableBackgroundAt(pos)) {
        // The same fallback as for resizing, but the window is only moved.
        if (!windowHandle()->startSystemMove()) {
            m_drag = Drag::Move;
            m_dragStartGlobal = global;
            m_dragStartGeometry = geometry();
        }
        return true;
    }
    // Presses on any other widget pass through to it.
    return false;
}
