#pragma once

#include <QPainterPath>
#include <QPointer>
#include <QRectF>
#include <QWidget>

class HVWindowViewController;

// An item pane's window: a borderless overlay inside the main window, above its content area
// and below its title bar and toolbar (the desktop gives no client-side placement of child
// windows, so the pane lives in the main window and moves with it by construction). Its
// content has square top corners and bottom corners rounded with radius 10, no shadow, and
// the window background colour behind it. It never takes the keyboard: keys that reach it
// go to its controller's key view, which routes them as the main window's content does.
class TBSheetWindow final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TBSheetWindow)

public:
    static constexpr double kCornerRadius = 10;

    // Always borderless; contentRect is in the coordinates of the view it is attached to.
    explicit TBSheetWindow(const QRectF &contentRect, QWidget *parent = nullptr);
    ~TBSheetWindow() override;

    // The controller that owns this window; not owned here (the controller owns the window).
    [[nodiscard]] HVWindowViewController *collectionItem_controller() const;
    void setCollectionItem_controller(HVWindowViewController *controller);

    [[nodiscard]] QWidget *contentView() const { return m_contentView; }
    // Installs the view filling the window, clipped to the pane's shape.
    void setContentView(QWidget *view);

    [[nodiscard]] bool canBecomeMainWindow() const { return false; }
    [[nodiscard]] bool canBecomeKeyWindow() const { return false; }

    // Places the window (in its parent's coordinates) and its content view with it.
    void setFrame(const QRect &frame);
    // Re-applies the shape for the current size.
    void windowDidResize();

    // The pane's outline for a content of that size, in Qt coordinates: a rounded rectangle
    // of radius 10 joined with a 10-point strip along the top edge, so only the bottom
    // corners are round.
    [[nodiscard]] static QPainterPath shapeForSize(const QSizeF &size);

    // Views of the window the panes are attached to that stay above every pane (the toolbar
    // and the item-pane bar). Set once on the view.
    static void setStaysAbovePanes(QWidget *view);
    // Brings this window to the front of its siblings, below the views that stay above panes.
    void orderFront();

    // The sheet windows attached to host, back to front.
    [[nodiscard]] static QList<TBSheetWindow *> sheetsIn(const QWidget *host);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void layoutContentView();

    QPointer<HVWindowViewController> m_controller;
    QWidget *m_contentView = nullptr;
};
