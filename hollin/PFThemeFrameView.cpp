/*
 * Builds a themed title strip for a frameless window and the hover behaviour around it. The
 * themeframe functions give its geometry in a y-up sense, which is flipped into widget
 * coordinates. When the strip gets a parent, event() runs viewWillMoveToSuperview to size it and
 * viewDidMoveToWindow to place the dimmed widgets picture and, when needed, create the overlay and
 * close button in that parent. An event filter on the top-level window and its QWindow follows the
 * pointer, and fadeIn cross-fades the picture and the overlay through opacity effects. Pressing
 * the strip moves the window.
 */
#include "PFThemeFrameView.h"

#include "HVApplication.h"
#include "HVAutoresizing.h"
#include "HVImageExtensions.h"
#include "LCImageView.h"

#include "platform/Geometry.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QWindow>

#include <cmath>

using platform::Autoresize;
using platform::R;

namespace hollin::themeframe {

double stripHeight(double additionalTitleBarHeight)
{
    return kBaseHeight + additionalTitleBarHeight;
}

QRectF stripFrame(const QSizeF &superview, double additionalTitleBarHeight)
{
    const double h = stripHeight(additionalTitleBarHeight);
    // In y-up terms the strip's bottom edge lies h below the superview's top: a superview of
    // 800×600 with no extra height gives (0, 578, 800, 22).
    return { 0, superview.height() - h, superview.width(), h };
}

double defaultAdditionalTrackY(double stripHeight)
{
    const double phi = 1.6180339887;
    // φ⁴ is about 6.854, so a 22-high strip passes about 150.8 to R.
    return R(stripHeight * std::pow(phi, 4));
}

QRectF overlayFrame(const QRectF &stripFrame, double trackY)
{
    // Lowering y by trackY while adding trackY to the height keeps the top edge and reaches trackY
    // below the strip: (0, 578, 800, 22) with 151 gives (0, 427, 800, 173).
    return { stripFrame.x(), stripFrame.y() - trackY, stripFrame.width(),
             stripFrame.height() + trackY };
}

QPointF widgetsPictureOrigin(double windowHeight, double pictureHeight)
{
    // For a window 600 high and a picture 16 high the y-up origin is 579, which puts the picture's
    // top edge 5 below the window's top.
    return { 8, windowHeight - pictureHeight - 5 };
}

double opaqueHeight(double titlebarOverlayHeight)
{
    // The gradient reaches full black at stop 0.62, so that share of the overlay height is the
    // opaque band: a height of 30 gives 18.6.
    return titlebarOverlayHeight * kPictureAlpha;
}

double closeButtonY(double overlayBoundsTop, double opaqueHeight, double buttonHeight)
{
    // Measured y-up from the overlay's bottom: overlayBoundsTop is the overlay's height, and the
    // button's centre sits half the opaque band below that top.
    return R(overlayBoundsTop - opaqueHeight * 0.5 - buttonHeight * 0.5);
}

} // namespace hollin::themeframe

namespace hollin {

double alphaValue(const QWidget *widget)
{
    // A null widget, or a widget without an opacity effect, counts as fully opaque.
    const auto *effect
        = widget ? qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect()) : nullptr;
    return effect ? effect->opacity() : 1.0;
}

void setAlphaValue(QWidget *widget, double alpha)
{
    if (!widget)
        return;
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    // The effect is made once and then reused. setGraphicsEffect takes ownership and replaces any
    // other effect the widget had.
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(alpha);
}

} // namespace hollin

namespace {

// Our own drawing of a window's close button: a light disc with a cross, brighter under the
// pointer. It closes its window.
class ThemeFrameCloseButton final : public QAbstractButton {
public:
    static constexpr int kSide = 14;

