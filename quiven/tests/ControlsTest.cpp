#include "ScopedTheme.h"
#include "controls/ControlDrawing.h"
#include "controls/HVHoverButton.h"
#include "controls/HVSegmentedControl.h"
#include "controls/LCBackButton.h"
#include "controls/LCButton.h"
#include "controls/LCMenubarBackButton.h"
#include "controls/LCMonochromeSlider.h"
#include "controls/LCPictureTextButton.h"
#include "controls/LCToolbarButton.h"
#include "controls/SliderScrollWheel.h"

#include <hollin/HVFonts.h>
#include <hollin/HVTextMeasure.h>

#include <QApplication>
#include <QCursor>
#include <QDial>
#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The widget drawn over the theme's window colour, as it is in the window.
QImage render(QWidget &widget, const QColor &background)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

QColor windowColor()
{
    return TBThemeFile::colorNamed(QStringLiteral("WINDOW_BACKGROUNDCOLOR"));
}

// How far a pixel has gone from the background towards a colour (0 none, 1 all the way),
// judged on the channel where the two differ most.
double towards(QRgb pixel, const QColor &background, const QColor &color)
{
    const int channels[3][3] = { { qRed(pixel), background.red(), color.red() },
                                 { qGreen(pixel), background.green(), color.green() },
                                 { qBlue(pixel), background.blue(), color.blue() } };
    int best = 0;
    for (int i = 1; i < 3; ++i)
        if (std::abs(channels[i][2] - channels[i][1])
            > std::abs(channels[best][2] - channels[best][1]))
            best = i;
    const int span = channels[best][2] - channels[best][1];
    if (span == 0)
        return 0;
    return double(channels[best][0] - channels[best][1]) / span;
}

bool near(QRgb pixel, const QColor &color, int tolerance = 2)
{
    return std::abs(qRed(pixel) - color.red()) <= tolerance
        && std::abs(qGreen(pixel) - color.green()) <= tolerance
        && std::abs(qBlue(pixel) - color.blue()) <= tolerance;
}

QImage solidImage(int w, int h, QColor color = Qt::black)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

void sendWheel(QWidget *target, int angleDeltaY)
{
    const QPointF at(2, 2);
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, angleDeltaY), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

} // namespace

// --- the wheel on sliders ----------------------------------------------------------------------

TEST(SliderScrollWheel, StepsAreAHundredthOfTheRangeAndCircularSlidersWrap)
{
    struct Case {
        double min, max;
        float value;
        double deltaY;
        bool circular;
        float expected;
    };
    const Case cases[] = {
        // 0 to 100: one unit of scroll is one step, upwards for a negative delta.
        { 0, 100, 50, -1, false, 51 },
        { 0, 100, 50, 1, false, 49 },
        { 0, 100, 50, -2.5, false, 52.5f },
        { 0, 100, 50, 0, false, 50 },
        // Other ranges scale the step.
        { 0, 1, 0.5f, -10, false, 0.6f },
        { -50, 50, 0, 4, false, -4 },
        // A linear slider is handed the value past its end as it is.
        { 0, 100, 99.5f, -1, false, 100.5f },
        { 0, 100, 0.5f, 1, false, -0.5f },
        // A circular one wraps to the far end, less the step.
        { 0, 100, 99.5f, -1, true, 1 },
        { 0, 100, 0.5f, 1, true, 99 },
        { 0, 360, 359, -2, true, 7.2f },
        { 0, 100, 50, -1, true, 51 },
    };
    for (const Case &c : cases) {
        const float got
            = quiven::sliderValueAfterScroll(c.min, c.max, c.value, c.deltaY, c.circular);
        EXPECT_FLOAT_EQ(got, c.expected)
            << c.min << ".." << c.max << " value " << c.value << " delta " << c.deltaY
            << (c.circular ? " circular" : "");
    }
}

