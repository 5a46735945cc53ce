#include "LCSelectedWindowViewController.h"

#include "TBSheetWindow.h"
#include "app/LCAppDelegate.h"
#include "app/LCMainWindow.h"
#include "controls/HVSegmentedControl.h"
#include "controls/LCMonochromeSlider.h"
#include "records/LCRecordsViewController.h"
#include "views/LCView.h"
#include "window/QVToolbarViewController.h"

#include <hollin/PFBackgroundColorView.h>

#include <QApplication>

LCSelectedWindowViewController::LCSelectedWindowViewController(QObject *parent)
    : HVWindowViewController(parent)
{
}

LCSelectedWindowViewController::~LCSelectedWindowViewController()
{
    // A pane dropped while still attached must not leave the toolbar in pane mode.
    if (isAttached() && !hasOther_navWindows__forBackButtonVisible())
        restoreToolbar();
}

LCAppDelegate *LCSelectedWindowViewController::appDelegate() const
{
    return m_appDelegate ? m_appDelegate.data() : LCAppDelegate::sharedAppDelegate();
}

void LCSelectedWindowViewController::setAppDelegate(LCAppDelegate *delegate)
{
    m_appDelegate = delegate;
}

QRectF LCSelectedWindowViewController::paneFrame(const QRectF &parentFrame)
{
    return QRectF(parentFrame.x(), parentFrame.y(), parentFrame.width(),
                  parentFrame.height() - kUncoveredTop);
}

void LCSelectedWindowViewController::load()
{
    m_resizingWindow = true;
    HVWindowViewController::load();
    if (!m_keyView && contentView()) {
        m_keyView = new LCView(contentView());
        m_keyView->setObjectName(QStringLiteral("keyView"));
        m_keyView->setGeometry(0, 0, 0, 0);
        // It routes keys; it never takes them from the main window's content view.
        m_keyView->setFocusPolicy(Qt::NoFocus);
    }
    if (!m_observingParent) {
        if (auto *main = qobject_cast<LCMainWindow *>(parentMainWindow())) {
            connect(main, &LCMainWindow::didResize, this,
                    &LCSelectedWindowViewController::windowDidResize);
            m_observingParent = true;
        }
    }
    // Also in full-screen mode the pane ends 53 points below the parent window's top.
    setWindowFrame(paneFrame(screenFrameOf(parentMainWindow())));
    m_resizingWindow = false;
}

void LCSelectedWindowViewController::show()
{
    HVWindowViewController::show();
    enterPaneModeToolbar();
}

void LCSelectedWindowViewController::hide()
{
    close();
}

void LCSelectedWindowViewController::close()
{
    // A view of this pane with the focus (its track list after a click) is about to go out of
    // sight: the keys go back to the browsing view, whose Escape closes the next pane.
    QWidget *focused = QApplication::focusWidget();
    if (!focused && parentMainWindow())
        focused = parentMainWindow()->focusWidget();
    const bool hadFocus = focused && window() && window()->isAncestorOf(focused);
    if (!hasOther_navWindows__forBackButtonVisible())
        restoreToolbar();
    HVWindowViewController::close();
    if (hadFocus) {
        if (LCAppDelegate *app = appDelegate(); app && app->recordsViewController())
            app->recordsViewController()->focus();
    }
}

bool LCSelectedWindowViewController::hasOther_navWindows__forBackButtonVisible() const
{
    if (!parentMainWindow())
        return false;
    for (TBSheetWindow *sheet : TBSheetWindow::sheetsIn(hostViewOf(parentMainWindow())))
        if (sheet != window())
            return true;
    return false;
}

void LCSelectedWindowViewController::enterPaneModeToolbar()
{
    LCAppDelegate *app = appDelegate();
    if (!app)
        return;
    if (HVSegmentedControl *tabs = app->viewModeTabs())
        tabs->hide();
    if (PFBackgroundColorView *bar = app->selectedWindowPane__auxControls())
        bar->show();
    // The back button's action is the application controller's
    // tappedBack__closeFrontSelectedItemWindPane, connected when the toolbar was built.
    if (QWidget *slider = app->recordSizingSlider())
        slider->hide();
    if (QVToolbarViewController *toolbar = app->toolbarVC()) {
        toolbar->setSelected__onAuxilary(true);
        toolbar->updateFor_onAuxilary();
    }
}

void LCSelectedWindowViewController::restoreToolbar()
{
    LCAppDelegate *app = appDelegate();
    if (!app)
        return;
    // Out of pane mode first, so that the current mode's controls are shown again.
    QVToolbarViewController *toolbar = app->toolbarVC();
    if (toolbar)
        toolbar->setSelected__onAuxilary(false);
    if (HVSegmentedControl *tabs = app->viewModeTabs())
        tabs->show();
    if (PFBackgroundColorView *bar = app->selectedWindowPane__auxControls())
        bar->hide();
    if (LCRecordsViewController *records = app->recordsViewController())
        records->match_hiddenControls_toOnScreenView();
    if (toolbar)
        toolbar->updateFor_onAuxilary();
}