    explicit ThemeFrameCloseButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("themeFrameCloseButton"));
        setAccessibleName(QStringLiteral("Close"));
        setFocusPolicy(Qt::NoFocus);
        resize(kSide, kSide);
        // Makes Qt repaint on hover enter and leave, so the underMouse() test in paintEvent
        // changes the colour.
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool lit = underMouse() || isDown();
        p.setPen(Qt::NoPen);
        p.setBrush(lit ? QColor(236, 95, 90) : QColor::fromRgbF(0.82f, 0.82f, 0.82f));
        // The half-pixel inset keeps the antialiased edge inside the 14-pixel square.
        p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        p.setPen(QPen(lit ? QColor(90, 20, 18) : QColor::fromRgbF(0.25f, 0.25f, 0.25f), 1.4));
        // The cross spans 5 pixels: 14, less 4.5 on each side.
        const QRectF cross = QRectF(rect()).adjusted(4.5, 4.5, -4.5, -4.5);
        p.drawLine(cross.topLeft(), cross.bottomRight());
        p.drawLine(cross.topRight(), cross.bottomLeft());
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------

PFOverlayHoverView::PFOverlayHoverView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("overlayHoverView"));
    // It only shows; the pointer reaches what lies beneath (the strip, the window's content).
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

PFOverlayHoverView::~PFOverlayHoverView() = default;

void PFOverlayHoverView::setTitlebarOverlay(bool overlay)
{
    m_titlebarOverlay = overlay;
    // Unlike PFBackgroundColorView's setters, these repaint at once.
    update();
}

void PFOverlayHoverView::setTitlebarOverlayHeight(double height)
{
    m_titlebarOverlayHeight = height;
    update();
}

double PFOverlayHoverView::opaqueHeight() const
{
    return hollin::themeframe::opaqueHeight(m_titlebarOverlayHeight);
}

void PFOverlayHoverView::paintEvent(QPaintEvent *)
{
    // With the overlay off or a zero height nothing is painted, and the view serves only as the
    // hover area's shape.
    if (!m_titlebarOverlay || m_titlebarOverlayHeight <= 0)
        return;
    QPainter p(this);
    const QRectF strip(0, 0, width(), m_titlebarOverlayHeight);
    QLinearGradient gradient(strip.topLeft(), strip.bottomLeft());
    const auto &stops = hollin::themeframe::kGradientStops;
    // Stops run from the top down over titlebarOverlayHeight: grey to 0.2356, grey to black by
    // 0.62, and black to clear at the bottom. The rest of the view below stays unpainted.
    gradient.setColorAt(0, QColor::fromRgbF(0.38f, 0.38f, 0.38f));
    gradient.setColorAt(stops[0], QColor::fromRgbF(0.38f, 0.38f, 0.38f));
    gradient.setColorAt(stops[1], Qt::black);
    gradient.setColorAt(stops[2], QColor(0, 0, 0, 0));
    p.fillRect(strip, gradient);
}

// ---------------------------------------------------------------------------------------------

PFThemeFrameView::PFThemeFrameView()
    : PFBackgroundColorView(nullptr)
{
    setObjectName(QStringLiteral("themeFrameView"));
    // Made without a parent; viewDidMoveToWindow moves it into the frame view when
    // customWindowWidgets is set.
    m_minimalWidgetsView = new LCImageView;
    m_minimalWidgetsView->setObjectName(QStringLiteral("minimalWidgetsView"));
    m_minimalWidgetsView->setAttribute(Qt::WA_TransparentForMouseEvents);
    const QImage picture = imageNamed(QStringLiteral("minimalWidgets.png"), appBundle());
    m_minimalWidgetsView->setImage(picture);
    // Sized in logical pixels: a 32×32 image at device pixel ratio 2 gives 16×16. A null image
    // gives an empty QSize.
    m_minimalWidgetsView->resize(
        picture.isNull() ? QSize()
                         : (QSizeF(picture.size()) / picture.devicePixelRatio()).toSize());
}

