/*
 * Tests the custom views: background-colour views and their opaque rule, frame-change callbacks,
 * bordered views that keep a subview inside, image views, wrapping labels, click-through labels,
 * select-all text fields and text layers. Helpers render a widget into a transparent image, build
 * a split test image, and show a window and pump events until it is exposed. Pixel checks read the
 * rendered images, and event checks send real mouse and focus events through the shown windows.
 */
#include "hollin/HVBorderedView.h"
#include "hollin/HVSmoothTextLayer.h"
#include "hollin/HVTextMeasure.h"
#include "hollin/LCImageView.h"
#include "hollin/PFBackgroundColorView.h"
#include "hollin/PFEditTextField.h"
#include "hollin/PFFlippedView.h"
#include "hollin/PFLabel.h"
#include "hollin/PFView.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

QImage render(QWidget &widget)
{
    // The transparent fill lets tests tell pixels that were not drawn (alpha 0) from drawn ones.
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Only the widget's own drawing, not the window background Qt puts under a top-level.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Red fills the left half and blue the rest; with an odd width blue takes the extra column, for
// example w 5 gives 2 red and 3 blue.
QImage halfRedHalfBlue(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.fillRect(0, 0, w / 2, h, Qt::red);
    p.fillRect(w / 2, 0, w - w / 2, h, Qt::blue);
    return image;
}

// Shows a top-level widget and waits until Qt has laid it out and exposed it.
void showAndSettle(QWidget &widget)
{
    widget.show();
    // At most 50 rounds of up to 10 ms each, so a window that never exposes cannot hang the test.
    for (int i = 0; i < 50 && !(widget.windowHandle() && widget.windowHandle()->isExposed()); ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    // One more pass flushes the events posted while the window was being exposed.
    QApplication::processEvents();
}

TEST(BackgroundColorViewTest, DefaultsAndTheOpaqueRule)
{
    PFBackgroundColorView view;
    EXPECT_EQ(view.backgroundColor(), QColor(Qt::white));
    EXPECT_TRUE(view.drawsBackground());
    EXPECT_FALSE(view.opaqueBackground());
    EXPECT_FALSE(view.isOpaque());
    EXPECT_FALSE(view.isFlipped());
    // isOpaque needs both opaqueBackground and drawsBackground; turning off drawing below clears
    // it and WA_OpaquePaintEvent again.
    view.setOpaqueBackground(true);
    EXPECT_TRUE(view.isOpaque());
    EXPECT_TRUE(view.testAttribute(Qt::WA_OpaquePaintEvent));
    view.setDrawsBackground(false);
    EXPECT_FALSE(view.isOpaque());
    EXPECT_FALSE(view.testAttribute(Qt::WA_OpaquePaintEvent));

    // A flipped view differs from the plain one: it is flipped, opaque and has an opaque
    // background by default.
    PFFlippedView flipped;
    EXPECT_TRUE(flipped.isFlipped());
    EXPECT_TRUE(flipped.isOpaque());
    EXPECT_TRUE(flipped.opaqueBackground());
    EXPECT_TRUE(flipped.drawsBackground());
    EXPECT_EQ(flipped.backgroundColor(), QColor(Qt::white));
}

TEST(BackgroundColorViewTest, TranslucentColourBlendsUnlessOpaque)
{
    PFBackgroundColorView beneath;
    beneath.resize(40, 40);
    beneath.setBackgroundColor(Qt::red);
    auto *overlay = new PFBackgroundColorView(&beneath);
    overlay->setGeometry(0, 0, 20, 40);
    overlay->setBackgroundColor(QColor(0, 0, 255, 128));

    // Blue at alpha 128 over red gives about 127 red and 128 blue at full alpha.
    const QColor blended = render(beneath).pixelColor(10, 20);
    EXPECT_EQ(blended.alpha(), 255);
    EXPECT_NEAR(blended.red(), 127, 2);
    EXPECT_NEAR(blended.blue(), 128, 2);
    // x 30 is outside the 20-wide overlay, so it shows the plain red beneath.
    EXPECT_EQ(render(beneath).pixelColor(30, 20), QColor(Qt::red));

    overlay->setOpaqueBackground(true);
    // Once opaque, the overlay's translucent pixel replaces what is beneath instead of blending,
    // so alpha stays near 128 with no red.
    const QColor replaced = render(beneath).pixelColor(10, 20);
    EXPECT_NEAR(replaced.alpha(), 128, 1);
    EXPECT_EQ(replaced.red(), 0);

    overlay->setDrawsBackground(false);
    EXPECT_EQ(render(beneath).pixelColor(10, 20), QColor(Qt::red));
    overlay->setDrawsBackground(true);
    // An invalid colour draws nothing, like drawsBackground false, so red shows through.
    overlay->setBackgroundColor(QColor());
    EXPECT_EQ(render(beneath).pixelColor(10, 20), QColor(Qt::red));
}

class FrameFollower final : public PFView {
public:
    using PFView::PFView;
    std::vector<QRect> frames;
    // Each frame change appends the geometry at that moment, so the list shows how many
    // notifications came and what each saw.
    void frameDidChange() override { frames.push_back(geometry()); }
};

TEST(ViewBaseTest, FrameDidChangeHearsEveryMoveAndResize)
{
    QWidget window;
    window.resize(200, 200);
    auto *view = new FrameFollower(&window);
    view->setGeometry(0, 0, 10, 10);
    showAndSettle(window);
    // Frames from showing and layout are dropped, so only the move and the resize below are
    // counted, exactly one call each.
    view->frames.clear();
    view->move(5, 6);
    view->resize(20, 30);
    ASSERT_EQ(view->frames.size(), 2u);
    EXPECT_EQ(view->frames.back(), QRect(5, 6, 20, 30));
}

// The expected frames are in the y-up sense: a bottom edge raises y by 1, a top edge only shortens
// the height, and a view that is not autosized gives no frame.
TEST(BorderedViewTest, KeptFrameFollowsTheEdgesInTheYUpSense)
{
    struct Case {
        const char *name;
        int edges;
        bool autosize;
        std::optional<QRectF> expected;
    };
    const QSizeF b(100, 50);
    const Case cases[] = {
        { "all edges, autosized", 15, true, QRectF(1, 1, 97, 47) },
        { "left only", HVBorderEdgeLeft, true, QRectF(1, 0, 98, 50) },
        { "top only", HVBorderEdgeTop, true, QRectF(0, 0, 100, 49) },
        { "bottom only", HVBorderEdgeBottom, true, QRectF(0, 1, 100, 48) },
        { "right only", HVBorderEdgeRight, true, QRectF(0, 0, 99, 50) },
        { "no edges", 0, true, QRectF(0, 0, 100, 50) },
        { "not autosized", 15, false, std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hollin::keptWithinBorderFrame(b, c.edges, c.autosize), c.expected);
    }
}

// Gathers every logged message while collect is installed as the message handler.
QStringList g_messages;
void collect(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_messages << message;
}

TEST(BorderedViewTest, KeepsItsSubviewInsideOnEveryResize)
{
    HVBorderedView bordered;
    EXPECT_FALSE(bordered.autosizeView());
    auto *kept = new QWidget(&bordered);
    kept->setGeometry(5, 5, 10, 10);
    // The subview is registered before the edges and size are set, so the later resizes apply to
    // it.
    bordered.setViewKeptWithinBorderBounds(kept);
    bordered.setBorderEdges(15);
    bordered.resize(100, 50);
    showAndSettle(bordered);
    // Not autosized: the subview stays where it is.
    EXPECT_EQ(kept->geometry(), QRect(5, 5, 10, 10));

    // From here resizes move the kept subview.
    bordered.setAutosizeView(true);
    g_messages.clear();
    // The line is a debug line of its own category, shown once turned on.
    QLoggingCategory::setFilterRules(QStringLiteral("quiven.borderedview.debug=true"));
    // The handler is installed only around the resize and then restored, and the filter rules are
    // reset, so other tests are not affected.
    const auto previous = qInstallMessageHandler(collect);
    bordered.resize(120, 60);
    QApplication::processEvents();
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    // (1, 1, 117, 57) from the bottom-left is Qt's (1, 60 - 1 - 57) = (1, 2).
    EXPECT_EQ(kept->geometry(), QRect(1, 2, 117, 57));
    ASSERT_FALSE(g_messages.isEmpty());
    // The last message must be the kept frame's debug line, which shows that the resize path
    // logged it.
    EXPECT_TRUE(g_messages.last().startsWith("_viewKeptWithinBorderBounds.frame"));
}

TEST(BorderedViewTest, DrawsOnePointLinesOnTheChosenEdges)
{
    HVBorderedView bordered;
    bordered.resize(40, 20);
    bordered.setBorderEdges(HVBorderEdgeLeft | HVBorderEdgeBottom);
    // No colour is set before drawing; the default is used and stored by the first render.
    EXPECT_FALSE(bordered.borderColor().isValid());
    const QImage image = render(bordered);
    const QRgb grey = HVBorderedView::defaultBorderColor().rgba();
    EXPECT_EQ(qRed(grey), 158); // 0.62 of 255
    EXPECT_EQ(bordered.borderColor().rgba(), grey); // stored by the first drawing
    // Left edge at x 0 and bottom edge at y 19 are grey; x 1, the top row and the right column
    // stay transparent.
    EXPECT_EQ(image.pixel(0, 5), grey);
    EXPECT_EQ(image.pixel(20, 19), grey);
    EXPECT_EQ(image.pixelColor(1, 5).alpha(), 0);
    EXPECT_EQ(image.pixelColor(20, 0).alpha(), 0);
    EXPECT_EQ(image.pixelColor(39, 5).alpha(), 0);

    // With other edges and an explicit colour, the top row y 0 and the right column x 39 turn red,
    // and the left column is no longer drawn.
    bordered.setBorderEdges(HVBorderEdgeTop | HVBorderEdgeRight);
    bordered.setBorderColor(Qt::red);
    const QImage other = render(bordered);
    EXPECT_EQ(other.pixelColor(20, 0), QColor(Qt::red));
    EXPECT_EQ(other.pixelColor(39, 10), QColor(Qt::red));
    EXPECT_EQ(other.pixelColor(0, 10).alpha(), 0);
}

TEST(ImageViewTest, FillsItselfWithTheImageAtItsAlpha)
{
    // Under 96 rows, where Qt 6.4 would start filling on its thread pool (see the image tests).
    LCImageView view;
    view.resize(40, 40);
    EXPECT_DOUBLE_EQ(view.imageAlpha(), 1.0);
    // An 80x40 image in a 40x40 view still shows red on the left and blue on the right, so the
    // image fills the view rather than being cropped.
    view.setImage(halfRedHalfBlue(80, 40));
    QImage image = render(view);
    EXPECT_EQ(image.pixelColor(4, 20), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(36, 20), QColor(Qt::blue));

    view.setImageAlpha(0.5);
    image = render(view);
    // At alpha 0.5 over white, red stays 255 and green rises to about 128.
    const QColor pink = image.pixelColor(4, 20); // half red over the white background
    EXPECT_EQ(pink.red(), 255);
    EXPECT_NEAR(pink.green(), 128, 2);
}

class PaintCounter final : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Paint events are only counted; returning false lets them reach the view.
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

TEST(ImageViewTest, RedrawsOnlyForADifferentImage)
{
    LCImageView view;
    view.resize(50, 50);
    const QImage first = halfRedHalfBlue(20, 20);
    view.setImage(first);
    showAndSettle(view);
    PaintCounter counter;
    view.installEventFilter(&counter);

    // Setting the very same image again must not schedule a paint.
    view.setImage(first);
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 0);

    // This image has the same pixels but is a new image, and it still repaints, so the check is
    // not by pixel content.
    view.setImage(halfRedHalfBlue(20, 20));
    QApplication::processEvents();
    EXPECT_GE(counter.paints, 1);
}

TEST(LabelTest, WrapsAndCutsTheLastLineThatFits)
{
    QFont font(QStringLiteral("Inter"));
    font.setPointSizeF(10);
    const double line = fontHeight(font);
    const QString text = QStringLiteral("one two three four five six seven eight nine ten");
    const QFontMetricsF fm(font);
    // The width fits "three four" plus 2 points, so lines break between words and the first line
    // is "one two".
    const double width = fm.horizontalAdvance("three four") + 2;

    const auto all = hollin::labelLines(text, font, QRectF(0, 0, width, 100 * line), Qt::AlignTop);
    ASSERT_GT(all.size(), 3u);
    EXPECT_EQ(all[0].text, QStringLiteral("one two"));
    // Lines stack at whole font heights, so the second line's top equals one line height.
    EXPECT_EQ(all[1].rect.top(), line);

    const auto cut
        = hollin::labelLines(text, font, QRectF(0, 0, width, 2 * line + 1), Qt::AlignTop);
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[0].text, all[0].text);
    EXPECT_TRUE(cut[1].text.endsWith(QChar(0x2026))) << cut[1].text.toStdString();
    EXPECT_TRUE(cut[1].text.startsWith(all[1].text.left(3)));

    // Centred vertically: the two lines sit in the middle of a taller box.
    const auto single
        = hollin::labelLines("one", font, QRectF(0, 0, 200, 3 * line), Qt::AlignVCenter);
    ASSERT_EQ(single.size(), 1u);
    // One line centred in a box three lines tall starts one line down.
    EXPECT_DOUBLE_EQ(single[0].rect.top(), line);
}

