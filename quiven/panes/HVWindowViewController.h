#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>

class TBSheetWindow;
class QWidget;

// Owns one pane window and shows, hides and closes it over a parent window. The pane window
// is an overlay inside the parent (TBSheetWindow): attaching it makes it a child of the
// parent's content view, detaching takes it out again. Frames are worked out in the
// described screen coordinates (y upwards from the primary screen's bottom edge) and turned
// into the overlay's place once, when the window is framed.
//
// Subclasses fill the pane: they override load(), call the base first, then build their
// views into contentView().
class HVWindowViewController : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HVWindowViewController)

public:
    // Full-screen mode covers the screen less its menu bar.
    static constexpr double kMenuBarHeight = 22;

    explicit HVWindowViewController(QObject *parent = nullptr);
    // The object is not used; panes are given their data through their own setters.
    explicit HVWindowViewController(QObject *dataObject, QObject *parent);
    // Closes the pane window and drops it.
    ~HVWindowViewController() override;

    // Creates the pane window when there is none, frames it and attaches it to the parent.
    virtual void load();
    // load, then animationBegins.
    virtual void show();
    // Calls completeAnimation at once; a subclass may animate first.
    virtual void animationBegins();
    // Brings the pane window to the front.
    virtual void completeAnimation();
    virtual void hide();
    [[nodiscard]] bool shown() const;
    // Detaches the pane window from the parent and hides it; it is kept for a later show.
    virtual void close();
    [[nodiscard]] QWidget *contentView() const;

    [[nodiscard]] bool fullScreenMode() const { return m_fullScreenMode; }
    void setFullScreenMode(bool on) { m_fullScreenMode = on; }
    [[nodiscard]] QWidget *parentMainWindow() const { return m_parentMainWindow; }
    void setParentMainWindow(QWidget *window) { m_parentMainWindow = window; }
    [[nodiscard]] TBSheetWindow *window() const { return m_window; }
    void setWindow(TBSheetWindow *window);
    // The screen area full-screen mode covers; the null rectangle stands for the main screen.
    [[nodiscard]] QRectF customScreenSize() const { return m_customScreenSize; }
    void setCustomScreenSize(const QRectF &rect) { m_customScreenSize = rect; }

    // The frame the base load chooses, all in screen coordinates (y upwards).
    [[nodiscard]] static QRectF baseFrame(bool fullScreenMode, const QRectF &customScreenSize,
                                          const QRectF &mainScreenFrame, const QRectF &parentFrame);

    // The view of a window that panes are attached to: an LCMainWindow's content view, else
    // the window itself.
    [[nodiscard]] static QWidget *hostViewOf(QWidget *window);
    // A window's frame in screen coordinates (y upwards); for the main window, the frame of
    // its content view (everything below the title bar we draw in place of the desktop's).
    [[nodiscard]] static QRectF screenFrameOf(const QWidget *window);
    [[nodiscard]] static QRectF mainScreenFrame();

protected:
    // Places the pane window at a frame given in screen coordinates (y upwards).
    void setWindowFrame(const QRectF &screenFrame);
    [[nodiscard]] bool isAttached() const;
    // Makes the pane window a child of the parent's host view (it stays hidden until shown).
    void attachToParent();
    void detachFromParent();

private:
    bool m_fullScreenMode = false;
    QPointer<QWidget> m_parentMainWindow;
    QPointer<TBSheetWindow> m_window;
    QRectF m_customScreenSize;
};