PFThemeFrameView::~PFThemeFrameView()
{
    // The picture, the overlay and its close button live in the frame view beside us.
    delete m_closeButton.data();
    // These QPointers read null if the frame view already deleted the widgets, and deleting null
    // does nothing.
    delete m_overlayHoverView.data();
    // Left alone when it is our child, because QObject's destructor deletes it then.
    if (m_minimalWidgetsView && m_minimalWidgetsView->parent() != this)
        delete m_minimalWidgetsView;
}

bool PFThemeFrameView::hasTitleBar(const QWidget *window)
{
    return window && !(window->windowFlags() & Qt::FramelessWindowHint);
}

void PFThemeFrameView::viewWillMoveToSuperview(QWidget *superview)
{
    // A removal, with no superview, keeps the current geometry.
    if (!superview)
        return;
    const QRectF upward
        = hollin::themeframe::stripFrame(QSizeF(superview->size()), m_additionalTitleBarHeight);
    // The y-up strip is passed through flipRectY with the superview's height before it becomes the
    // geometry.
    setGeometry(platform::flipRectY(upward, superview->height()).toRect());
    HVAutoresizing::install(superview);
    HVAutoresizing::setMask(this, Autoresize::FlexibleWidth | Autoresize::FlexibleBottomMargin);
}

void PFThemeFrameView::viewDidMoveToWindow()
{
    QWidget *frameView = themeFrameView();
    if (!frameView)
        return;
    // The picture's y-up origin comes from this height and is flipped back by hand below.
    const double windowHeight = frameView->height();
    // 1: at the top of the frame view.
    move(0, 0);
    // 2
    if (m_customWindowWidgets) {
        const QPointF origin = hollin::themeframe::widgetsPictureOrigin(
            windowHeight, m_minimalWidgetsView->height());
        m_minimalWidgetsView->setParent(frameView);
        // Flipped by hand: 600 − 579 − 16 gives y = 5, so the picture sits 8 in and 5 down.
        m_minimalWidgetsView->move(int(origin.x()),
                                   int(windowHeight - origin.y() - m_minimalWidgetsView->height()));
        HVAutoresizing::setMask(m_minimalWidgetsView,
                                Autoresize::FlexibleRightMargin | Autoresize::FlexibleBottomMargin);
        // kPictureAlpha is handed over as the image's alpha, which is separate from the opacity
        // effect that fadeIn animates.
        m_minimalWidgetsView->setBackgroundColor(backgroundColor());
        m_minimalWidgetsView->setImageAlpha(hollin::themeframe::kPictureAlpha);
        m_minimalWidgetsView->show();
        // Raised so it draws above the strip; the overlay and button are raised after it.
        m_minimalWidgetsView->raise();
    }
    // 3
    if (!m_titlebarOverlay && !m_customWindowWidgets)
        return;
    // 4
    if (m_additionalTrackY == 0)
        m_additionalTrackY = hollin::themeframe::defaultAdditionalTrackY(height());
    // 5
    setUpTitleBarOverlayHover();
}