class PressRecorder final : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        ++presses;
        // Accepting the press stops it from going on to the parent.
        event->accept();
    }
};

TEST(LabelTest, ClicksReachTheViewBeneath)
{
    // The view beneath is a sibling: an ignored press would go to the parent, not to it,
    // so only a label that takes no part in hit-testing lets the press through.
    QWidget window;
    window.resize(100, 40);
    auto *beneath = new PressRecorder;
    beneath->setParent(&window);
    beneath->setGeometry(0, 0, 100, 40);
    auto *label = new PFLabel(QStringLiteral("Abbey Road"), &window);
    label->setGeometry(0, 0, 100, 40);
    showAndSettle(window);

    const QPointF at(20, 20);
    // The events go to the window handle, so Qt does its own hit-testing to find the receiving
    // widget.
    QMouseEvent press(QEvent::MouseButtonPress, at, at, window.mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.windowHandle(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, at, window.mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.windowHandle(), &release);
    EXPECT_EQ(beneath->presses, 1);
    // childAt skipping the label shows that it takes no part in hit-testing.
    EXPECT_EQ(window.childAt(20, 20), beneath);
}

TEST(EditTextFieldTest, FocusSelectsAllTheText)
{
    QWidget window;
    auto *other = new QLineEdit(&window);
    auto *field = new PFEditTextField(&window);
    field->move(0, 30);
    field->setText(QStringLiteral("New Collection"));
    // The cursor sits inside the text with nothing selected before focus arrives.
    field->setCursorPosition(3);
    showAndSettle(window);
    window.activateWindow();
    // Focus first goes to the other field, so the next setFocus is a real focus-in.
    other->setFocus();
    QApplication::processEvents();

    field->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(field->hasFocus());
    // The whole text is selected after focus, not just the part after the cursor.
    EXPECT_EQ(field->selectedText(), QStringLiteral("New Collection"));
}

TEST(SmoothTextLayerTest, SizesItselfToItsTextWithinItsWidth)
{
    auto layer = HVSmoothTextLayer::layer();
    // A new layer's background is fully transparent.
    EXPECT_EQ(layer->backgroundColor().alpha(), 0);
    layer->setFont(QStringLiteral("HelveticaNeue-Light"));
    layer->setFontSize(20);
    layer->setWrapped(true);
    layer->setString(QStringLiteral("The Dark Side of the Moon"));
    layer->setFrame(QRectF(5, 6, 120, 10));
    // sizeInWidth keeps the top-left corner and sets the size from the text measured within the
    // current width of 120.
    layer->sizeInWidth();

    const auto font = layer->resolvedFont();
    ASSERT_TRUE(font.has_value());
    EXPECT_EQ(layer->frame().topLeft(), QPointF(5, 6));
    EXPECT_LE(layer->frame().width(), 120);
    EXPECT_GT(layer->frame().height(), fontHeight(*font)); // wrapped onto more lines
    // The size matches the text measured at width 120 with effectively unbounded height.
    EXPECT_EQ(layer->frame().size(), hollin::sizeOfText(layer->string(), font, QSizeF(120, 1e9)));

    layer->setFont(QStringLiteral("NoSuchFont"));
    layer->sizeInWidth();
    // A font name that does not resolve gives a zero size.
    EXPECT_EQ(layer->frame().size(), QSizeF(0, 0));
}

TEST(SmoothTextLayerTest, DrawsItsTextInsideItsFrameOnly)
{
    auto layer = HVSmoothTextLayer::layer();
    layer->setString(QStringLiteral("MMMM"));
    layer->setFontSize(30);
    layer->setFrame(QRectF(10, 10, 60, 40));
    layer->setForegroundColor(Qt::black);

    QImage canvas(100, 100, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter p(&canvas);
    layer->render(p);
    p.end();
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            (QRect(10, 10, 60, 40).contains(x, y) ? inside : outside)
                += canvas.pixelColor(x, y).alpha() > 0;
    EXPECT_GT(inside, 50);
    EXPECT_EQ(outside, 0);

    layer->setHidden(true);
    canvas.fill(Qt::transparent);
    QPainter again(&canvas);
    layer->render(again);
    again.end();
    // A hidden layer draws nothing, so the pixel stays transparent.
    EXPECT_EQ(canvas.pixelColor(30, 30).alpha(), 0);
}

} // namespace
