/*
 * Tests the table, cell, scroll, list-width and path-conversion helpers with GoogleTest. Widgets
 * are rendered into images and single pixels are checked, while the pure geometry helpers get
 * hand-built inputs and expected numbers. The stripe geometry is fed through lambdas for row
 * rectangles and visible rows, and the text cells are fed through a CellContent value. Theme tests
 * hold a ScopedTheme for their whole body and compare pixels against colours looked up by name
 * from the loaded theme file.
 */
#include "ScopedTheme.h"
#include "views/BezierPathConversion.h"
#include "views/HVCustomColorRowView.h"
#include "views/HVInterfaceTableView.h"
#include "views/HVVerticallyCenteredTextFieldCell.h"
#include "views/LCDarkTableHeaderCell.h"
#include "views/LCEnableScrollView.h"
#include "views/LCPlacardView.h"
#include "views/LCScrollView.h"
#include "views/LCShadowTextFieldCell.h"
#include "views/ListNumberWidth.h"
#include "views/PFVerticallyCenteredTextFieldCell.h"

#include <hollin/HVTextMeasure.h>
#include <platform/Geometry.h>
#include <varnel/HVBezierPath.h>
#include <varnel/HVFont.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// The premultiplied ARGB format lets painters blend onto it. The transparent default means an
// alpha check sees only what a test drew.
QImage blankImage(int w, int h, QColor fill = Qt::transparent)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    return image;
}

QImage grab(QWidget &widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    // Magenta goes down before rendering, so any pixel the widget leaves unpainted cannot pass for
    // the white, black or theme colours the tests expect.
    image.fill(Qt::magenta);
    widget.render(&image);
    return image;
}

bool anyPixel(const QImage &image, const QRect &area, const std::function<bool(QRgb)> &test)
{
    // QRect's bottom() and right() are the last row and column inside the rectangle, so both loops
    // use <=. The scan stops at the first match, and an empty area yields false.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (test(image.pixel(x, y)))
                return true;
    return false;
}

QFont interFont(double size)
{
    // Every test that measures or draws real text uses this one family at the size given.
    return HVFont::makeFont(QStringLiteral("HelveticaNeue"), size).value();
}

} // namespace

// --- striped background -------------------------------------------------------------------

TEST(TableStripes, OddRowsContinueBelowTheLastRowAndAboveTheFirst)
{
    // Builds a geometry of count rows, each height tall and 300 wide. For example, a clip from 45
    // to 75 with 20-point rows and count 10 gives first 2, last min(9, ceil(3.75) - 1) = 3, so the
    // result is (2, 2).
    auto rows = [](int count, double height) {
        quiven::TableStripeGeometry g;
        g.numberOfRows = count;
        g.rowHeight = height;
        g.rectOfRow = [height](int row) { return QRectF(0, row * height, 300, height); };
        g.rowsInRect = [count, height](const QRectF &r) {
            const int first = std::max(0, int(r.top() / height));
            // With count 0, last is -1, and the max below keeps the row count at 0 rather than
            // negative.
            const int last = std::min(count - 1, int(std::ceil(r.bottom() / height)) - 1);
            return std::pair<int, int>(first, std::max(0, last - first + 1));
        };
        return g;
    };
    // Keeps the stripes in the order they are returned, so each expected vector also checks that
    // order.
    auto tops = [](const std::vector<QRectF> &stripes) {
        std::vector<double> y;
        for (const QRectF &s : stripes)
            y.push_back(s.y());
        return y;
    };

    // Three 20-point rows in a 200-point clip: rows 1, 3, 5, 7 and 9.
    const auto three = quiven::stripeRectsInClip(QRectF(0, 0, 250, 200), rows(3, 20));
    // The rows lie at 0, 20 and 40, but striping carries on at the same 20-point pitch to the
    // clip's bottom at 200, giving ten pitches whose odd ones start at these values.
    EXPECT_EQ(tops(three), (std::vector<double> { 20, 60, 100, 140, 180 }));
    for (const QRectF &s : three) {
        EXPECT_EQ(s.height(), 20);
        EXPECT_EQ(s.x(), 0);
        EXPECT_EQ(s.width(), 250); // the clip's width, not the row's
    }

    // Horizontal grid lines add two points to the pitch below the last row only.
    auto gridded = rows(3, 20);
    // Rows 0 to 2 and the first pitch below them, at 60, keep the 20-point pitch. After that each
    // pitch is 22, so pitch 5 starts at 60 + 2 × 22 = 104. A vertical-only grid leaves the pitch
    // at 20 and gives 100.
    gridded.gridStyleMask = quiven::TableGridStyle::SolidHorizontal;
    EXPECT_EQ(tops(quiven::stripeRectsInClip(QRectF(0, 0, 250, 130), gridded)),
              (std::vector<double> { 20, 60, 104 }));
    gridded.gridStyleMask = quiven::TableGridStyle::DashedHorizontal;
    EXPECT_EQ(tops(quiven::stripeRectsInClip(QRectF(0, 0, 250, 130), gridded)),
              (std::vector<double> { 20, 60, 104 }));
    gridded.gridStyleMask = quiven::TableGridStyle::SolidVertical;
    EXPECT_EQ(tops(quiven::stripeRectsInClip(QRectF(0, 0, 250, 130), gridded)),
              (std::vector<double> { 20, 60, 100 }));

    // No rows: the empty table is striped from the top, odd pitches only.
    EXPECT_EQ(tops(quiven::stripeRectsInClip(QRectF(0, 0, 100, 100), rows(0, 25))),
              (std::vector<double> { 25, 75 }));

    // A clip in the middle of the rows sees only its own odd rows.
    EXPECT_EQ(tops(quiven::stripeRectsInClip(QRectF(0, 45, 100, 30), rows(10, 20))),
              (std::vector<double> { 60 }));

    // Pulled down past row 0: the pitch above row 0 counts as an odd row, and the stripes
    // reach up to the clip's top.
    EXPECT_EQ(tops(quiven::stripeRectsInClip(QRectF(0, -50, 100, 90), rows(3, 20))),
              (std::vector<double> { 20, -20, -60 }));
}