void PFThemeFrameView::setUpTitleBarOverlayHover()
{
    QWidget *frameView = themeFrameView();
    if (!frameView)
        return;
    // The overlay and close button are created only once; later calls, such as after another
    // reparent, only show, raise and watch again.
    if (!m_overlayHoverView) {
        // The frame view is the window here, and its content: no conversion between them.
        const QRectF strip = platform::flipRectY(QRectF(geometry()), frameView->height());
        // The strip is flipped into y-up, extended downwards by the track distance, then flipped
        // back, so the overlay covers the strip and the hover area below it.
        const QRectF upward = hollin::themeframe::overlayFrame(strip, m_additionalTrackY);
        auto *overlay = new PFOverlayHoverView(frameView);
        overlay->setGeometry(platform::flipRectY(upward, frameView->height()).toRect());
        // Takes the same autoresize mask as the strip.
        HVAutoresizing::setMask(overlay, HVAutoresizing::mask(this));
        overlay->setTitlebarOverlayHeight(m_titlebarOverlayHeight);
        if (m_titlebarOverlay) {
            overlay->setTitlebarOverlay(true);
            overlay->setTitlebarOverlayHeight(m_titlebarOverlayHeight);
            // It starts invisible and appears only through fadeIn.
            hollin::setAlphaValue(overlay, 0);
        }
        m_overlayHoverView = overlay;
        // A window with a title bar of its own keeps its own close button; only a frameless window
        // gets this one.
        if (!hasTitleBar(window())) {
            // The overlay lets the pointer through, so the button lies over it in the frame
            // view, where it can be clicked, and fades with it.
            auto *close = new ThemeFrameCloseButton(frameView);
            const double bh = close->height();
            const double y
                = hollin::themeframe::closeButtonY(overlay->height(), overlay->opaqueHeight(), bh);
            // Converted to top-down: an overlay height of 30 gives an opaque band of 18.6, which
            // puts the button's top about 9.3 − 7 = 2.3 below the overlay's top, 8 in from its
            // left.
            close->move(overlay->x() + 8, overlay->y() + int(overlay->height() - y - bh));
            HVAutoresizing::setMask(
                close, Autoresize::FlexibleRightMargin | Autoresize::FlexibleBottomMargin);
            close->setEnabled(true);
            // Starts at the overlay's alpha: 0 when titlebarOverlay is set, otherwise 1 because no
            // effect exists yet. fadeIn changes it only when titlebarOverlay is set.
            hollin::setAlphaValue(close, hollin::alphaValue(overlay));
            // With frameView as context the connection ends when it is destroyed; a click closes
            // its top-level window.
            connect(close, &QAbstractButton::clicked, frameView,
                    [frameView] { frameView->window()->close(); });
            m_closeButton = close;
        }
    }
    // 2
    m_overlayHoverView->show();
    // The button is raised after the overlay, so it lies on top and receives clicks.
    m_overlayHoverView->raise();
    if (m_closeButton) {
        m_closeButton->show();
        m_closeButton->raise();
    }
    // 3: the hover area is followed over the whole window.
    watchWindow();
}

void PFThemeFrameView::watchWindow()
{
    QWidget *top = window();
    if (!top)
        return;
    // The top-level widget's Show event is filtered because its QWindow may not exist before the
    // first show; watchWindow runs again then.
    top->installEventFilter(this);
    // m_watchedWindow keeps the same handle from being filtered twice. The QWindow receives the
    // mouse events for the whole window, whichever child widget is under the pointer.
    if (QWindow *handle = top->windowHandle(); handle && m_watchedWindow != handle) {
        handle->installEventFilter(this);
        m_watchedWindow = handle;
    }
}

void PFThemeFrameView::trackPointer(const QPoint &windowPos)
{
    if (!m_overlayHoverView)
        return;
    // The overlay's rectangle in window coordinates, which are the coordinates of the QWindow's
    // event positions.
    const QRect area(m_overlayHoverView->mapTo(window(), QPoint(0, 0)), m_overlayHoverView->size());
    // An inactive application counts as outside; this is checked only when the pointer moves.
    const bool inside
        = area.contains(windowPos) && QGuiApplication::applicationState() == Qt::ApplicationActive;
    // Only a change of state starts a fade, so moves within the area do not restart it.
    if (inside == m_pointerInside)
        return;
    m_pointerInside = inside;
    if (inside)
        mouseEntered();
    else
        mouseExited();
}

bool PFThemeFrameView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window() && event->type() == QEvent::Show)
        watchWindow();
    if (watched == m_watchedWindow) {
        switch (event->type()) {
        case QEvent::MouseMove:
            // The position is relative to the QWindow, as trackPointer expects.
            trackPointer(static_cast<QMouseEvent *>(event)->position().toPoint());
            break;
        case QEvent::Leave:
            // Leaving the window counts as leaving the area, since no position comes with it.
            if (m_pointerInside) {
                m_pointerInside = false;
                mouseExited();
            }
            break;
        default:
            break;
        }
    }
    // The filter never swallows events; the base class's answer is returned.
    return PFBackgroundColorView::eventFilter(watched, event);
}