TEST(SliderScrollWheel, WheelMovesTheSliderAndSendsItsAction)
{
    LCMonochromeSlider slider;
    slider.setRange(0, 100);
    slider.setValue(50);
    std::vector<int> actions;
    std::vector<int> values;
    QObject::connect(&slider, &QAbstractSlider::actionTriggered, &slider,
                     [&](int action) { actions.push_back(action); });
    QObject::connect(&slider, &QAbstractSlider::valueChanged, &slider,
                     [&](int value) { values.push_back(value); });

    sendWheel(&slider, 120); // one notch rolled up, away from the user
    EXPECT_EQ(slider.value(), 51);
    EXPECT_EQ(actions, std::vector<int> { int(QAbstractSlider::SliderMove) });
    EXPECT_EQ(values, std::vector<int> { 51 });

    sendWheel(&slider, -120); // rolled down
    EXPECT_EQ(slider.value(), 50);

    // Quarter notches add up instead of rounding away one by one.
    for (int i = 0; i < 4; ++i)
        sendWheel(&slider, 30);
    EXPECT_EQ(slider.value(), 51);

    // At the end the slider keeps its maximum and still reports the action, as a drag does.
    slider.setValue(100);
    actions.clear();
    sendWheel(&slider, 120);
    EXPECT_EQ(slider.value(), 100);
    EXPECT_EQ(actions.size(), 1u);

    // A slider that does not track while dragging still reports the wheel's value at once.
    slider.setTracking(false);
    slider.setValue(20);
    values.clear();
    sendWheel(&slider, 120);
    EXPECT_EQ(slider.value(), 21);
    EXPECT_EQ(values, std::vector<int> { 21 });

    slider.setEnabled(false);
    sendWheel(&slider, 120);
    EXPECT_EQ(slider.value(), 21);
}

TEST(SliderScrollWheel, EverySliderOfTheApplicationButNotScrollBars)
{
    quiven::installSliderScrollWheel(qApp);
    quiven::installSliderScrollWheel(qApp); // a second call adds nothing

    QDial dial;
    dial.setRange(0, 100);
    dial.setWrapping(true);
    dial.setValue(100);
    EXPECT_TRUE(quiven::isCircularSlider(&dial));
    sendWheel(&dial, 120); // rolled up
    EXPECT_EQ(dial.value(), 1); // 101 wraps to minimum + 1
    sendWheel(&dial, -240);
    EXPECT_EQ(dial.value(), 98); // -1 wraps to maximum - 2

    QSlider plain(Qt::Horizontal);
    plain.setRange(0, 200);
    plain.setValue(100);
    sendWheel(&plain, 120);
    EXPECT_EQ(plain.value(), 102);

    QScrollBar bar(Qt::Vertical);
    bar.setRange(0, 100);
    bar.setValue(50);
    sendWheel(&bar, -120);
    EXPECT_EQ(bar.value(), 50 + QApplication::wheelScrollLines() * bar.singleStep());
}

// --- the view-mode tabs --------------------------------------------------------------------------

TEST(HVSegmentedControl, FittedWidthsInIconAndTextMode)
{
    ScopedTheme theme(false);
    HVSegmentedControl tabs;
    tabs.resize(10, 36);
    tabs.setSegmentCount(3);
    const QString labels[]
        = { QStringLiteral("Albums"), QStringLiteral("Artists"), QStringLiteral("Tracks") };
    const int imageWidths[] = { 16, 20, 0 }; // the last segment has no image
    for (int i = 0; i < 3; ++i) {
        tabs.setLabel(labels[i], i);
        if (imageWidths[i] > 0)
            tabs.setImage(solidImage(imageWidths[i], 14), i);
    }

    tabs.setIconMode(true);
    tabs.sizeToFit();
    EXPECT_EQ(tabs.widthForSegment(0), 58);
    EXPECT_EQ(tabs.widthForSegment(1), 55);
    EXPECT_EQ(tabs.widthForSegment(2), 58);
    EXPECT_EQ(tabs.width(), 171);
    EXPECT_EQ(tabs.height(), 36);

    tabs.setIconMode(false);
    tabs.sizeToFit();
    const QFont font = hollin::systemFontOfSize(12);
    double total = 0;
    for (int i = 0; i < 3; ++i) {
        const double title
            = hollin::widthOfTextForHeight(labels[i], font, hollin::kUnboundedExtent);
        const double expected = imageWidths[i] + 3 + title + 14 - (i == 1 ? 3 : 0);
        EXPECT_DOUBLE_EQ(tabs.widthForSegment(i), expected) << i;
        total += expected;
    }
    EXPECT_EQ(tabs.width(), int(std::ceil(total)));
    EXPECT_EQ(tabs.frameForSegment(2).x(), tabs.widthForSegment(0) + tabs.widthForSegment(1));
}

