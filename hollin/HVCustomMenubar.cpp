/*
 * Builds an application-drawn menubar, either as a row inside a parent widget or as a frameless
 * window on the primary screen. Frames come from the pure y-up functions in hollin::menubar, and
 * placeOnScreen flips each one into Qt's top-down coordinates using the screen's height. Each
 * constructor makes its object the shared instance. Theme, spacing mode and shadow should be set
 * before load(), which reads them once to build the children and the views window.
 */
#include "HVCustomMenubar.h"

#include "HVApplication.h"
#include "HVCustomMenubarMenuButton.h"
#include "HVFonts.h"
#include "HVImageExtensions.h"
#include "LCImageView.h"
#include "PFBackgroundColorView.h"
#include "PFLabel.h"

#include "platform/Geometry.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

#include <mutex>

using platform::R;

namespace hollin::menubar {

QRectF barFrame(const QRectF &screen, const QRectF &customScreenSize, bool shadow,
                double shadowHeight)
{
    const double screenHeight = screen.height();
    // The screen's width is used only when customScreenSize has zero width, height, x and y;
    // otherwise its width is used, even if that is 0.
    const double width = customScreenSize.isNull() && customScreenSize.topLeft().isNull()
        ? screen.width()
        : customScreenSize.width();
    const double height = kBarHeight + (shadow ? shadowHeight : 0);
    // Example: a 1280x800 screen with a 10-high shadow gives (0, 768, 1280, 32), flush with the
    // screen's top in the y-up sense.
    return { 0, screenHeight - height, width, height };
}

QRectF viewsFrame(const QRectF &barFrame, double labelMaxX, int spacingMode, int theme, bool shadow,
                  double shadowHeight)
{
    const double left = labelMaxX + (spacingMode == 0 ? kSpacing : 0);
    const double y = barFrame.y() + (shadow ? shadowHeight : 0);
    const double divisor = theme == 0 ? 2 : 1;
    // Example: bar (0, 768, 1280, 32), label ending at 120, mode 0, theme 0 and shadow 10 give
    // left 137, y 778, width R(640) - 137 = 503 and height 32.
    const double width = R(barFrame.width() / divisor) - left;
    return { left, y, width, barFrame.height() };
}

double nextLeftX(std::optional<double> lastMaxX, int spacingMode)
{
    if (!lastMaxX)
        return 0;
    return *lastMaxX + (spacingMode == 0 ? kSpacing : 0);
}

double rightAlignedX(double rightEdge, double viewWidth, double &rightAlignOffset)
{
    rightAlignOffset += viewWidth;
    // Example with rightEdge 500 and offset 0: a 40-wide view gets x 440 and leaves offset 52; a
    // 30-wide view then gets x 398, ending 12 left of the first.
    const double x = rightEdge - kRightInset - rightAlignOffset;
    rightAlignOffset += kRightGap;
    return x;
}

double appMenuLabelY(double barHeight)
{
    // Example: a 32-high bar (10 of it shadow) gives 11, one point above the shadow; with no
    // shadow, 1.
    return R(barHeight - kBarHeight + 1);
}

double appleImageY(double barHeight, double imageHeight)
{
    // Centres the image 11 below the bar's top: bar 22 and image 14 give 22 - 18 = 4.
    return barHeight - R(imageHeight * 0.5 + 11);
}

} // namespace hollin::menubar

namespace {

// Set by each constructor and cleared only by the destructor of that same instance, so the latest
// bar made is the shared one.
HVCustomMenubar *g_shared = nullptr;

// The flag makes the file read at most once. setShadowImage() consumes it too, so an image set
// before the first read is never replaced by the file.
struct ShadowImage {
    std::once_flag loaded;
    QImage image;
};

ShadowImage &shadowState()
{
    static ShadowImage state;
    return state;
}

bool isZeroRect(const QRectF &r)
{
    return r.x() == 0 && r.y() == 0 && r.width() == 0 && r.height() == 0;
}

} // namespace

HVCustomMenubar *HVCustomMenubar::sharedCustomMenubar()
{
    if (!g_shared)
        new HVCustomMenubar; // registers itself
    return g_shared;
}

HVCustomMenubar *HVCustomMenubar::existingCustomMenubar()
{
    return g_shared;
}

HVCustomMenubar::HVCustomMenubar(QWidget *screen)
    : QWidget(screen, screen ? Qt::Widget : Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("customMenubar"));
    g_shared = this;
}

HVCustomMenubar::HVCustomMenubar(int theme, int spacingMode, QWidget *screen)
    : HVCustomMenubar(screen)
{
    setMenubarTheme(theme);
    setMenubarSpacingMode(spacingMode);
}

HVCustomMenubar::~HVCustomMenubar()
{
    if (g_shared == this)
        g_shared = nullptr;
    // The views window is the screen's child, not ours.
    delete m_menubarViewsWindow.data();
}