void PFThemeFrameView::mouseEntered()
{
    fadeIn(true);
    qInfo("mouseEntered");
}

void PFThemeFrameView::mouseExited()
{
    fadeIn(false);
}

void PFThemeFrameView::fadeIn(bool in)
{
    if (m_closeButton) {
        // Clears any pressed look on the close button before its alpha changes.
        m_closeButton->setDown(false);
        m_closeButton->update();
    }
    // Stopping a running fade deletes it (DeleteWhenStopped). The new fade starts from the current
    // alphas, so reversing halfway does not jump.
    if (m_fade)
        m_fade->stop();
    const double pictureFrom = hollin::alphaValue(m_minimalWidgetsView);
    const double overlayFrom = hollin::alphaValue(m_overlayHoverView);
    const double pictureTo = in ? 0 : 1;
    const double overlayTo = in ? 1 : 0;
    auto *fade = new QVariantAnimation(this);
    // 0.2356 s rounds to 236 ms.
    fade->setDuration(int(std::lround(hollin::themeframe::kFadeSeconds * 1000)));
    fade->setEasingCurve(in ? QEasingCurve::InQuad : QEasingCurve::OutQuad);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    // The flags are read once per fade, so changing them while a fade runs does not alter it.
    const bool widgets = m_customWindowWidgets;
    const bool overlay = m_titlebarOverlay;
    // t is the eased progress from 0 to 1. The picture moves from its current alpha to 0 (in) or 1
    // (out), and the overlay and button move the other way: fading in from an overlay alpha of
    // 0.3, t = 0.5 gives 0.65.
    connect(fade, &QVariantAnimation::valueChanged, this, [=, this](const QVariant &value) {
        const double t = value.toDouble();
        if (widgets)
            hollin::setAlphaValue(m_minimalWidgetsView,
                                  pictureFrom + (pictureTo - pictureFrom) * t);
        if (overlay) {
            const double alpha = overlayFrom + (overlayTo - overlayFrom) * t;
            hollin::setAlphaValue(m_overlayHoverView, alpha);
            if (m_closeButton)
                hollin::setAlphaValue(m_closeButton, alpha);
        }
    });
    m_fade = fade;
    // m_fade, a QPointer, reads null once the animation has deleted itself.
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

bool PFThemeFrameView::event(QEvent *event)
{
    // Every move to a new parent widget reruns both hooks.
    if (event->type() == QEvent::ParentChange && parentWidget()) {
        viewWillMoveToSuperview(parentWidget());
        viewDidMoveToWindow();
    }
    return PFBackgroundColorView::event(event);
}

void PFThemeFrameView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        PFBackgroundColorView::mousePressEvent(event);
        return;
    }
    QWindow *handle = window()->windowHandle();
    // The window manager moves the window when it can; otherwise the strip drags the window by
    // hand.
    if (handle && handle->startSystemMove()) {
        event->accept();
        return;
    }
    m_dragging = true;
    // The offset from the window's origin to the pointer: a press at (300, 210) with the window at
    // (100, 200) gives (200, 10), so a move to (350, 260) places the window at (150, 250).
    m_dragOffset = event->globalPosition().toPoint() - window()->pos();
    event->accept();
}

void PFThemeFrameView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging)
        window()->move(event->globalPosition().toPoint() - m_dragOffset);
    PFBackgroundColorView::mouseMoveEvent(event);
}

void PFThemeFrameView::mouseReleaseEvent(QMouseEvent *event)
{
    // Any release ends a manual drag, whatever the button.
    m_dragging = false;
    PFBackgroundColorView::mouseReleaseEvent(event);
}