TEST(HVSegmentedControl, SelectedSegmentTakesTheAccentOthersTheQuietColours)
{
    for (bool dark : kBothThemes) {
        ScopedTheme theme(dark);
        const QColor active = TBThemeFile::colorNamed(QStringLiteral("TOOLBARITEM_ACTIVE_COLOR"));
        const QColor icon = TBThemeFile::colorNamed(QStringLiteral("TOOLBARITEM_ICON_COLOR"));
        const QColor inactive
            = TBThemeFile::colorNamed(QStringLiteral("TOOLBARITEM_INACTIVE_COLOR"));

        HVSegmentedControl tabs;
        tabs.resize(10, 52);
        tabs.setIconMode(true);
        tabs.setSegmentCount(2);
        for (int i = 0; i < 2; ++i) {
            tabs.setLabel(QStringLiteral("Tab"), i);
            tabs.setImage(solidImage(44, 44, Qt::red), i); // drawn 22 x 22
        }
        tabs.setSelectedSegment(1);
        tabs.sizeToFit();

        EXPECT_EQ(tabs.cell().attrTitleForSegment(1, tabs).color, active) << themeLabel(dark);
        EXPECT_EQ(tabs.cell().attrTitleForSegment(0, tabs).color, inactive) << themeLabel(dark);

        const QImage image = render(tabs, windowColor());
        // Segment 0 is 58 wide, its image 22 wide at x R(29 - 11) = 18; segment 1 starts at 58,
        // is 55 wide, its image at 58 + R(27.5 - 11) = 58 + 17 (halves away from zero).
        const QRgb unselected = image.pixel(18 + 11, 11);
        const QRgb selected = image.pixel(58 + 17 + 11, 11);
        EXPECT_TRUE(near(selected, active)) << themeLabel(dark);
        EXPECT_NEAR(towards(unselected, windowColor(), icon), 0.76, 0.02) << themeLabel(dark);
        // Nothing of the image's own red is left.
        EXPECT_LT(std::abs(qRed(unselected) - qGreen(unselected)), 3) << themeLabel(dark);
        // The image stops at its scaled width: the pixel past it is background.
        EXPECT_TRUE(near(image.pixel(18 + 23, 11), windowColor())) << themeLabel(dark);
    }
}

TEST(HVSegmentedControl, ClickSelectsTheSegmentAndSendsTheAction)
{
    ScopedTheme theme(false);
    HVSegmentedControl tabs;
    tabs.resize(10, 36);
    tabs.setIconMode(true);
    tabs.setSegmentCount(4);
    tabs.sizeToFit();
    tabs.setSelectedSegment(0);
    std::vector<int> clicked;
    QObject::connect(&tabs, &HVSegmentedControl::segmentClicked, &tabs,
                     [&](int segment) { clicked.push_back(segment); });

    auto click = [&](QPointF at, QPointF releaseAt) {
        QMouseEvent press(QEvent::MouseButtonPress, at, tabs.mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&tabs, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, releaseAt, tabs.mapToGlobal(releaseAt),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&tabs, &release);
    };
    click(QPointF(58 + 55 + 10, 10), QPointF(58 + 55 + 12, 12)); // segment 2
    EXPECT_EQ(tabs.selectedSegment(), 2);
    EXPECT_EQ(clicked, std::vector<int> { 2 });

    // Pressed on one segment and released on another: no click.
    click(QPointF(5, 10), QPointF(70, 10));
    EXPECT_EQ(tabs.selectedSegment(), 2);
    EXPECT_EQ(clicked, std::vector<int> { 2 });
}

// --- buttons -------------------------------------------------------------------------------------

TEST(LCBackButton, OutlinedTagWithItsLeftSideTurnedIntoAPoint)
{
    const LCBackButton::Outline o = LCBackButton::outlineForHeight(52);
    EXPECT_EQ(o.body, QRectF(15.5, 12.5, 43, 27)); // h = 26, y0 = 13
    EXPECT_EQ(o.clearStrip, QRectF(13, 12.5, 3, 27));
    EXPECT_EQ(o.arrowPoint, QPointF(0, 24));
    EXPECT_EQ(o.arrowTop, QPointF(16, 12.5));
    EXPECT_EQ(o.arrowBottom, QPointF(16, 39.5));
    // Odd heights round halves away from zero: H 33 gives h = R(16.5) = 17, y0 = R(8) = 8.
    EXPECT_EQ(LCBackButton::outlineForHeight(33).body, QRectF(15.5, 7.5, 43, 18));

    for (bool dark : kBothThemes) {
        ScopedTheme theme(dark);
        const QColor icon = TBThemeFile::colorNamed(QStringLiteral("TOOLBARITEM_ICON_COLOR"));
        LCBackButton button;
        button.resize(120, 52);
        const QImage image = render(button, windowColor());
        // The body's top edge, right edge and bottom edge are solid single-point lines.
        EXPECT_TRUE(near(image.pixel(40, 12), icon)) << themeLabel(dark);
        EXPECT_TRUE(near(image.pixel(58, 26), icon)) << themeLabel(dark);
        EXPECT_TRUE(near(image.pixel(40, 39), icon)) << themeLabel(dark);
        // Inside and outside the body: background.
        EXPECT_TRUE(near(image.pixel(50, 20), windowColor())) << themeLabel(dark);
        EXPECT_TRUE(near(image.pixel(40, 44), windowColor())) << themeLabel(dark);
        EXPECT_TRUE(near(image.pixel(70, 26), windowColor())) << themeLabel(dark);
        // The body's left side is gone where the strip was cleared...
        EXPECT_TRUE(near(image.pixel(15, 30), windowColor())) << themeLabel(dark);
        // ...and what is under the button shows through there, not a hole.
        EXPECT_EQ(qAlpha(image.pixel(15, 30)), 255);
        // The arrow's tip at the left edge.
        EXPECT_GT(towards(image.pixel(0, 24), windowColor(), icon), 0.3) << themeLabel(dark);
        // The title "Back" sits from x 18 on, in the icon colour.
        bool title = false;
        for (int x = 18; x < 50 && !title; ++x)
            for (int y = 16; y < 36 && !title; ++y)
                title = towards(image.pixel(x, y), windowColor(), icon) > 0.8;
        EXPECT_TRUE(title) << themeLabel(dark);
    }
}