TEST(HVInterfaceTableView, PaintsStripesPastTheLastRowAndItsOwnSelection)
{
    QStandardItemModel model(3, 1);
    HVInterfaceTableView table;
    table.setModel(&model);
    table.horizontalHeader()->hide();
    table.setFrameShape(QFrame::NoFrame);
    table.verticalHeader()->setDefaultSectionSize(20);
    table.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table.setAlternatingRowColors(true);
    table.setBackgroundColor(QColor(255, 255, 255));
    table.setAlternatingBackgroundColor(QColor(200, 0, 0));
    table.setSelectionFillColor(QColor(0, 0, 200));
    table.resize(120, 200);
    table.show();
    // With no header or frame, the viewport fills the widget, so y = row × 20 + 10 is the middle
    // of each pitch in the grabbed image.
    ASSERT_EQ(table.viewport()->height(), 200);

    QImage image = grab(table);
    const int x = 60;
    // Only rows 0 to 2 exist in the model, so the colours checked for rows 3 to 9 come from
    // striping past the last row.
    for (int row = 0; row < 10; ++row) {
        const QRgb expected = row % 2 ? qRgb(200, 0, 0) : qRgb(255, 255, 255);
        EXPECT_EQ(image.pixel(x, row * 20 + 10), expected) << "row " << row;
    }

    table.selectRow(2);
    image = grab(table);
    // The selection fill replaces the stripe of row 2 only, leaving the neighbouring red stripe on
    // row 1 untouched.
    EXPECT_EQ(image.pixel(x, 50), qRgb(0, 0, 200)) << "selected row 2";
    EXPECT_EQ(image.pixel(x, 30), qRgb(200, 0, 0)) << "row 1 keeps its stripe";

    // Without a stripe colour the table leaves striping to Qt and fills with its background.
    table.clearSelection();
    // An invalid QColor clears the stripe colour. Row 7 at y 150 is an odd pitch that would be red
    // if the table still striped it.
    table.setAlternatingBackgroundColor(QColor());
    image = grab(table);
    EXPECT_EQ(image.pixel(x, 150), qRgb(255, 255, 255));
}

TEST(HVCustomColorRowView, FillsItsSelectionBlendedOverWhatIsBeneath)
{
    HVCustomColorRowView row;
    QImage image = blankImage(10, 10, QColor(0, 0, 255));
    {
        QPainter p(&image);
        row.drawSelectionInRect(&p, QRectF(0, 0, 10, 10)); // no colour: nothing
    }
    // Without a custom colour the call paints nothing, so the blue fill is left as it was.
    EXPECT_EQ(image.pixel(5, 5), qRgb(0, 0, 255));
    row.setCustomSelectionColor(QColor(255, 0, 0, 128));
    {
        QPainter p(&image);
        row.drawSelectionInRect(&p, QRectF(0, 0, 10, 10));
    }
    const QRgb blended = image.pixel(5, 5);
    // Drawing half-opaque red source-over blue gives red 255 × 128/255 = 128 and blue 255 ×
    // 127/255 = 127, with ±2 allowed for rounding.
    EXPECT_NEAR(qRed(blended), 128, 2);
    EXPECT_NEAR(qBlue(blended), 127, 2);
}

