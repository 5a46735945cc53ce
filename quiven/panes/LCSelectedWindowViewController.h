#pragma once

#include "HVWindowViewController.h"

#include <QPointer>

class LCAppDelegate;
class LCView;

// An item pane over the main window: the pane covers the main window's frame except its top
// 53 points, where the toolbar stays visible and usable (the frame being the content view below
// the title bar we draw; see HVWindowViewController::screenFrameOf), keeps its size when the main
// window is resized, switches the application controller's toolbar into pane mode while it is
// shown, and links to the pane it was opened from for going back. The record pane and the artist
// albums pane derive from it.
class LCSelectedWindowViewController : public HVWindowViewController {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LCSelectedWindowViewController)

public:
    // The strip at the top of the main window that a pane leaves uncovered.
    static constexpr double kUncoveredTop = 53;

    explicit LCSelectedWindowViewController(QObject *parent = nullptr);
    // Restores the toolbar when this was the last pane still attached.
    ~LCSelectedWindowViewController() override;

    void load() override;
    void show() override;
    void hide() override;
    void close() override;

    // Another item pane is attached to the parent window; the toolbar stays in pane mode.
    [[nodiscard]] bool hasOther_navWindows__forBackButtonVisible() const;
    // The main window was resized: the pane keeps its size (and moves with the window). A
    // pane whose views follow any width may cover the resized window instead.
    virtual void windowDidResize() { }

    // A pane that lists tracks marks the playing one: with reload true the marks move to a
    // new playing track (and the list scrolls to it when it is the pane's own album). The
    // application controller calls this when the playing track changes (true) and when the
    // application becomes active (false).
    virtual void _updateForNowPlayingTrackAndScrollTrackList(bool reload) { Q_UNUSED(reload); }

    // A zero-size view in the content view; keys that reach the pane are routed through it.
    [[nodiscard]] LCView *keyView() const { return m_keyView; }
    [[nodiscard]] bool resizingWindow() const { return m_resizingWindow; }
    [[nodiscard]] LCSelectedWindowViewController *nav_prevSelectedViewC() const
    {
        return m_navPrev;
    }
    void setNav_prevSelectedViewC(LCSelectedWindowViewController *pane) { m_navPrev = pane; }

    // The application controller whose toolbar the pane switches; the shared one unless set.
    [[nodiscard]] LCAppDelegate *appDelegate() const;
    void setAppDelegate(LCAppDelegate *delegate);

    // The pane's frame for a parent window frame, in screen coordinates (y upwards): the
    // same origin and width, 53 points lower.
    [[nodiscard]] static QRectF paneFrame(const QRectF &parentFrame);

private:
    void enterPaneModeToolbar();
    void restoreToolbar();

    QPointer<LCView> m_keyView;
    bool m_resizingWindow = false;
    bool m_observingParent = false;
    // Not owned: the pane this one was opened from may be gone by the time of going back.
    QPointer<LCSelectedWindowViewController> m_navPrev;
    QPointer<LCAppDelegate> m_appDelegate;
};