TEST(LCPictureTextButton, FilledWhenOnOutlinedWhenOff)
{
    for (bool dark : kBothThemes) {
        ScopedTheme theme(dark);
        const QColor icon = TBThemeFile::colorNamed(QStringLiteral("TOOLBARITEM_ICON_COLOR"));
        const QColor toolbar = TBThemeFile::colorNamed(QStringLiteral("METALTOOLBAR_COLOR"));
        LCPictureTextButton button;
        button.resize(54, 27);
        button.setText(QStringLiteral("Lyrics"));
        EXPECT_TRUE(button.isCheckable());
        const QColor under = windowColor();

        auto hasTitleIn = [&](const QImage &image, const QColor &color, const QColor &ground) {
            for (int y = 6; y < 22; ++y)
                for (int x = 8; x < 46; ++x)
                    if (towards(image.pixel(x, y), ground, color) > 0.8)
                        return true;
            return false;
        };

        button.setChecked(true);
        QImage on = render(button, under);
        EXPECT_TRUE(near(on.pixel(3, 13), icon)) << themeLabel(dark);
        EXPECT_TRUE(near(on.pixel(0, 13), icon)) << themeLabel(dark); // the pill reaches x 0
        EXPECT_TRUE(hasTitleIn(on, toolbar, icon)) << themeLabel(dark);

        button.setChecked(false);
        QImage off = render(button, under);
        EXPECT_TRUE(near(off.pixel(3, 13), under)) << themeLabel(dark);
        EXPECT_TRUE(near(off.pixel(53, 13), under) || towards(off.pixel(53, 13), under, icon) < 0.6)
            << themeLabel(dark); // inset by a point
        EXPECT_GT(towards(off.pixel(1, 13), under, icon), 0.4) << themeLabel(dark);
        EXPECT_TRUE(hasTitleIn(off, icon, under)) << themeLabel(dark);

        // A click toggles it.
        button.click();
        EXPECT_TRUE(button.isChecked());
    }
}

TEST(LCMenubarBackButton, RestsUnderABlackVeilAndLightsUpBlueUnderTheMouse)
{
    for (bool dark : kBothThemes) {
        ScopedTheme theme(dark);
        LCMenubarBackButton button;
        button.resize(170, 30);
        EXPECT_EQ(button.text(), QStringLiteral("BACK"));
        const QRectF title = button.titleRect();
        EXPECT_EQ(title.x(), std::round(85 - title.width() / 2));

        button.mouseExited();
        const QImage rest = render(button, Qt::magenta);
        int brightest = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 170; ++x)
                brightest = std::max({ brightest, qRed(rest.pixel(x, y)), qGreen(rest.pixel(x, y)),
                                       qBlue(rest.pixel(x, y)) });
        // White under an 86% black veil is at most 14% bright; the title does show through.
        EXPECT_LE(brightest, 37) << themeLabel(dark);
        EXPECT_GE(brightest, 30) << themeLabel(dark);

        button.mouseEntered();
        EXPECT_TRUE(button.mouseInside());
        const QImage lit = render(button, Qt::magenta);
        auto blueIn = [&](int x0, int x1) {
            for (int y = 0; y < 30; ++y)
                for (int x = std::max(0, x0); x < std::min(170, x1); ++x) {
                    const QRgb c = lit.pixel(x, y);
                    if (qBlue(c) > 230 && qRed(c) < 20 && qGreen(c) > 100 && qGreen(c) < 140)
                        return true;
                }
            return false;
        };
        EXPECT_TRUE(blueIn(int(title.left()), int(title.right()))) << "title, " << themeLabel(dark);
        // The triangle ends 9 points left of the title, the key cap starts 9 points right.
        EXPECT_TRUE(blueIn(int(title.left()) - 9 - 10, int(title.left()) - 9)) << themeLabel(dark);
        EXPECT_TRUE(blueIn(int(title.right()) + 9, int(title.right()) + 9 + 30))
            << themeLabel(dark);
        EXPECT_FALSE(blueIn(int(title.left()) - 8, int(title.left()))) << themeLabel(dark);
        EXPECT_EQ(lit.pixel(1, 1), qRgb(0, 0, 0));
    }
}

