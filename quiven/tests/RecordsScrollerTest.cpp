#include "records/LCQuivenScroller.h"
#include "records/LCShuffleTarget.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

struct CountingTarget final : LCShuffleTarget {
    int shuffles = 0;
    QObject *lastSender = nullptr;
    void quiven(QObject *sender) override
    {
        ++shuffles;
        lastSender = sender;
    }
};

void sendMouse(QWidget *w, QEvent::Type type, const QPointF &pos,
               Qt::MouseButton button = Qt::LeftButton)
{
    QMouseEvent event(type, pos, w->mapToGlobal(pos), button,
                      type == QEvent::MouseMove ? Qt::NoButton : button, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// A scroller of the given height whose document is taller than the view, at the middle.
std::unique_ptr<LCQuivenScroller> makeScroller(int height, int value = 50)
{
    auto s = std::make_unique<LCQuivenScroller>();
    s->resize(55, height);
    s->setRange(0, 100);
    s->setPageStep(10);
    s->setValue(value);
    return s;
}

QImage render(LCQuivenScroller &s)
{
    QImage image(s.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::magenta);
    s.render(&image);
    return image;
}

} // namespace

TEST(LCQuivenScroller, KnobGeometry)
{
    const auto g = LCQuivenScrollerGeometry::forHeight(557.2, 0.5);
    EXPECT_EQ(g.knob, QRectF(0, 250, 55, 57.2));
    EXPECT_EQ(g.body.topLeft(), QPointF(13, 264));
    EXPECT_DOUBLE_EQ(g.body.width(), 29);
    EXPECT_NEAR(g.body.height(), 29.2, 1e-9);
    EXPECT_EQ(g.ring.topLeft(), QPointF(8, 258));
    EXPECT_DOUBLE_EQ(g.ring.width(), 39);
    EXPECT_NEAR(g.ring.height(), 41.2, 1e-9);
    // Arrow heads: the start one hangs from the knob's top-left, the end one rises from its
    // bottom-right corner.
    EXPECT_EQ(g.startArrow.boundingRect(), QRectF(0, 250, 21, 13));
    EXPECT_NEAR(g.endArrow.boundingRect().left(), 34, 1e-9);
    EXPECT_NEAR(g.endArrow.boundingRect().top(), 307.2 - 13, 1e-9);
    EXPECT_EQ(g.endArrowCut, QRectF(31, 307.2 - 12, 24, 12));
    // The ends of the travel stop 3 points short of the strip's ends, so that the arrow heads
    // on the knob's edges are drawn whole.
    const auto top = LCQuivenScrollerGeometry::forHeight(557.2, 0);
    EXPECT_EQ(top.knob.top(), 3);
    EXPECT_GE(top.startArrow.boundingRect().top(), 3);
    const auto bottom = LCQuivenScrollerGeometry::forHeight(557.2, 1);
    EXPECT_NEAR(bottom.knob.bottom(), 557.2 - 3, 1e-9);
    EXPECT_LE(bottom.endArrow.boundingRect().bottom(), 557.2 - 3 + 1e-9);
    EXPECT_EQ(LCQuivenScroller::scrollerWidthForControlSize(), 55);
}

TEST(LCQuivenScroller, DocumentThatFitsShowsOnlyTheStrip)
{
    LCQuivenScroller s;
    s.resize(55, 300);
    s.setRange(0, 0);
    const QImage image = render(s);
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 5)
            ASSERT_EQ(image.pixelColor(x, y), QColor(Qt::black)) << x << "," << y;
    s.setGrayStyle(true);
    EXPECT_EQ(render(s).pixel(27, 150), QColor::fromRgbF(0.07f, 0.07f, 0.07f).rgb());
}

TEST(LCQuivenScroller, DrawsTheKnobWhereTheValuePutsIt)
{
    auto s = makeScroller(557, 50);
    const QImage image = render(*s);
    const QRectF k = s->modifiedScrollerKnobRect();
    // The body's middle has the knob colour (white at 0.62 over black), the strip outside
    // the knob stays black, and the ring is white.
    const QColor body = image.pixelColor(int(k.center().x()), int(k.center().y()));
    EXPECT_NEAR(body.red(), 158, 2);
    EXPECT_EQ(image.pixelColor(27, 20), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(27, int(k.top() + 8)), QColor(Qt::white));
}

TEST(LCQuivenScroller, PressingTheKnobShufflesOnceAndDoesNotMoveIt)
{
    auto s = makeScroller(557, 50);
    CountingTarget target;
    const QPointF knob = s->modifiedScrollerKnobRect().center();
    sendMouse(s.get(), QEvent::MouseButtonPress, knob); // no target yet: nothing happens
    s->setRecordsViewController(&target);
    sendMouse(s.get(), QEvent::MouseButtonPress, knob);
    sendMouse(s.get(), QEvent::MouseMove, knob + QPointF(0, 120));
    sendMouse(s.get(), QEvent::MouseButtonRelease, knob + QPointF(0, 120));
    EXPECT_EQ(target.shuffles, 1);
    EXPECT_EQ(target.lastSender, s.get());
    EXPECT_EQ(s->value(), 50);
    // A press on the strip below the knob pages down, and shuffles nothing.
    sendMouse(s.get(), QEvent::MouseButtonPress, QPointF(27, 540));
    EXPECT_EQ(s->value(), 60);
    EXPECT_EQ(target.shuffles, 1);
    // A right press on the knob does nothing.
    sendMouse(s.get(), QEvent::MouseButtonPress, s->modifiedScrollerKnobRect().center(),
              Qt::RightButton);
    EXPECT_EQ(target.shuffles, 1);
}

TEST(LCQuivenScroller, HoverLightsTheKnob)
{
    auto s = makeScroller(557, 50);
    const QRectF k = s->modifiedScrollerKnobRect();
    sendMouse(s.get(), QEvent::MouseMove, k.center());
    EXPECT_TRUE(s->mouseInside());
    const QImage lit = render(*s);
    EXPECT_EQ(lit.pixel(int(k.center().x()), int(k.center().y())),
              QColor::fromRgbF(0.76f, 0.76f, 0.76f).rgb());
    EXPECT_EQ(lit.pixel(27, int(k.top() + 8)), LCQuivenScroller::arrowsHoverColor().rgb());
    sendMouse(s.get(), QEvent::MouseMove, QPointF(27, 10));
    EXPECT_FALSE(s->mouseInside());
    EXPECT_EQ(render(*s).pixelColor(27, int(k.top() + 8)), QColor(Qt::white));
}
