#pragma once

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>

class QVWindowButton;
class QVWindowTitlebarView;

// The main window: frameless, with the program's own title bar (its title and the window
// buttons) above a content view that holds the toolbar and the records view. Because the
// desktop draws no frame, the window itself offers what a frame would: dragging the title bar
// or the toolbar's background moves it, dragging an edge or a corner resizes it, and the title
// bar's buttons minimise, zoom and close it. Moving and resizing are handed to the window
// manager (so snapping and Wayland work); where it cannot take them the window follows the
// pointer itself.
class LCMainWindow final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LCMainWindow)

public:
    static constexpr int kTitlebarHeight = 28;
    // How far in from each edge a press starts a resize.
    static constexpr int kResizeMargin = 6;

    explicit LCMainWindow(QWidget *parent = nullptr);
    ~LCMainWindow() override;

    // Always true: this window can be key and main whenever it is shown.
    [[nodiscard]] bool canBecomeKeyWindow() const { return true; }
    [[nodiscard]] bool canBecomeMainWindow() const { return true; }

    [[nodiscard]] QVWindowTitlebarView *titlebarView() const { return m_titlebar; }
    // Everything below the title bar; its children follow its size by their autoresizing masks.
    [[nodiscard]] QWidget *contentView() const { return m_content; }
    [[nodiscard]] QVWindowButton *windowButton(int index) const;

    // Views whose bare background moves the window when dragged (the toolbar's).
    void addMovableBackground(QWidget *view);

    // The edges a press at pos (window coordinates) would resize; none inside the margin's
    // inner rectangle or outside the window.
    [[nodiscard]] static Qt::Edges resizeEdgesAt(const QPointF &pos, const QSizeF &size,
                                                 double margin = kResizeMargin);

    // The window frame in the stored form: y grows upwards from the bottom of the primary
    // screen. The window manager may still place the window elsewhere (Wayland always does).
    [[nodiscard]] QRectF frame() const;
    void setFrame(const QRectF &upwardFrame);
    // The same conversions for any rectangle.
    [[nodiscard]] static QRectF toUpward(const QRectF &qtRect);
    [[nodiscard]] static QRectF fromUpward(const QRectF &upwardRect);

    // Maximised by the desktop, or back.
    void toggleZoom();

Q_SIGNALS:
    void didBecomeKey();
    void didResignKey();
    // The frame changed: a resize, or a move.
    void didResize();
    void didMove();
    // The window is about to close (by its close button, the desktop, or a shortcut).
    void willClose();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Drag { None, Move, Resize };
    bool handleMouse(QEvent *event);
    bool isMovableBackgroundAt(const QPoint &pos) const;
    void layoutChrome();
    void updateEdgeCursor(Qt::Edges edges);

    QVWindowTitlebarView *m_titlebar = nullptr;
    QWidget *m_content = nullptr;
    QList<QVWindowButton *> m_buttons;
    // A one-point line along each edge: without the desktop's frame, a window on a background
    // of its own colour would have no edge at all.
    QList<QWidget *> m_edges;
    QList<QPointer<QWidget>> m_movableBackgrounds;
    bool m_windowFilterInstalled = false;
    bool m_edgeCursor = false;
    // The window's own following of the pointer, when the window manager declined.
    Drag m_drag = Drag::None;
    Qt::Edges m_dragEdges;
    QPoint m_dragStartGlobal;
    QRect m_dragStartGeometry;
};
