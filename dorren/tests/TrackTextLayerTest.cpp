#include "dorren/DorrenVersion.h"
#include "dorren/QVTrackTextLayer.h"
#include "dorren/TextWrapping.h"

#include "platform/Geometry.h"

#include <QFontMetricsF>
#include <QList>
#include <QLoggingCategory>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

const QColor kSleeve(40, 90, 160);
const QColor kText(250, 250, 250);

std::unique_ptr<QVTrackTextLayer> makeLayer(const QString &title, double width, quint64 number = 7)
{
    auto layer = std::make_unique<QVTrackTextLayer>();
    layer->setFrame(QRectF(0, 0, width, 10));
    layer->bgColor()->setObjRef(kSleeve);
    layer->textColor()->setObjRef(kText);
    layer->setTrackTitle(title);
    layer->setTrackNumber(number);
    layer->setNumberWidth(40);
    layer->load();
    return layer;
}

// True when some pixel in the rectangle differs clearly from the background.
bool hasInk(const QImage &image, const QRect &r, const QColor &bg)
{
    for (int y = std::max(0, r.top()); y <= std::min(image.height() - 1, r.bottom()); ++y)
        for (int x = std::max(0, r.left()); x <= std::min(image.width() - 1, r.right()); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - bg.red()) + std::abs(c.green() - bg.green())
                    + std::abs(c.blue() - bg.blue())
                > 120)
                return true;
        }
    return false;
}

} // namespace

TEST(QVTrackTextLayer, OneLineTitleRowGeometry)
{
    const auto layer = makeLayer(QStringLiteral("Help"), 600);
    ASSERT_EQ(layer->lines().size(), 1u);
    const double h = layer->lines().front().lineHeight;
    EXPECT_EQ(layer->frame().size(), QSizeF(600, h));
    EXPECT_EQ(layer->contents().size(), QSize(600, qRound(h)));
    EXPECT_EQ(layer->rowHeight(), platform::R(h + tracklistFont()->fullLineHeight() * 1.618));
}

TEST(QVTrackTextLayer, SpacingsComeFromTheCapHeight)
{
    const auto layer = makeLayer(QStringLiteral("Help"), 600);
    const double c = QFontMetricsF(*tracklistFont()->fontObj()).capHeight();
    const auto &p = layer->placement();
    EXPECT_EQ(p.smallGap, platform::R(c * 0.4 * 0.24));
    EXPECT_EQ(p.numberMargin, platform::R(c * 0.4 * 1.44));
    EXPECT_EQ(p.lineWidth, 600 - 40 - p.smallGap - p.numberMargin);
    // Lines start a number margin after N + a + m and still end inside the row, since
    // they are measured 20 points narrower than the line width.
    EXPECT_EQ(p.lineLeft, 40 + p.smallGap + 2 * p.numberMargin);
    EXPECT_LE(p.lineLeft + p.lineWidth - 20, 600);
    // The number ends at N + m.
    EXPECT_DOUBLE_EQ(p.numberX + p.numberWidth, 40 + p.numberMargin);
}

TEST(QVTrackTextLayer, DrawsNumberBesideTheFirstLineAndWrapsTheRest)
{
    const QString four = QStringLiteral("The Long And Winding");
    const QFont f = *tracklistFont()->fontObj();
    const auto probe = makeLayer(four, 600);
    const auto &p0 = probe->placement();
    // Width so that the line width fits exactly the first four words.
    const double width
        = 40 + p0.smallGap + p0.numberMargin + 20 + dorren::widthOfText(four, f) + 0.5;
    const auto layer = makeLayer(QStringLiteral("The Long And Winding Road Home"), width, 12);
    ASSERT_EQ(layer->lines().size(), 2u);
    EXPECT_EQ(layer->lines()[0].txt, four);
    EXPECT_EQ(layer->lines()[1].txt, QStringLiteral("Road Home"));

    const QImage &img = layer->contents();
    const auto &p = layer->placement();
    const int firstBottom = int(layer->lines()[0].lineHeight);
    // Background everywhere there is no text.
    EXPECT_EQ(img.pixelColor(1, img.height() - 1), kSleeve);
    // The number sits on the first line, left of the title; nothing beside the second line.
    EXPECT_TRUE(hasInk(img, QRect(int(p.numberX), 0, int(p.numberWidth), firstBottom), kSleeve));
    EXPECT_FALSE(
        hasInk(img, QRect(0, firstBottom + 2, int(p.lineLeft) - 2, img.height()), kSleeve));
    // Both lines are drawn from the same left edge.
    EXPECT_TRUE(hasInk(img, QRect(int(p.lineLeft), 0, 30, firstBottom), kSleeve));
    EXPECT_TRUE(
        hasInk(img, QRect(int(p.lineLeft), firstBottom, 30, img.height() - firstBottom), kSleeve));
}

