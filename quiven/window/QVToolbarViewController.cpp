/*
 * Keeps the toolbar's controls in lists, computes their frames with ToolbarLayout and moves them
 * onto the one LCToolbarView it creates. loadLayout places the views. toolbarWindow_resized runs
 * on each frameChanged of that view and hides right views that run into the last left view.
 * updateFor_onAuxilary applies the pane flag set through setSelected__onAuxilary. Both hiding
 * passes use crowdedOut, so a view stays hidden while either the open pane or the crowding calls
 * for it.
 */
#include "QVToolbarViewController.h"

#include "LCToolbarView.h"
#include "ToolbarLayout.h"
#include "theme/TBThemeFile.h"

#include "hollin/HVAutoresizing.h"
#include "platform/Geometry.h"
#include "platform/NotificationCenter.h"

#include <QVariant>

QVToolbarViewController::QVToolbarViewController(QObject *parent)
    : QObject(parent)
    , m_view(new LCToolbarView)
{
    m_view->resize(0, LCToolbarView::kHeight);
    HVAutoresizing::install(m_view);
    // Each frame change reruns the crowding check, so views hidden in a narrow window are tested
    // again as it widens.
    connect(m_view, &LCToolbarView::frameChanged, this,
            &QVToolbarViewController::toolbarWindow_resized);
    // The id is kept so the destructor can remove the observer. The lambda holds the view pointer,
    // not this.
    m_themeObserver = platform::NotificationCenter::defaultCenter().addObserver(
        QVThemeChanged_NotificationNameK, nullptr, m_view,
        [view = m_view](const platform::Notification &) { view->update(); });
}

QVToolbarViewController::~QVToolbarViewController()
{
    // Removed before the view may be deleted below, so the lambda holding the raw view pointer
    // cannot run after that.
    platform::NotificationCenter::defaultCenter().removeObserver(m_themeObserver);
    // The view belongs to the window once placed there; a view never placed is ours.
    if (m_view && !m_view->parent())
        delete m_view;
}

double QVToolbarViewController::yOffsetOf(const QWidget *view)
{
    return view ? view->property("YOffset").toDouble() : 0.0;
}

void QVToolbarViewController::loadLayout()
{
    const QSizeF bar = m_view->size();
    const auto itemOf = [](const QWidget *w) {
        return ToolbarLayout::Item { QSizeF(w->size()), yOffsetOf(w) };
    };
    std::vector<ToolbarLayout::Item> left, right;
    for (const auto &w : std::as_const(leftViews))
        left.push_back(itemOf(w));
    for (const auto &w : std::as_const(rightViews))
        right.push_back(itemOf(w));
    std::optional<ToolbarLayout::Item> middle;
    // loadLayout lays out and places only the first middle view.
    if (!middleViews.isEmpty() && middleViews.first())
        middle = itemOf(middleViews.first());
    // extraSpacing is indexed like leftViews: entry i is added before left view i, and missing
    // entries count as 0.
    const auto frames
        = ToolbarLayout::layout(bar, left,
                                std::vector<double>(extraSpacing_spacingAdjustments__views.cbegin(),
                                                    extraSpacing_spacingAdjustments__views.cend()),
                                middle, right);

    const auto place = [this, bar](QWidget *w, const QRectF &upward) {
        w->setParent(m_view);
        // ToolbarLayout's frames have y growing upward from the bar's bottom, and flipRectY with
        // the bar height turns them into Qt's downward coordinates.
        w->setGeometry(platform::flipRectY(upward, bar.height()).toRect());
        w->show();
    };
    for (qsizetype i = 0; i < leftViews.size(); ++i)
        place(leftViews[i], frames.left[std::size_t(i)]);
    if (middle)
        place(middleViews.first(), *frames.middle);
    for (qsizetype i = 0; i < rightViews.size(); ++i) {
        place(rightViews[i], frames.right[std::size_t(i)]);
        // Right views keep their distance to the right edge.
        HVAutoresizing::setMask(rightViews[i], platform::Autoresize::FlexibleLeftMargin);
    }
    // The shift follows place(), which has just set fresh geometry for placed views, so for them
    // it stays at 2 points instead of adding up over repeated layouts.
    for (const auto &w : std::as_const(loweredAfterLayout_views))
        if (w)
            w->move(w->x(), w->y() + 2);
}

void QVToolbarViewController::updateFor_onAuxilary()
{
    for (const auto &w : std::as_const(hideOnAuxilary_views)) {
        if (w)
            w->setHidden(m_selectedOnAuxilary || crowdedOut(w));
    }
}

bool QVToolbarViewController::crowdedOut(const QWidget *view) const
{
    // Not crowded for a null view, when there is no usable last left view, for views outside
    // rightViews, and for views in rightViews_hideOn_tooSmall, which toolbarWindow_resized handles
    // separately.
    if (!view || leftViews.isEmpty() || !leftViews.last() || !rightViews.contains(view)
        || rightViews_hideOn_tooSmall.contains(view))
        return false;
    // Both frames are in the toolbar view's coordinates once loadLayout has parented them to it.
    return view->geometry().intersects(leftViews.last()->geometry());
}

void QVToolbarViewController::toolbarWindow_resized()
{
    // Runs before the hiding passes, so anything it shows again can still be hidden by them.
    if (m_matchHiddenControls)
        m_matchHiddenControls();
    if (leftViews.isEmpty() || !leftViews.last())
        return;
    const QRect lastLeft = leftViews.last()->geometry();
    for (const auto &w : std::as_const(rightViews_hideOn_tooSmall)) {
        // This loop only hides: a visible view touching the last left view is hidden, and none is
        // shown again here.
        if (w && !w->isHidden() && w->geometry().intersects(lastLeft))
            w->hide();
    }
    // The other right views (the type-to-select capsule, the shuffle button) would be drawn
    // over the mode tabs in a narrow window. They step aside as well, and come back once the
    // window is wide enough, unless an open pane keeps them hidden.
    for (const auto &w : std::as_const(rightViews)) {
        if (!w || rightViews_hideOn_tooSmall.contains(w))
            continue;
        // Both conditions are recomputed on every resize, so a view crowded out earlier reappears
        // once it no longer overlaps and no open pane claims it.
        const bool paneHides = m_selectedOnAuxilary && hideOnAuxilary_views.contains(w);
        w->setHidden(paneHides || crowdedOut(w));
    }
}