QImage HVCustomMenubar::shadowImage()
{
    auto &state = shadowState();
    std::call_once(state.loaded, [&state] {
        if (state.image.isNull())
            state.image = imageNamed(QStringLiteral("menuShadowGradient.png"), appBundle());
    });
    return state.image;
}

void HVCustomMenubar::setShadowImage(const QImage &image)
{
    auto &state = shadowState();
    std::call_once(state.loaded, [] {});
    state.image = image;
}

double HVCustomMenubar::shadowImageHeight()
{
    const QImage image = shadowImage();
    // Divided by the device pixel ratio so a high-density image gives its height in logical units;
    // a missing image gives 0.
    return image.isNull() ? 0 : image.height() / image.devicePixelRatio();
}

double HVCustomMenubar::shadowHeight() const
{
    // Answers the image's height whether or not the shadow is on; callers add it only when
    // m_menubarShadow is set.
    return shadowImageHeight();
}

QList<QWidget *> HVCustomMenubar::menubarViews() const
{
    QList<QWidget *> views;
    for (const auto &view : m_menubarViews) {
        // Views deleted since they were added read as null through QPointer and are skipped.
        if (view)
            views.append(view);
    }
    return views;
}

void HVCustomMenubar::setMenubarTheme(int theme)
{
    m_menubarTheme = theme;
    // Every theme is clear here: a child widget draws no background and casts no shadow
    // unless told, so theme 0's clear, shadowless window needs nothing more, and the other
    // themes show the row's own background (the window's), as a window's default would.
    update();
}

QRectF HVCustomMenubar::screenFrame() const
{
    if (const QWidget *screen = parentWidget())
        return { 0, 0, double(screen->width()), double(screen->height()) };
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        return { 0, 0, double(screen->geometry().width()), double(screen->geometry().height()) };
    return {};
}

void HVCustomMenubar::placeOnScreen(QWidget *widget, const QRectF &upward) const
{
    widget->setGeometry(platform::flipRectY(upward, screenFrame().height()).toRect());
}

QRectF HVCustomMenubar::setFrame()
{
    const QRectF frame = hollin::menubar::barFrame(screenFrame(), m_customScreenSize,
                                                   m_menubarShadow, shadowHeight());
    placeOnScreen(this, frame);
    update();
    // Without a custom size the views window is laid out only by load(), from the frame answered
    // here.
    if (!isZeroRect(m_customScreenSize)) {
        menubarViewsSetFrame(frame);
        updateMenubarViewsToCustom();
    }
    return frame;
}

void HVCustomMenubar::menubarViewsSetFrame(const QRectF &frame)
{
    if (!m_menubarViewsWindow)
        return;
    // QRect::right() is the last pixel column, hence +1. x needs no flip because only y differs
    // between the two senses.
    const double labelMaxX = m_appMenuLabel ? m_appMenuLabel->geometry().right() + 1 : 0;
    const QRectF views = hollin::menubar::viewsFrame(
        frame, labelMaxX, m_menubarSpacingMode, m_menubarTheme, m_menubarShadow, shadowHeight());
    placeOnScreen(m_menubarViewsWindow, views);
    m_menubarViewsWindow->update();
}

void HVCustomMenubar::load()
{
    // Window level, hiding on deactivation and immovability have no meaning for a row
    // inside the main window.
    const QRectF frame = setFrame();
    const double shadowH = shadowHeight();

    if (m_menubarShadow) {
        m_shadowStrip = new PFBackgroundColorView(this);
        m_shadowStrip->setObjectName(QStringLiteral("menubarShadowStrip"));
        m_shadowStrip->setBackgroundColor(Qt::black);
        // y-up inside the bar: the strip above the shadow image.
        m_shadowStrip->setGeometry(
            platform::flipRectY(QRectF(0, shadowH, frame.width(), hollin::menubar::kBarHeight),
                                frame.height())
                .toRect());
        m_shadowImageView = new LCImageView(this);
        m_shadowImageView->setObjectName(QStringLiteral("menubarShadowImage"));
        m_shadowImageView->setDrawsBackground(false);
        m_shadowImageView->setImage(shadowImage());
        m_shadowImageView->setGeometry(
            platform::flipRectY(QRectF(0, 0, frame.width(), shadowH), frame.height()).toRect());
        m_shadowStrip->show();
        m_shadowImageView->show();
    }

    m_appMenuLabel = new PFLabel(appName(), this);
    m_appMenuLabel->setObjectName(QStringLiteral("appMenuLabel"));
    if (const auto bold = hollin::fontNamed(QStringLiteral("HelveticaNeue-Bold"), 17))
        m_appMenuLabel->setFont(*bold);
    m_appMenuLabel->adjustSize();
    QPalette palette = m_appMenuLabel->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Window, Qt::black);
    m_appMenuLabel->setPalette(palette);
    const double labelY = hollin::menubar::appMenuLabelY(frame.height());
    m_appMenuLabel->setGeometry(
        platform::flipRectY(QRectF(hollin::menubar::kLabelX, labelY, m_appMenuLabel->width(),
                                   m_appMenuLabel->height()),
                            frame.height())
            .toRect());
    // Laid out for every theme (the views start after it), shown only for theme 1.
    m_appMenuLabel->setAutoFillBackground(m_menubarTheme == 1);
    m_appMenuLabel->setVisible(m_menubarTheme == 1);

    if (m_menubarTheme == 1) {
        m_appleImageView = new LCImageView(this);
        m_appleImageView->setObjectName(QStringLiteral("appleImageView"));
        m_appleImageView->setDrawsBackground(false);
        const QImage logo = imageNamedFromHollin(QStringLiteral("apple.png"));
        m_appleImageView->setImage(logo);
        const QSizeF size
            = logo.isNull() ? QSizeF() : QSizeF(logo.size()) / logo.devicePixelRatio();
        const double y = hollin::menubar::appleImageY(frame.height(), size.height());
        m_appleImageView->setGeometry(
            platform::flipRectY(QRectF(hollin::menubar::kLogoX, y, size.width(), size.height()),
                                frame.height())
                .toRect());
        m_appleImageView->show();
    }

    // The views window is a sibling of the bar in the same screen, or a second frameless window,
    // so it can be raised above the bar; the destructor deletes it.
    auto *views = new QWidget(parentWidget(),
                              parentWidget() ? Qt::Widget : Qt::Window | Qt::FramelessWindowHint);
    views->setObjectName(QStringLiteral("menubarViewsWindow"));
    m_menubarViewsWindow = views;
    menubarViewsSetFrame(frame);
    // Views added before the views window existed move into it now.
    for (const auto &view : std::as_const(m_menubarViews)) {
        // A view with no parent was only moved by addMenubarView; its x from then is kept, and its
        // y becomes bottom-aligned in the window.
        if (view && !view->parentWidget())
            placeInViewsWindow(view, view->x());
    }
    orderFront();
}

