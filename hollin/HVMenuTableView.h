#pragma once

#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>

class HVMenuTableView;

// The row drawing of a menu table: a selected row is filled in the selection colour while the
// table is being hovered (hover mode 0) and in the grey of a source list after a tap (hover
// mode 1); the cell's contents are then drawn by the delegate the table had before.
class HVMenuTableRowView final : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HVMenuTableRowView)

public:
    explicit HVMenuTableRowView(HVMenuTableView *table);

    // The fill of a selected row for a hover mode; invalid (nothing) for other modes.
    [[nodiscard]] static QColor selectionColorForHoverMode(int menuHoverMode);
    void drawSelectionInRect(QPainter *painter, const QRect &rect) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const override;

private:
    HVMenuTableView *m_table;
};

// A table whose rows behave like menu items: the row under the pointer is selected, and a
// click on a row turns the selection grey and reports the tap.
class HVMenuTableView : public QTableView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HVMenuTableView)

public:
    using TapAction = std::function<void(HVMenuTableView *table)>;

    explicit HVMenuTableView(QWidget *parent = nullptr);
    ~HVMenuTableView() override;

    // 0 while hovering, 1 after a tap.
    [[nodiscard]] int menuHoverMode() const { return m_menuHoverMode; }
    void setMenuHoverMode(int mode) { m_menuHoverMode = mode; }
    // The tap goes to the action as long as its target lives.
    [[nodiscard]] QObject *tapTarget() const { return m_tapTarget; }
    void setTapTarget(QObject *target) { m_tapTarget = target; }
    void setTapAction(TapAction action) { m_tapAction = std::move(action); }
    // The delegate the table found when it put its row drawing in place.
    [[nodiscard]] QAbstractItemDelegate *tableDelegate() const { return m_tableDelegate; }

    // Reloads the rows and takes over the row drawing (once).
    void reloadData();
    // The pointer entered a row: it becomes the only selected row.
    void mouseEnteredRow(int row);
    // A tap on the selected row.
    void tapAction();

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    int m_menuHoverMode = 0;
    QPointer<QObject> m_tapTarget;
    TapAction m_tapAction;
    QPointer<QAbstractItemDelegate> m_tableDelegate;
    HVMenuTableRowView *m_rowView = nullptr;
    int m_hoveredRow = -1;
};