// --- text cells -----------------------------------------------------------------------------

TEST(TextCells, TitleRectangles)
{
    PFVerticallyCenteredTextFieldCell pf;
    // The bounds (10, 20, 100, 30) come back inset 2 on each side horizontally and moved 7 down,
    // with the height unchanged.
    EXPECT_EQ(pf.titleRectForBounds(QRectF(10, 20, 100, 30)), QRectF(12, 27, 96, 30));

    struct Case {
        QRectF bounds;
        double textHeight;
        QRectF expected;
    };
    // The third case is 37 tall with 14-point text: R(18.5 - 7) = R(11.5) = 12, less one is 11.
    // Every case keeps x 2 and width 96 from the 2-point horizontal inset.
    const Case cases[] = {
        // Shorter than the cell: centred, one point up. R(18 - 7.5) = R(10.5) = 11.
        { QRectF(0, 0, 100, 36), 15, QRectF(2, 10, 96, 15) },
        { QRectF(0, 100, 100, 36), 15, QRectF(2, 110, 96, 15) },
        { QRectF(0, 0, 100, 37), 14, QRectF(2, 11, 96, 14) },
        // As tall as the cell or taller: left as it is.
        { QRectF(0, 0, 100, 36), 36, QRectF(2, 0, 96, 36) },
        { QRectF(0, 0, 100, 36), 50, QRectF(2, 0, 96, 36) },
    };
    for (const Case &c : cases) {
        // The inset title rect supplies x and width, while the bounds supply the centre line that
        // the text height is centred on.
        const QRectF r = quiven::textCellTitleRect(c.bounds);
        EXPECT_EQ(HVVerticallyCenteredTextFieldCell::centredTitleRect(c.bounds, r, c.textHeight),
                  c.expected);
    }

    // Real text: one line of 13-point text in a 36-point row is centred; a text that wraps to
    // more lines than the row holds is centred as the whole lines that fit.
    quiven::CellContent content;
    content.font = interFont(13);
    content.text = QStringLiteral("Blue");
    const double line = fontHeight(content.font);
    const QRectF one
        = HVVerticallyCenteredTextFieldCell::titleRectForBounds(QRectF(0, 0, 200, 36), content);
    EXPECT_EQ(one.height(), line);
    EXPECT_EQ(one.y(), platform::R(18 - line / 2) - 1);
    content.text = QStringLiteral("one two three four five six seven eight nine ten");
    const QRectF many
        = HVVerticallyCenteredTextFieldCell::titleRectForBounds(QRectF(0, 0, 40, 36), content);
    // Only whole lines count: with a 16-point line, floor(36 / 16) = 2 lines give 32, and the y
    // becomes R(18 - 16) - 1 = 1.
    const double fitting = std::floor(36 / line) * line;
    EXPECT_EQ(many.height(), fitting);
    EXPECT_EQ(many.y(), platform::R(18 - fitting / 2) - 1);
}

TEST(TextCells, HighlightedCentredTextDrawsWhite)
{
    quiven::CellContent content;
    content.font = interFont(16);
    content.text = QStringLiteral("MMMM");
    content.textColor = QColor(255, 0, 0);
    // Each pass draws onto a fresh black image, so the red and white checks see only that pass's
    // text.
    for (bool highlighted : { false, true }) {
        content.highlighted = highlighted;
        QImage image = blankImage(120, 40, Qt::black);
        {
            QPainter p(&image);
            HVVerticallyCenteredTextFieldCell::drawInteriorWithFrame(&p, QRectF(0, 0, 120, 40),
                                                                     content);
        }
        const bool red
            = anyPixel(image, image.rect(), [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 40; });
        const bool white = anyPixel(image, image.rect(), [](QRgb c) {
            return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200;
        });
        EXPECT_EQ(red, !highlighted);
        EXPECT_EQ(white, highlighted);
    }
}

