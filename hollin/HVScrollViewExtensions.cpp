/*
 * Reads and sets the scroll position of any QAbstractScrollArea from its scroll bars, and attaches
 * per-area scroll callbacks through a hidden child observer. The free functions take the visible
 * part and the document length from the vertical bar's value, range and page step, and convert
 * between them and a midpoint ratio. The setters create the observer on first use, and the getters
 * look it up by object name without creating it. The observer calls the scrolling callback at once
 * on each scroll-bar value change or viewport resize, and re-arms a delayed call for didScroll.
 */
#include "HVScrollViewExtensions.h"

#include "HVDebounce.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>

#include <cmath>

namespace {

// The pause after which a scroll counts as finished, as the artist selection uses it.
constexpr double kDefaultDidScrollDelay = 0.38;

// The callbacks of one scroll area, kept as its child so they go with it.
class ScrollObserver final : public QObject {
public:
    // Parenting to the area makes Qt destroy the observer, and the callbacks it holds, together
    // with the area.
    explicit ScrollObserver(QAbstractScrollArea *area)
        : QObject(area)
        , m_area(area)
        , m_viewport(area->viewport())
    {
        // The fixed name is how of() finds this observer again, so ensure() reuses it instead of
        // adding a second one.
        setObjectName(QStringLiteral("hollinScrollObserver"));
        connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this,
                &ScrollObserver::boundsChanged);
        connect(area->horizontalScrollBar(), &QScrollBar::valueChanged, this,
                &ScrollObserver::boundsChanged);
        // Scroll-bar signals miss viewport resizes that leave the values unchanged, so the
        // viewport's Resize events are watched as well.
        m_viewport->installEventFilter(this);
    }

    // Paired with the timeoutToBlock call in boundsChanged, both keyed on the area pointer.
    ~ScrollObserver() override { clearBlockTimeout(m_area); }

    static ScrollObserver *of(const QAbstractScrollArea *area)
    {
        // Direct children only, so an observer of a nested scroll area inside this one is never
        // returned.
        return area->findChild<ScrollObserver *>(QStringLiteral("hollinScrollObserver"),
                                                 Qt::FindDirectChildrenOnly);
    }

    static ScrollObserver *ensure(QAbstractScrollArea *area)
    {
        if (auto *observer = of(area))
            return observer;
        return new ScrollObserver(area);
    }

    std::function<void(double)> didScroll;
    std::function<void(QRectF)> scrolling;
    // Seconds; 0 or less makes boundsChanged use kDefaultDidScrollDelay.
    float delay = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The viewport outlives the area's own destructor (it is a child), and its events
        // still pass through here then: only the kept pointer is compared, the area is not
        // touched.
        if (watched == m_viewport && event->type() == QEvent::Resize)
            boundsChanged();
        // Returning false lets the viewport handle every event as usual; the filter only observes.
        return false;
    }

private:
    void boundsChanged()
    {
        // scrolling fires on every change right away, while didScroll waits for a pause.
        if (scrolling)
            scrolling(visibleDocumentRect(m_area));
        if (didScroll) {
            QAbstractScrollArea *area = m_area;
            // The area pointer and a copy of the current callback are captured instead of this, so
            // the delayed call runs the callback that was set when it was armed, even if it is
            // replaced meanwhile.
            const auto block = didScroll;
            timeoutToBlock(
                area, [area, block] { block(scrollPortionY(area)); },
                delay > 0 ? double(delay) : kDefaultDidScrollDelay);
        }
    }

    QAbstractScrollArea *m_area;
    // QPointer becomes null once the viewport is deleted, so the comparison in eventFilter never
    // matches a freed address.
    QPointer<QWidget> m_viewport;
};

// Vertical extent in scroll-bar units, shifted so that the range starts at 0.
struct Extent {
    double visibleStart;
    double visibleLength;
    double documentLength;
};

Extent verticalExtent(const QAbstractScrollArea *area)
{
    const QScrollBar *bar = area->verticalScrollBar();
    const double page = bar->pageStep();
    // For example, minimum 0, maximum 600, page 400 and value 150 give start 150, visible length
    // 400 and document length 1000.
    return { double(bar->value() - bar->minimum()), page,
             double(bar->maximum() - bar->minimum()) + page };
}

} // namespace

double scrollPortionY(const QAbstractScrollArea *area)
{
    const Extent v = verticalExtent(area);
    const double documentMid = v.documentLength / 2;
    // The negated test also catches NaN. A zero range with a zero page step gives document 0 and
    // portion 0.
    if (!(documentMid > 0))
        return 0;
    // With the example extents: (150 + 200) / 500 = 0.7 at value 150, and (600 + 200) / 500 = 1.6
    // at the bottom.
    return (v.visibleStart + v.visibleLength / 2) / documentMid;
}

void setScrollPortionY(QAbstractScrollArea *area, double portion)
{
    const Extent v = verticalExtent(area);
    // Inverse of scrollPortionY: portion 0.7 with the same extents gives 500 * 0.7 - 200 = 150.
    // QScrollBar::setValue clamps results outside the range.
    const double y = v.documentLength / 2 * portion - v.visibleLength * 0.5;
    QScrollBar *bar = area->verticalScrollBar();
    bar->setValue(bar->minimum() + static_cast<int>(std::lround(y)));
    // The horizontal position always returns to its left edge.
    area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->minimum());
}

QRectF visibleDocumentRect(const QAbstractScrollArea *area)
{
    const QScrollBar *h = area->horizontalScrollBar();
    const Extent v = verticalExtent(area);
    // The horizontal start and page step use the same units, so the rectangle has its origin at
    // the minimum of both ranges.
    return QRectF(h->value() - h->minimum(), v.visibleStart, h->pageStep(), v.visibleLength);
}

void scrollToTop(QAbstractScrollArea *area)
{
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->minimum());
}

void scrollToBottom(QAbstractScrollArea *area)
{
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
}

double scrollerWidth(const QAbstractScrollArea *area)
{
    // The vertical bar is passed as the widget, so the style can answer for that particular bar.
    return area->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr,
                                      area->verticalScrollBar());
}

void setDidScrollBlock(QAbstractScrollArea *area, std::function<void(double)> block)
{
    ScrollObserver::ensure(area)->didScroll = std::move(block);
}

std::function<void(double)> didScrollBlock(const QAbstractScrollArea *area)
{
    const auto *observer = ScrollObserver::of(area);
    // An empty function when no observer exists; the getters never create one.
    return observer ? observer->didScroll : std::function<void(double)>();
}

void setScrollingBlock(QAbstractScrollArea *area, std::function<void(QRectF)> block)
{
    ScrollObserver::ensure(area)->scrolling = std::move(block);
}

std::function<void(QRectF)> scrollingBlock(const QAbstractScrollArea *area)
{
    const auto *observer = ScrollObserver::of(area);
    return observer ? observer->scrolling : std::function<void(QRectF)>();
}

float didScrollDelay(const QAbstractScrollArea *area)
{
    const auto *observer = ScrollObserver::of(area);
    // 0 also stands for a delay that was never set, which boundsChanged treats as the default.
    return observer ? observer->delay : 0.0f;
}

void setDidScrollDelay(QAbstractScrollArea *area, float delay)
{
    ScrollObserver::ensure(area)->delay = delay;
}