void HVCustomMenubar::orderFront()
{
    if (parentWidget()) {
        show();
        if (m_menubarViewsWindow) {
            m_menubarViewsWindow->show();
            // Attached above the bar.
            m_menubarViewsWindow->raise();
        }
        return;
    }
    // A bar of its own on the screen: theme 0 shows only its views.
    if (m_menubarTheme != 0)
        show();
    if (m_menubarViewsWindow)
        m_menubarViewsWindow->show();
}

void HVCustomMenubar::placeInViewsWindow(QWidget *view, double x) const
{
    if (!m_menubarViewsWindow)
        return;
    view->setParent(m_menubarViewsWindow);
    // y 0 (y-up): the view's bottom on the window's bottom edge.
    view->move(int(x), m_menubarViewsWindow->height() - view->height());
    view->show();
}

void HVCustomMenubar::moveToRightStack(QWidget *view)
{
    // Without a views window the right edge is 0, so x comes out negative. Only x changes there,
    // yet the offset still grows.
    const double right = m_menubarViewsWindow ? m_menubarViewsWindow->width() : 0;
    const double x = hollin::menubar::rightAlignedX(right, view->width(), m_rightAlignOffset);
    if (m_menubarViewsWindow)
        placeInViewsWindow(view, x);
    else
        view->move(int(x), view->y());
}

void HVCustomMenubar::addMenubarView(QWidget *view, int alignment)
{
    if (!view)
        return;
    std::optional<double> lastMaxX;
    const QList<QWidget *> existing = menubarViews();
    // With no live view left the list is cleared, dropping dead pointers. Otherwise the next left
    // x follows the last live view added, whatever its alignment.
    if (existing.isEmpty())
        m_menubarViews.clear();
    else
        lastMaxX = existing.last()->geometry().right() + 1;
    m_menubarViews.append(view);

    if (auto *button = qobject_cast<HVCustomMenubarMenuButton *>(view)) {
        // Dark mode is checked only here, when a button is added.
        if (m_isDark && m_isDark())
            button->setDarkMode(true);
    }

    if (alignment != 1) {
        const double x = hollin::menubar::nextLeftX(lastMaxX, m_menubarSpacingMode);
        if (m_menubarViewsWindow)
            placeInViewsWindow(view, x);
        else
            view->move(int(x), 0);
        return;
    }
    moveToRightStack(view);
}

void HVCustomMenubar::updateMenubarViewsToCustom()
{
    if (!m_menubarViewsWindow)
        return;
    const double width = m_menubarViewsWindow->width();
    for (QWidget *view : menubarViews()) {
        // A view whose right edge passes the window's width is restacked from the right, with the
        // offset continuing from earlier right-aligned views.
        if (view->geometry().right() + 1 > width)
            moveToRightStack(view);
    }
}

bool HVCustomMenubar::performKeyEquivalent(QKeyEvent *event)
{
    if (m_menuValidation)
        m_menuValidation();
    for (QWidget *view : menubarViews()) {
        auto *button = qobject_cast<HVCustomMenubarMenuButton *>(view);
        // Buttons without a menu are skipped; true tells the caller the key was used.
        if (button && button->menu() && button->menuKeyEquivalent(event))
            return true;
    }
    return false;
}