TEST(TextCells, ShadowCellThickensASoftShadowAroundTheText)
{
    quiven::CellContent content;
    content.font = interFont(14);
    content.text = QStringLiteral("I");
    content.textColor = QColor(255, 255, 255);
    const QRectF frame(0, 0, 60, 40);

    // Each cell draws into its own transparent image, so alpha marks exactly what that cell
    // painted.
    auto draw = [&](const LCShadowTextFieldCell &cell) {
        QImage image = blankImage(60, 40);
        QPainter p(&image);
        cell.drawInteriorWithFrame(&p, frame, content);
        return image;
    };
    LCShadowTextFieldCell plain;
    LCShadowTextFieldCell shadowed;
    // The colour is black with no offset, and the third field is the same 3 later passed to
    // shadowImage for the one-layer comparison.
    shadowed.setShadow(LCTextShadow { QColor(0, 0, 0), QPointF(0, 0), 3 });

    const QImage without = draw(plain);
    const QImage with = draw(shadowed);
    // Text sits at x 2 (the cell's inset) and y 7 (the cell's drop); a point well clear of
    // the glyph but within the blur reach is empty without a shadow and dark with one.
    const QRect glyph = [&] {
        QRect r;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x)
                if (qAlpha(without.pixel(x, y)) > 0)
                    r |= QRect(x, y, 1, 1);
        return r;
    }();
    ASSERT_FALSE(glyph.isEmpty());
    // This point is three pixels right of the glyph, level with its middle: outside the text but
    // within reach of a 3-point spread.
    const QPoint beside(glyph.right() + 3, glyph.center().y());
    EXPECT_EQ(qAlpha(without.pixel(beside)), 0);
    // Six layers of the shadow are much denser than one.
    const int single
        = qAlpha(LCShadowTextFieldCell::shadowImage(without, Qt::black, 3).pixel(beside));
    EXPECT_GT(single, 0);
    // More than three times the alpha of a single shadow layer shows that the cell stacks the
    // shadow rather than drawing it once.
    EXPECT_GT(qAlpha(with.pixel(beside)), 3 * single);
    // The pixel beside the glyph is shadow, not text, so it must stay near black.
    EXPECT_LT(qRed(with.pixel(beside)), 10);
    // The text itself stays white on top of its shadow.
    const QRgb middle = with.pixel(glyph.center());
    EXPECT_GT(qRed(middle), 200);

    // The blur spreads a single opaque dot to its neighbours, fainter with distance.
    QImage dot = blankImage(21, 21);
    dot.setPixel(10, 10, qRgba(255, 255, 255, 255));
    // The corner is about 14 pixels diagonally from the dot, beyond a spread of 6, so it stays
    // empty. Two pixels away is reached but fainter than the centre.
    const QImage blurred = LCShadowTextFieldCell::shadowImage(dot, Qt::black, 6);
    EXPECT_GT(qAlpha(blurred.pixel(10, 10)), qAlpha(blurred.pixel(12, 10)));
    EXPECT_GT(qAlpha(blurred.pixel(12, 10)), 0);
    EXPECT_EQ(qAlpha(blurred.pixel(0, 0)), 0);
}

TEST(LCDarkTableHeaderCell, FillsWithTheThemesHeaderColourAndDrawsTheTitle)
{
    // Each iteration loads one theme and restores the previous one when theme goes out of scope.
    for (bool dark : kBothThemes) {
        ScopedTheme theme(dark);
        ASSERT_TRUE(theme.loaded());
        const QColor fill = TBThemeFile::colorNamed(QStringLiteral("WINDOW_TABLEHEADERCOLOR"));
        const QColor text = TBThemeFile::colorNamed(QStringLiteral("WINDOW_TEXTCOLOR"));
        QImage image = blankImage(120, 24, Qt::magenta);
        {
            QPainter p(&image);
            LCDarkTableHeaderCell::drawWithFrame(&p, QRectF(0, 0, 120, 24),
                                                 QStringLiteral("Track"));
        }
        // The point at x 110 lies far right of the short title, so it shows the bare fill exactly.
        EXPECT_EQ(image.pixel(110, 2), fill.rgb()) << themeLabel(dark);
        // The title is there, in the text colour (antialiased edges aside), left-inset.
        const bool hasText = anyPixel(image, QRect(5, 0, 50, 24), [&](QRgb c) {
            // Grey level within 30 of the theme's text colour accepts the glyph's antialiased
            // pixels in either theme.
            return std::abs(qGray(c) - qGray(text.rgb())) < 30;
        });
        EXPECT_TRUE(hasText) << themeLabel(dark);
        // The first four columns hold only fill, which shows that the title starts at least 4
        // points in.
        EXPECT_FALSE(anyPixel(image, QRect(0, 0, 4, 24), [&](QRgb c) { return c != fill.rgb(); }))
            << themeLabel(dark);
    }
}

