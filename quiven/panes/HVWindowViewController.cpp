#include "HVWindowViewController.h"

#include "TBSheetWindow.h"
#include "app/LCMainWindow.h"

#include <QGuiApplication>
#include <QScreen>

HVWindowViewController::HVWindowViewController(QObject *parent)
    : QObject(parent)
{
}

HVWindowViewController::HVWindowViewController(QObject *, QObject *parent)
    : HVWindowViewController(parent)
{
}

HVWindowViewController::~HVWindowViewController()
{
    if (m_window) {
        detachFromParent();
        delete m_window;
    }
}

QRectF HVWindowViewController::baseFrame(bool fullScreenMode, const QRectF &customScreenSize,
                                         const QRectF &mainScreenFrame, const QRectF &parentFrame)
{
    if (!fullScreenMode)
        return parentFrame;
    QRectF frame = customScreenSize.isNull() ? mainScreenFrame : customScreenSize;
    // Lower by the menu bar, keeping the bottom-left origin.
    frame.setHeight(frame.height() - kMenuBarHeight);
    return frame;
}

QWidget *HVWindowViewController::hostViewOf(QWidget *window)
{
    if (auto *main = qobject_cast<LCMainWindow *>(window))
        return main->contentView();
    return window;
}

QRectF HVWindowViewController::screenFrameOf(const QWidget *window)
{
    if (!window)
        return {};
    // Our main window is frameless and draws its own title bar where the desktop would draw
    // the frame's: what a pane covers is measured from the content view below it, so the
    // 53-point strip the pane leaves is the toolbar.
    if (const auto *main = qobject_cast<const LCMainWindow *>(window)) {
        const QWidget *content = main->contentView();
        return LCMainWindow::toUpward(
            QRectF(QPointF(main->geometry().topLeft() + content->mapTo(main, QPoint(0, 0))),
                   QSizeF(content->size())));
    }
    return LCMainWindow::toUpward(QRectF(window->geometry()));
}

QRectF HVWindowViewController::mainScreenFrame()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? LCMainWindow::toUpward(QRectF(screen->geometry())) : QRectF();
}

void HVWindowViewController::load()
{
    const QRectF frame = baseFrame(m_fullScreenMode, m_customScreenSize, mainScreenFrame(),
                                   screenFrameOf(m_parentMainWindow));
    if (!m_window) {
        auto *window = new TBSheetWindow(QRectF());
        window->setCollectionItem_controller(this);
        m_window = window;
    }
    attachToParent();
    setWindowFrame(frame);
    m_window->update();
}

void HVWindowViewController::setWindow(TBSheetWindow *window)
{
    if (window == m_window)
        return;
    m_window = window;
    if (window)
        window->setCollectionItem_controller(this);
}

void HVWindowViewController::setWindowFrame(const QRectF &screenFrame)
{
    if (!m_window || !m_parentMainWindow)
        return;
    // Screen (y up) -> Qt's global coordinates -> the host view's.
    QWidget *host = hostViewOf(m_parentMainWindow);
    const QPointF hostOrigin(m_parentMainWindow->geometry().topLeft()
                             + host->mapTo(m_parentMainWindow.data(), QPoint(0, 0)));
    m_window->setFrame(LCMainWindow::fromUpward(screenFrame).translated(-hostOrigin).toRect());
}

bool HVWindowViewController::isAttached() const
{
    return m_window && m_parentMainWindow
        && m_window->parentWidget() == hostViewOf(m_parentMainWindow);
}

void HVWindowViewController::attachToParent()
{
    if (!m_window || !m_parentMainWindow || isAttached())
        return;
    m_window->setParent(hostViewOf(m_parentMainWindow));
}

void HVWindowViewController::detachFromParent()
{
    if (!m_window)
        return;
    m_window->hide();
    if (m_window->parentWidget())
        m_window->setParent(nullptr);
}

void HVWindowViewController::show()
{
    load();
    animationBegins();
}

void HVWindowViewController::animationBegins()
{
    completeAnimation();
}

void HVWindowViewController::completeAnimation()
{
    if (m_window && isAttached())
        m_window->orderFront();
}

void HVWindowViewController::hide()
{
    if (m_window)
        m_window->hide();
}

bool HVWindowViewController::shown() const
{
    // Attached and not hidden: a pane counts as shown even while the main window itself is
    // out of sight (minimised, or not shown yet).
    return isAttached() && !m_window->isHidden();
}

void HVWindowViewController::close()
{
    detachFromParent();
}

QWidget *HVWindowViewController::contentView() const
{
    return m_window ? m_window->contentView() : nullptr;
}
