/*
 * Tests the free functions that map a QScrollArea's vertical position to a portion and back, and
 * that attach scroll callbacks. Scroller builds a frameless 200×100 view over a 200×1000 widget
 * with hidden bars, giving a vertical maximum of 900. runEventsFor spins the event loop for a
 * fixed time so that timers delaying a callback can fire.
 */
#include "hollin/HVScrollViewExtensions.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A 100-point-high visible part over a 1000-point document.
struct Scroller {
    QScrollArea area;
    Scroller()
    {
        area.setFrameShape(QFrame::NoFrame);
        area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *document = new QWidget;
        document->resize(200, 1000);
        area.setWidget(document);
        area.resize(200, 100);
        area.show();
        QApplication::processEvents();
    }
};

// Processes events in slices of up to 5 ms until ms milliseconds have passed; it never returns
// early.
void runEventsFor(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

TEST(ScrollPortionTest, MidOfTheVisiblePartOverMidOfTheDocument)
{
    Scroller s;
    ASSERT_EQ(s.area.verticalScrollBar()->maximum(), 900);
    // The portion is the centre of the visible part over half the document height: at 0 it is (0 +
    // 50) / 500 = 0.1, at 450 it is 500 / 500 = 1, and at 900 it is 950 / 500.
    EXPECT_DOUBLE_EQ(scrollPortionY(&s.area), 50.0 / 500.0);
    s.area.verticalScrollBar()->setValue(450);
    EXPECT_DOUBLE_EQ(scrollPortionY(&s.area), 1.0);
    scrollToBottom(&s.area);
    EXPECT_DOUBLE_EQ(scrollPortionY(&s.area), 950.0 / 500.0);
    scrollToTop(&s.area);
    EXPECT_EQ(s.area.verticalScrollBar()->value(), 0);

    // The setter is the inverse: y = 500 p - 50.
    setScrollPortionY(&s.area, 0.7);
    // A portion of 0.7 gives 500 × 0.7 − 50 = 300, so the visible rectangle then starts at y 300.
    EXPECT_EQ(s.area.verticalScrollBar()->value(), 300);
    EXPECT_DOUBLE_EQ(scrollPortionY(&s.area), 0.7);
    EXPECT_EQ(visibleDocumentRect(&s.area), QRectF(0, 300, 200, 100));
}

TEST(ScrollPortionTest, ADocumentThatFitsIsAtOneAndAnEmptyOneAtZero)
{
    QScrollArea area;
    EXPECT_DOUBLE_EQ(scrollPortionY(&area), 1.0);
    // An area with no widget reports 1, and a page step of 0 makes it report 0.
    area.verticalScrollBar()->setPageStep(0);
    EXPECT_DOUBLE_EQ(scrollPortionY(&area), 0.0);
    EXPECT_GT(scrollerWidth(&area), 0);
}

TEST(ScrollCallbackTest, ScrollingReportsEveryChangeWithTheVisibleRect)
{
    Scroller s;
    std::vector<QRectF> seen;
    // The block receives the visible rectangle in document coordinates, synchronously on each
    // value change, since seen is checked straight after.
    setScrollingBlock(&s.area, [&seen](QRectF r) { seen.push_back(r); });
    s.area.verticalScrollBar()->setValue(10);
    s.area.verticalScrollBar()->setValue(20);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], QRectF(0, 20, 200, 100));
    EXPECT_TRUE(scrollingBlock(&s.area));
}

TEST(ScrollCallbackTest, DidScrollFiresOnceAfterScrollingPausesAtTheDefaultDelay)
{
    Scroller s;
    // The delay reads 0 before one is set. The test still expects scrolls 0.1 s apart to postpone
    // the call, so 0 stands for a longer default.
    EXPECT_FLOAT_EQ(didScrollDelay(&s.area), 0.0f);
    std::vector<double> portions;
    setDidScrollBlock(&s.area, [&portions](double p) { portions.push_back(p); });

    // Scrolls 0.1 s apart keep pushing the call back.
    for (int value : { 100, 200, 300, 450 }) {
        s.area.verticalScrollBar()->setValue(value);
        runEventsFor(100);
    }
    EXPECT_TRUE(portions.empty());
    QElapsedTimer waited;
    waited.start();
    // Waits up to 3 s for the single call, processing events in 10 ms slices.
    while (portions.empty() && waited.elapsed() < 3000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(portions.size(), 1u);
    EXPECT_DOUBLE_EQ(portions[0], 1.0); // the position where scrolling stopped
    // Another half second without scrolling must not bring a second call.
    runEventsFor(500);
    EXPECT_EQ(portions.size(), 1u);
}

TEST(ScrollCallbackTest, ASetDelayIsUsedAndKeptAsAFloat)
{
    Scroller s;
    // The 0.05 s delay reads back exactly as a float. 300 ms of events then leave time for exactly
    // one call from one scroll.
    setDidScrollDelay(&s.area, 0.05f);
    EXPECT_FLOAT_EQ(didScrollDelay(&s.area), 0.05f);
    int calls = 0;
    setDidScrollBlock(&s.area, [&calls](double) { ++calls; });
    s.area.verticalScrollBar()->setValue(10);
    runEventsFor(300);
    EXPECT_EQ(calls, 1);
}

} // namespace
