#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>

class LCToolbarView;
class QWidget;

// Lays out the toolbar's controls: left views from the left edge, the first middle view
// centred, right views from the right edge. Hides some views while an item pane is open and,
// when the window is narrow, the right views that would overlap the last left view.
class QVToolbarViewController final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QVToolbarViewController)

public:
    explicit QVToolbarViewController(QObject *parent = nullptr);
    ~QVToolbarViewController() override;

    [[nodiscard]] LCToolbarView *view() const { return m_view; }

    QList<QPointer<QWidget>> leftViews, middleViews, rightViews;
    QList<double> extraSpacing_spacingAdjustments__views;
    QList<QPointer<QWidget>> hideOnAuxilary_views;
    QList<QPointer<QWidget>> rightViews_hideOn_tooSmall;
    // Placed 2 points lower than the layout centres them, after every layout: the volume view
    // and the record-sizing slider, whose grooves sit high in their frames.
    QList<QPointer<QWidget>> loweredAfterLayout_views;

    [[nodiscard]] bool selected__onAuxilary() const { return m_selectedOnAuxilary; }
    void setSelected__onAuxilary(bool on) { m_selectedOnAuxilary = on; }

    // Places every view on the toolbar view (see ToolbarLayout).
    void loadLayout();
    void updateFor_onAuxilary();
    // Called on every change of the toolbar's frame.
    void toolbarWindow_resized();

    // Runs first in toolbarWindow_resized: the records view shows its mode's controls again.
    void setMatchHiddenControls(std::function<void()> match)
    {
        m_matchHiddenControls = std::move(match);
    }

    // A right view's vertical offset, read from its "YOffset" property (0 without one).
    [[nodiscard]] static double yOffsetOf(const QWidget *view);

private:
    // A right view outside rightViews_hideOn_tooSmall whose frame runs into the last left view.
    [[nodiscard]] bool crowdedOut(const QWidget *view) const;

    LCToolbarView *m_view = nullptr;
    bool m_selectedOnAuxilary = false;
    std::function<void()> m_matchHiddenControls;
    std::uint64_t m_themeObserver = 0;
};