// --- views ----------------------------------------------------------------------------------

TEST(LCPlacardView, WhiteWithAGreyLineAlongTheBottom)
{
    LCPlacardView placard;
    placard.resize(50, 20);
    const QImage image = grab(placard);
    // Only the bottom row, y 19, is grey, and the row above it is already white.
    EXPECT_EQ(image.pixel(25, 19), qRgb(232, 232, 232));
    EXPECT_EQ(image.pixel(25, 18), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_TRUE(placard.isOpaque());
}

TEST(LCEnableScrollView, WheelScrollsOnlyWhileEnabled)
{
    LCEnableScrollView view;
    // Content ten times taller than the view gives the scroll bar a range to move in. setWidget
    // hands the content to the view, so it is not deleted here.
    auto *content = new QWidget;
    content->setFixedSize(100, 2000);
    view.setWidget(content);
    view.resize(120, 200);
    view.show();
    EXPECT_TRUE(view.scrollEnabled());

    auto wheelDown = [&](QWidget *target) {
        const QPointF at(10, 10);
        // An angle delta of -120 is one wheel notch toward the bottom, with no pixel delta.
        QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
    };
    wheelDown(view.viewport());
    const int scrolled = view.verticalScrollBar()->value();
    EXPECT_GT(scrolled, 0);

    view.setScrollEnabled(false);
    wheelDown(view.viewport());
    // Both the viewport and the scroll bar itself are checked, because either could take the wheel
    // if only one path were blocked.
    wheelDown(view.verticalScrollBar());
    EXPECT_EQ(view.verticalScrollBar()->value(), scrolled);

    view.setScrollEnabled(true);
    // Re-enabling restores wheel scrolling on the scroll bar too, not only on the viewport.
    wheelDown(view.verticalScrollBar());
    EXPECT_GT(view.verticalScrollBar()->value(), scrolled);
}

TEST(LCScrollView, TracksVerticalSwipesOnlyAndKeepsItsOwnersThings)
{
    EXPECT_TRUE(LCScrollView::wantsScrollEventsForSwipeTrackingOnAxis(Qt::Vertical));
    EXPECT_FALSE(LCScrollView::wantsScrollEventsForSwipeTrackingOnAxis(Qt::Horizontal));
    LCScrollView view;
    {
        QWidget covers;
        // covers is destroyed at the end of this block, before the next check on coversView.
        view.setCoversView(&covers);
        EXPECT_EQ(view.coversView(), &covers);
    }
    // A kept view that goes away is not left dangling.
    EXPECT_EQ(view.coversView(), nullptr);
}

// --- numbered lists ---------------------------------------------------------------------------

TEST(ListNumberWidth, WidestLabelPlusFourteenPerCentRounded)
{
    // A font where "12." is 16 points wide and every shorter label narrower.
    auto width = [](const QString &label) { return label == QLatin1String("12.") ? 16.0 : 9.0; };
    // For a maximum of 12, "12." is 16 wide: 16 × 1.14 = 18.24, rounded to 18. For 11, every label
    // is 9 wide: 10.26 rounds to 10. A maximum of 0 gives 0.
    EXPECT_EQ(maxWidthForListWithMaxOf(12, width), 18); // R(18.24)
    EXPECT_EQ(maxWidthForListWithMaxOf(11, width), 10); // R(10.26)
    EXPECT_EQ(maxWidthForListWithMaxOf(0, width), 0);

    // The widest label need not be the last: "10." in a font with a wide 0.
    auto wideZero
        = [](const QString &label) { return label.contains(QLatin1Char('0')) ? 21.9 : 5.0; };
    // Only "10." contains a zero, so it is the widest at 21.9 even though "13." comes later: 21.9
    // × 1.14 = 24.966, rounded to 25.
    EXPECT_EQ(maxWidthForListWithMaxOf(13, wideZero), 25); // R(24.966)

    // With a real font the column holds the widest label with room to spare.
    const QFont font = interFont(14);
    const QFontMetricsF metrics(font);
    // This overload measures with the font itself. The checks allow for its own rounding by asking
    // only for at least 1.1 times the advance and a whole number.
    const double w = maxWidthForListWithMaxOf(font, 12);
    EXPECT_GE(w, metrics.horizontalAdvance(QStringLiteral("12.")) * 1.1);
    EXPECT_EQ(w, std::round(w));
}

// --- path conversion --------------------------------------------------------------------------

TEST(BezierPathConversion, ClosesOpenPathsOnceAndGivesNoneForEmpty)
{
    // Counts line elements after the first that return to the start point, so a doubled close
    // would show up as 2.
    auto closes = [](const QPainterPath &p) {
        int count = 0;
        for (int i = 1; i < p.elementCount(); ++i) {
            const auto e = p.elementAt(i);
            const auto start = p.elementAt(0);
            if (e.isLineTo() && QPointF(e) == QPointF(start))
                ++count;
        }
        return count;
    };
    HVBezierPath handle;
    // A handle with no path set converts to an empty optional rather than an empty path.
    EXPECT_FALSE(CGPath(handle).has_value());

    QPainterPath triangle;
    triangle.moveTo(0, 0);
    triangle.lineTo(10, 0);
    triangle.lineTo(5, 8);
    handle.setObjRef(triangle);
    const auto closed = CGPath(handle);
    ASSERT_TRUE(closed.has_value());
    EXPECT_EQ(closes(*closed), 1);
    // The elements are the move, the two lines, and one added line back to (0, 0), giving 4.
    EXPECT_EQ(closed->elementCount(), 4);
    EXPECT_EQ(QPointF(closed->elementAt(3)), QPointF(0, 0));

    QPainterPath explicitClose = triangle;
    explicitClose.closeSubpath();
    handle.setObjRef(explicitClose);
    const auto once = CGPath(handle);
    ASSERT_TRUE(once.has_value());
    // closeSubpath already ends the path with a line back to the start, and the conversion adds no
    // second one, so the count is still 4.
    EXPECT_EQ(closes(*once), 1);
    EXPECT_EQ(once->elementCount(), 4);

    // A curve keeps its curve elements.
    QPainterPath curve;
    curve.moveTo(0, 0);
    curve.cubicTo(1, 2, 3, 4, 5, 6);
    handle.setObjRef(curve);
    const auto curved = CGPath(handle);
    ASSERT_TRUE(curved.has_value());
    // The cubic stays a curve element rather than being flattened into lines, and the open curve
    // is still closed once.
    EXPECT_EQ(curved->elementAt(1).type, QPainterPath::CurveToElement);
    EXPECT_EQ(closes(*curved), 1);
}

TEST(HVInterfaceTableView, RowsTakeTheThemesColoursAndFollowAThemeChange)
{
    ScopedTheme theme(true);
    bool dark = true;
    // The provider captures dark by reference, so changing the flag later changes the appearance
    // the theme code sees.
    TBThemeFile::setAppearanceIsDarkProvider([&dark] { return dark; });

    QStandardItemModel model(4, 1);
    HVInterfaceTableView table;
    table.setModel(&model);
    table.horizontalHeader()->hide();
    table.setFrameShape(QFrame::NoFrame);
    table.verticalHeader()->setDefaultSectionSize(20);
    table.setAlternatingRowColors(true);
    table.resize(100, 80);
    table.show();

    auto rowColours = [&] {
        const QImage image = grab(table);
        // The samples are the middles of row 0 and row 1 of the 20-point rows.
        return std::pair<QRgb, QRgb>(image.pixel(50, 10), image.pixel(50, 30));
    };
    auto themed
        = [](const char *name) { return TBThemeFile::colorNamed(QString::fromLatin1(name)).rgb(); };
    auto [plain, alternate] = rowColours();
    EXPECT_EQ(plain, themed("WINDOW_PITCH_WHITE_BGCOLOR"));
    EXPECT_EQ(alternate, themed("WINDOWVIEW_ALTERNATEITEM_COLOR"));
    EXPECT_EQ(table.palette().color(QPalette::Text).rgb(), themed("WINDOW_TEXTCOLOR"));

    dark = false;
    // Setting the theme preference after flipping the flag is the only step between the two grabs,
    // so the table must pick up the new colours from that change itself.
    TBThemeFile::setThemePref(QStringLiteral("TBMacToolboxWhiteTheme"));
    std::tie(plain, alternate) = rowColours();
    EXPECT_EQ(plain, qRgb(255, 255, 255));
    EXPECT_EQ(alternate, themed("WINDOWVIEW_ALTERNATEITEM_COLOR"));
    EXPECT_NE(alternate, plain);
}