TEST(QVTrackTextLayer, HighlightFillsTheRowWithARicherSleeveColour)
{
    auto layer = makeLayer(QStringLiteral("Help"), 300);
    const QColor highlight = layer->selected_nowPlayingColor();
    EXPECT_NEAR(highlight.hsvSaturationF(), std::min(1.0f, kSleeve.hsvSaturationF() * 1.24f), 0.01);
    EXPECT_NEAR(highlight.valueF(), std::min(1.0f, kSleeve.valueF() * 1.24f), 0.01);
    EXPECT_EQ(highlight.hsvHue(), kSleeve.hsvHue());
    layer->setNowPlaying(true);
    layer->load();
    EXPECT_EQ(layer->contents().pixelColor(1, layer->contents().height() - 1).rgb(),
              highlight.rgb());

    QVTrackTextLayer grey;
    grey.bgColor()->setObjRef(QColor(100, 100, 100));
    const QColor g = grey.selected_nowPlayingColor();
    EXPECT_EQ(g.red(), g.green());
    EXPECT_EQ(g.green(), g.blue());
    EXPECT_EQ(g.red(), 124); // brighter by 1.24, still grey
    EXPECT_EQ(g.alpha(), 255);
}

TEST(QVTrackTextLayer, HighlightStillShowsWhereBrighteningChangesNothing)
{
    // White and black sleeves (albums without artwork take the window colour) and colours
    // already at full brightness and saturation: the lit row must still differ from the sleeve.
    struct Case {
        QColor sleeve;
        bool darker;
    };
    const Case cases[] = {
        { Qt::white, true },
        { Qt::black, false },
        { QColor(30, 30, 30), false },
        { QColor(255, 0, 0), true },
        { QColor(240, 240, 240), true },
    };
    for (const Case &c : cases) {
        QVTrackTextLayer layer;
        layer.bgColor()->setObjRef(c.sleeve);
        const QColor lit = layer.selected_nowPlayingColor();
        SCOPED_TRACE(c.sleeve.name().toStdString());
        EXPECT_GE(std::abs(lit.valueF() - c.sleeve.valueF()), 0.1);
        EXPECT_EQ(lit.valueF() < c.sleeve.valueF(), c.darker);
        if (c.sleeve.hsvSaturation() > 0) {
            EXPECT_EQ(lit.hsvHue(), c.sleeve.hsvHue());
        } else {
            EXPECT_EQ(lit.red(), lit.green()); // a grey stays grey
            EXPECT_EQ(lit.green(), lit.blue());
        }
    }
}

TEST(QVTrackTextLayer, EmptyTitleOrZeroWidthKeepsThePreviousPicture)
{
    auto layer = makeLayer(QStringLiteral("Help"), 300);
    const QImage before = layer->contents();
    const QRectF frame = layer->frame();
    layer->setTrackTitle(QString());
    layer->load();
    EXPECT_EQ(layer->contents(), before);
    EXPECT_EQ(layer->frame(), frame);

    layer->setTrackTitle(QStringLiteral("Help"));
    layer->setFrame(QRectF(0, 0, 0, 10));
    layer->load();
    EXPECT_EQ(layer->contents(), before);
}

TEST(Dorren, FontAndVersion)
{
    ASSERT_TRUE(tracklistFont()->fontObj().has_value());
    EXPECT_EQ(tracklistFont().get(), tracklistFont().get());
    EXPECT_EQ(DorrenVersionNumber, 1.0);
    EXPECT_STREQ(reinterpret_cast<const char *>(DorrenVersionString),
                 "@(#)PROGRAM:Dorren  PROJECT:QuivenApp-1\n");
}

namespace {

struct LoggedLine {
    QtMsgType type;
    QString category;
    QString text;
};
QList<LoggedLine> g_logged;
void collectLogged(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    g_logged.append({ type, QString::fromUtf8(context.category), text });
}

} // namespace

// The layer's step-by-step line (an empty title's "zero size") is a debug line of a quiven.*
// category: silent on a normal run, shown once QT_LOGGING_RULES turns the category on.
TEST(TrackTextLayer, ItsLogLineIsOffUntilItsCategoryIsTurnedOn)
{
    for (const bool turnedOn : { false, true }) {
        SCOPED_TRACE(turnedOn ? "quiven.*.debug=true" : "default rules");
        QLoggingCategory::setFilterRules(turnedOn ? QStringLiteral("quiven.*.debug=true")
                                                  : QString());
        g_logged.clear();
        const auto previous = qInstallMessageHandler(collectLogged);
        makeLayer(QString(), 300);
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        if (!turnedOn) {
            EXPECT_TRUE(g_logged.isEmpty()) << g_logged.value(0).text.toStdString();
            continue;
        }
        ASSERT_EQ(g_logged.size(), 1);
        EXPECT_EQ(g_logged[0].type, QtDebugMsg);
        EXPECT_TRUE(g_logged[0].category.startsWith(QLatin1String("quiven.")))
            << g_logged[0].category.toStdString();
        EXPECT_TRUE(g_logged[0].text.startsWith(QLatin1String("zero size")));
    }
}