TEST(HVHoverButton, FollowsThePointerAlsoWhenTheButtonMovesUnderIt)
{
    QWidget window;
    window.resize(300, 100);
    auto *button = new HVHoverButton(&window);
    button->setGeometry(10, 10, 80, 30);
    window.show();

    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), button->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(button, &enter);
    EXPECT_TRUE(button->mouseInside());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    EXPECT_FALSE(button->mouseInside());

    // The pointer stands still at (150, 25) of the window; the button slides under it.
    QCursor::setPos(window.mapToGlobal(QPoint(150, 25)));
    if (window.mapFromGlobal(QCursor::pos()) != QPoint(150, 25))
        GTEST_SKIP() << "this platform cannot place the pointer";
    button->move(120, 10);
    EXPECT_TRUE(button->mouseInside());
    button->move(200, 50);
    EXPECT_FALSE(button->mouseInside());
    button->resize(120, 80); // now spans x 200..320: still not under (150, 25)
    EXPECT_FALSE(button->mouseInside());
}

TEST(LCToolbarButton, ImageScaledToTwentyTwoHighOverTheTitle)
{
    // A 44 x 44 image is drawn 22 x 22, centred at the top.
    EXPECT_EQ(LCToolbarButton::imageRect(QRectF(0, 0, 70, 40), QSizeF(44, 44)),
              QRectF(24, 0, 22, 22));
    EXPECT_EQ(LCToolbarButton::imageRect(QRectF(0, 0, 70, 40), QSizeF(30, 15)),
              QRectF(13, 0, 44, 22));
    EXPECT_EQ(LCToolbarButton::titleRect(QRectF(0, 0, 70, 40), QSizeF(40, 14)),
              QRectF(15, 26, 40, 14));

    ScopedTheme theme(false);
    LCToolbarButton button;
    button.resize(70, 40);
    button.setImage(solidImage(44, 44, QColor(200, 0, 0)));
    button.setText(QStringLiteral("Shuffle Table"));
    button.setYOffset(2);
    EXPECT_EQ(button.YOffset(), 2.0f);
    const QImage image = render(button, Qt::white);
    // (200, 0, 0) at 86% over white: 0.86 x 200 + 0.14 x 255 = 208 red, 36 green and blue.
    const QRgb inside = image.pixel(35, 11);
    EXPECT_NEAR(qGreen(inside), 36, 2);
    EXPECT_NEAR(qRed(inside), 208, 2);
    EXPECT_EQ(image.pixel(23, 11), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(46, 11), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(35, 23), qRgb(255, 255, 255)); // below the image, above the title
    // The title sits on the bottom edge in the inactive colour.
    const quiven::AttributedTitle title = button.attrTitle();
    EXPECT_EQ(title.color, TBThemeFile::colorNamed(QStringLiteral("TOOLBARITEM_INACTIVE_COLOR")));
    bool titleSeen = false;
    for (int y = 28; y < 40 && !titleSeen; ++y)
        for (int x = 0; x < 70 && !titleSeen; ++x)
            titleSeen = towards(image.pixel(x, y), Qt::white, title.color) > 0.8;
    EXPECT_TRUE(titleSeen);
}

TEST(LCButton, ShowsItsAlternateImageWhilePressedAtEightySixPerCent)
{
    LCButton button;
    button.resize(20, 20);
    button.setImage(solidImage(10, 10, QColor(0, 0, 0)));
    button.setAlternateImage(solidImage(10, 10, QColor(0, 0, 255)));
    QImage image = render(button, Qt::white);
    EXPECT_NEAR(qRed(image.pixel(10, 10)), 36, 2); // black at 86% over white
    EXPECT_EQ(image.pixel(2, 2), qRgb(255, 255, 255));
    button.setDown(true);
    image = render(button, Qt::white);
    EXPECT_NEAR(qRed(image.pixel(10, 10)), 36, 2);
    EXPECT_NEAR(qBlue(image.pixel(10, 10)), 255, 2);
}
