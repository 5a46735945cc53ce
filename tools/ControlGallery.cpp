// Renders every control and view of the themed toolkit, in the white and the black theme and
// in their states, into PNG sheets for a side-by-side look:
//   build/tools/quiven-control-gallery <output folder>
// writes gallery-white.png, gallery-black.png and gallery-both.png (the two side by side).
#include "app/ApplicationResources.h"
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
#include "theme/TBThemeFile.h"
#include "views/HVInterfaceTableView.h"
#include "views/HVVerticallyCenteredTextFieldCell.h"
#include "views/LCDarkTableHeaderCell.h"
#include "views/LCPlacardView.h"
#include "views/LCShadowTextFieldCell.h"
#include "views/PFVerticallyCenteredTextFieldCell.h"

#include <hollin/HVFonts.h>
#include <platform/Geometry.h>

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QPainter>
#include <QPainterPath>
#include <QStandardItemModel>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// All sheet coordinates are in points. The image holds kScale pixels per point through its device
// pixel ratio.
constexpr double kScale = 2; // sheets are drawn at 2x for a sharp look
constexpr double kSheetWidth = 900; // points
constexpr double kMargin = 16;

// Draws a 36-point play or pause glyph on a nearly opaque white disc, at two pixels per point. It
// is used as the LCButton row's image and alternate image.
QImage playImage(bool pause)
{
    QImage image(QSize(36, 36) * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(255, 255, 255, 230));
    p.setPen(Qt::NoPen);
    // The disc is inset one point so that its antialiased edge stays inside the 36-point square.
    p.drawEllipse(QRectF(1, 1, 34, 34));
    p.setBrush(Qt::black);
    if (pause) {
        p.drawRect(QRectF(12, 10, 4, 16));
        p.drawRect(QRectF(20, 10, 4, 16));
    } else {
        QPainterPath tri;
        tri.moveTo(14, 10);
        tri.lineTo(26, 18);
        tri.lineTo(14, 26);
        tri.closeSubpath();
        p.drawPath(tri);
    }
    return image;
}

// One theme's sheet: rows of labelled states.
class Sheet {
public:
    // The image is sized for a sheet up to 2400 points tall, and finished() crops it to what was
    // drawn. The colours are read from the current theme, so the theme must be set before a Sheet
    // is made, as renderSheet does.
    explicit Sheet(bool dark)
        : m_dark(dark)
        , m_image(QSize(int(kSheetWidth * kScale), int(2400 * kScale)),
                  QImage::Format_ARGB32_Premultiplied)
    {
        // With the ratio set, the painter works in points: the 900-point width covers 1800 pixels.
        m_image.setDevicePixelRatio(kScale);
        m_background = quiven::themeColor("WINDOW_BACKGROUNDCOLOR");
        m_toolbar = quiven::themeColor("METALTOOLBAR_COLOR");
        m_text = quiven::themeColor("WINDOW_TEXTCOLOR");
        m_image.fill(m_background);
        QPainter p(&m_image);
        p.setRenderHint(QPainter::TextAntialiasing);
        quiven::drawTextAt(p, QPointF(kMargin, kMargin),
                           dark ? QStringLiteral("TBNEXTBlackTheme2")
                                : QStringLiteral("TBMacToolboxWhiteTheme2"),
                           quiven::designFont(QStringLiteral("HelveticaNeue-Bold"), 18), m_text);
        // The first row starts 36 points below the top margin, clear of the theme's name drawn
        // above it.
        m_y = kMargin + 36;
    }

    // A caption and the widget rendered under it. In renderSheet every widget is parented to the
    // host by make(), so the sheet owns none of them.
    struct State {
        QString caption;
        QWidget *widget;
    };

    // onToolbar: the row sits on the toolbar's colour, as these controls do in the window.
    void addRow(const QString &title, const std::vector<State> &states, bool onToolbar = false,
                const QColor &backdrop = QColor())
    {
        // Each row puts its title at m_y, its captions 22 points lower and its widgets 20 points
        // below the captions, followed by 22 points of space.
        QPainter p(&m_image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        const QFont titleFont = quiven::designFont(QStringLiteral("HelveticaNeue-Medium"), 13);
        const QFont captionFont = hollin::systemFontOfSize(10);
        quiven::drawTextAt(p, QPointF(kMargin, m_y), title, titleFont, m_text);
        const double top = m_y + 22;
        double x = kMargin;
        double rowHeight = 0;
        // The row is as tall as its tallest widget, so the band below covers every widget in it.
        for (const State &s : states)
            rowHeight = std::max(rowHeight, double(s.widget->height()));
        // The band starts 14 points below the captions and is 12 points taller than the row.
        // Widgets drawn at top + 20 therefore have 6 points of band above and below them.
        if (onToolbar && m_toolbar.isValid())
            p.fillRect(QRectF(0, top + 14, kSheetWidth, rowHeight + 12), m_toolbar);
        // A given backdrop is painted after the toolbar band, so it wins when both are asked for.
        if (backdrop.isValid())
            p.fillRect(QRectF(0, top + 14, kSheetWidth, rowHeight + 12), backdrop);
        for (const State &s : states) {
            quiven::drawTextAt(p, QPointF(x, top), s.caption, captionFont,
                               quiven::themeColor("WINDOW_SUBTEXT_TEXTCOLOR"));
            p.save();
            p.translate(x, top + 20);
            // render() paints the widget in its current state (down, checked, hover, enabled) at
            // the translated origin, together with its children.
            s.widget->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
            p.restore();
            // Widgets sit side by side, 18 points apart.
            x += s.widget->width() + 18;
        }
        // For example, a row of 30-point widgets starting at m_y = 52 moves the cursor to 52 + 22
        // + 20 + 30 + 22 = 146.
        m_y = top + 20 + rowHeight + 22;
    }

    [[nodiscard]] QImage finished() const
    {
        // Crops to the drawn height plus a bottom margin, converted to pixels: an m_y of 1000
        // gives (1000 + 16) * 2 = 2032 pixel rows.
        return m_image.copy(0, 0, m_image.width(), int((m_y + kMargin) * kScale));
    }

private:
    bool m_dark;
    QImage m_image;
    QColor m_background;
    QColor m_toolbar;
    QColor m_text;
    double m_y = 0;
};

QImage renderSheet(bool dark)
{
    // The dark provider is set and the theme dictionary reloaded before any theme colour is read.
    // That way both the sheet and every widget made below use this theme.
    TBThemeFile::setAppearanceIsDarkProvider([dark] { return dark; });
    TBThemeFile::reload_currentThemeDict();
    Sheet sheet(dark);
    // Widgets live in a host so that styles, palettes and layouts apply as in a window.
    QWidget host;
    host.resize(1200, 1200);
    QPalette palette = host.palette();
    palette.setColor(QPalette::Window, quiven::themeColor("WINDOW_BACKGROUNDCOLOR"));
    palette.setColor(QPalette::Base, quiven::themeColor("WINDOW_PITCH_WHITE_BGCOLOR"));
    palette.setColor(QPalette::Text, quiven::themeColor("WINDOW_TEXTCOLOR"));
    palette.setColor(QPalette::WindowText, quiven::themeColor("WINDOW_TEXTCOLOR"));
    host.setPalette(palette);
    // The host is shown before any widget is added, which is why make() shows each child itself.
    host.show();

    // Parents each widget to the host, which deletes it when renderSheet returns. It returns the
    // pointer with its own type so the caller can keep setting it up.
    auto make = [&host](auto *widget, QSize size) {
        widget->setParent(&host);
        widget->resize(size);
        widget->show();
        return widget;
    };

    // Hover button: the base button's drawing, with the hover state the style shows.
    {
        auto hover = [&](const char *caption, bool inside, bool down, bool enabled) {
            auto *b = make(new HVHoverButton, QSize(110, 30));
            b->setText(QStringLiteral("Hover me"));
            // Both the attribute and the entered/exited call set the hover state, since no pointer
            // ever moves over these widgets.
            b->setAttribute(Qt::WA_UnderMouse, inside);
            inside ? b->mouseEntered() : b->mouseExited();
            // setDown gives the pressed look without a click.
            b->setDown(down);
            b->setEnabled(enabled);
            return Sheet::State { QString::fromLatin1(caption), b };
        };
        sheet.addRow(QStringLiteral("HVHoverButton"),
                     { hover("normal", false, false, true), hover("hover", true, false, true),
                       hover("pressed", true, true, true),
                       hover("disabled", false, false, false) });
    }
    {
        auto back = [&](const char *caption, bool inside, bool down) {
            auto *b = make(new LCMenubarBackButton, QSize(170, 30));
            inside ? b->mouseEntered() : b->mouseExited();
            b->setDown(down);
            return Sheet::State { QString::fromLatin1(caption), b };
        };
        sheet.addRow(QStringLiteral("LCMenubarBackButton (the menubar is black in both themes)"),
                     { back("normal (veiled)", false, false), back("hover", true, false),
                       back("pressed", true, true) });
    }
    {
        auto back = [&](const char *caption, bool down) {
            auto *b = make(new LCBackButton, QSize(120, 52));
            b->setDown(down);
            return Sheet::State { QString::fromLatin1(caption), b };
        };
        // The third argument puts the row on the toolbar's colour.
        sheet.addRow(QStringLiteral("LCBackButton"),
                     { back("normal", false), back("pressed", true) }, true);
    }
    {
        auto tool = [&](const char *caption, bool down) {
            auto *b = make(new LCToolbarButton, QSize(70, 40));
            b->setText(QStringLiteral("Shuffle Table"));
            // The toolbar's images are drawn in the icon colour, as the shuffle icon is.
            b->setImage(quiven::tintedOrPlain(quiven::bundleImageNamed(QStringLiteral("records21")),
                                              quiven::themeColor("TOOLBARITEM_ICON_COLOR")));
            b->setYOffset(2);
            b->setDown(down);
            return Sheet::State { QString::fromLatin1(caption), b };
        };
        sheet.addRow(QStringLiteral("LCToolbarButton"),
                     { tool("normal", false), tool("pressed", true) }, true);
    }
    {
        auto pill = [&](const char *caption, bool on, bool down) {
            auto *b = make(new LCPictureTextButton, QSize(54, 27));
            b->setText(QStringLiteral("Lyrics"));
            b->setChecked(on);
            b->setDown(down);
            return Sheet::State { QString::fromLatin1(caption), b };
        };
        sheet.addRow(QStringLiteral("LCPictureTextButton"),
                     { pill("off", false, false), pill("on", true, false),
                       pill("off, pressed", false, true) },
                     true);
    }
    {
        auto play = [&](const char *caption, bool down) {
            auto *b = make(new LCButton, QSize(40, 40));
            b->setImage(playImage(false));
            b->setAlternateImage(playImage(true));
            b->setDown(down);
            return Sheet::State { QString::fromLatin1(caption), b };
        };
        // Over a stand-in for album art, where the play button sits.
        sheet.addRow(QStringLiteral("LCButton (over a cover)"),
                     { play("normal", false), play("pressed", true) }, false, QColor(96, 84, 120));
    }
    {
        const QString labels[] = { QStringLiteral("Albums"), QStringLiteral("Artists"),
                                   QStringLiteral("Tracks"), QStringLiteral("Collections") };
        const QString images[] = { QStringLiteral("records21"), QStringLiteral("artists21"),
                                   QStringLiteral("tracks21"), QStringLiteral("collections21") };
        auto tabs = [&](bool iconMode, int selected) {
            auto *c = make(new HVSegmentedControl, QSize(10, iconMode ? 52 : 30));
            c->setIconMode(iconMode);
            c->setSegmentCount(4);
            for (int i = 0; i < 4; ++i) {
                c->setLabel(labels[i], i);
                c->setImage(quiven::bundleImageNamed(images[i]), i);
            }
            c->setSelectedSegment(selected);
            c->sizeToFit();
            if (iconMode) {
                // Sized as the main toolbar sizes its view-mode tabs after fitting.
                const double factors[] = { 0.95, 0.95, 0.86, 1.4 };
                double total = 0;
                for (int i = 0; i < 4; ++i) {
                    // Each segment's fitted width is multiplied by its factor and passed through
                    // platform::R. total then sums the widths as set, and the control is resized
                    // to 1.05 times that sum.
                    c->setWidth(platform::R(c->widthForSegment(i) * factors[i]), i);
                    total += c->widthForSegment(i);
                }
                c->resize(int(platform::R(total * 1.05)), c->height());
            }
            return Sheet::State { QStringLiteral("selected: ") + labels[selected], c };
        };
        sheet.addRow(QStringLiteral("HVSegmentedControl, icon mode"),
                     { tabs(true, 0), tabs(true, 1), tabs(true, 3) }, true);
        sheet.addRow(QStringLiteral("HVSegmentedControl, text mode"),
                     { tabs(false, 0), tabs(false, 2) }, true);
    }
    {
        auto slider = [&](const char *caption, int value, bool enabled) {
            auto *s = make(new LCMonochromeSlider, QSize(140, 22));
            // The range 0 to 100 makes each caption the value shown. The disabled slider sits at
            // 60.
            s->setRange(0, 100);
            s->setValue(value);
            s->setEnabled(enabled);
            return Sheet::State { QString::fromLatin1(caption), s };
        };
        sheet.addRow(QStringLiteral("LCMonochromeSlider"),
                     { slider("0", 0, true), slider("35", 35, true), slider("100", 100, true),
                       slider("disabled", 60, false) },
                     true);
    }

    // The list table with its dark header, centred cells, own selection and stripes that run
    // on under the last row.
    auto *model = new QStandardItemModel(3, 3, &host);
    model->setHorizontalHeaderLabels(
        { QStringLiteral("Track"), QStringLiteral("Artist"), QStringLiteral("Album") });
    // The third row's title is wider than the 200-point first column set below, to show how a cell
    // handles text that does not fit.
    const char *rows[3][3] = { { "Blue in Green", "Miles Davis", "Kind of Blue" },
                               { "So What", "Miles Davis", "Kind of Blue" },
                               { "A very long title that has to wrap onto a second line",
                                 "Bill Evans Trio", "Sunday at the Village Vanguard" } };
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            model->setItem(r, c, new QStandardItem(QString::fromUtf8(rows[r][c])));
    // The header goes in before the table is shown: a child added to a shown widget stays
    // hidden until shown itself.
    auto *table = new HVInterfaceTableView;
    table->setHorizontalHeader(new LCDarkTableHeaderView(table));
    table->setModel(model);
    // make() parents and shows the table only after the header and model are in place.
    make(table, QSize(480, 230));
    table->setItemDelegate(new HVVerticallyCenteredTextFieldCell(table));
    // Rows are 36 points high, the same as the text-cell canvases further down.
    table->verticalHeader()->setDefaultSectionSize(36);
    table->setAlternatingRowColors(true);
    table->setBackgroundColor(quiven::themeColor("WINDOW_PITCH_WHITE_BGCOLOR"));
    table->setAlternatingBackgroundColor(quiven::themeColor("WINDOWVIEW_ALTERNATEITEM_COLOR"));
    table->setFrameShape(QFrame::NoFrame);
    table->setColumnWidth(0, 200);
    table->setColumnWidth(1, 130);
    table->horizontalHeader()->setStretchLastSection(true);
    // Row 1 is the second row, "So What", so the sheet shows the selection colour.
    table->selectRow(1);
    sheet.addRow(QStringLiteral("HVInterfaceTableView with LCDarkTableHeaderCell and "
                                "HVVerticallyCenteredTextFieldCell (row 1 selected)"),
                 { { QStringLiteral("3 rows; the stripes continue below"), table } });

    // Text cells drawn straight into small canvases.
    class CellCanvas final : public QWidget {
    public:
        // This must be set before the widget first paints, because paintEvent calls it directly.
        std::function<void(QPainter &)> draw;

    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::TextAntialiasing);
            draw(p);
        }
    };
    // Each canvas is a host child like the other widgets, so addRow's render() triggers its
    // paintEvent and with it the draw function.
    auto canvas = [&](QSize size, std::function<void(QPainter &)> draw) {
        auto *c = make(new CellCanvas, size);
        c->draw = std::move(draw);
        return c;
    };
    // Insetting by half a point keeps the whole 1-point line inside the canvas, so half of it is
    // not clipped at the edge.
    auto frameOutline = [](QPainter &p, const QRectF &r) {
        p.setPen(QPen(quiven::themeColor("AQUATOOLBAR_BORDERCOLOR"), 1));
        p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
    };
    quiven::CellContent content;
    content.font = quiven::designFont(QStringLiteral("HelveticaNeue"), 14);
    content.textColor = quiven::themeColor("WINDOW_TEXTCOLOR");
    content.text = QStringLiteral("Vertically centred text that is cut at its tail");
    PFVerticallyCenteredTextFieldCell pfCell;
    // Captures content by value and pfCell and frameOutline by reference. pfCell lives until
    // renderSheet returns, which is after addRow has rendered this canvas.
    auto *pf = canvas(QSize(200, 36), [&, content](QPainter &p) {
        frameOutline(p, QRectF(0, 0, 200, 36));
        pfCell.drawInteriorWithFrame(&p, QRectF(0, 0, 200, 36), content);
    });
    auto hvContent = content;
    hvContent.text = QStringLiteral("Centred");
    // The HV cell is drawn through a static call, so only the content and the outline helper are
    // captured.
    auto *hv = canvas(QSize(120, 36), [hvContent, frameOutline](QPainter &p) {
        frameOutline(p, QRectF(0, 0, 120, 36));
        HVVerticallyCenteredTextFieldCell::drawInteriorWithFrame(&p, QRectF(0, 0, 120, 36),
                                                                 hvContent);
    });
    auto hvSelected = hvContent;
    hvSelected.highlighted = true;
    auto *hvSel = canvas(QSize(120, 36), [hvSelected](QPainter &p) {
        // The application palette's highlight colour is painted under the highlighted content, as
        // behind a selected row.
        p.fillRect(QRectF(0, 0, 120, 36), QApplication::palette().color(QPalette::Highlight));
        HVVerticallyCenteredTextFieldCell::drawInteriorWithFrame(&p, QRectF(0, 0, 120, 36),
                                                                 hvSelected);
    });
    sheet.addRow(
        QStringLiteral("PFVerticallyCenteredTextFieldCell, HVVerticallyCenteredTextFieldCell"),
        { { QStringLiteral("PF (7 points down)"), pf },
          { QStringLiteral("HV"), hv },
          { QStringLiteral("HV highlighted"), hvSel } });

    LCShadowTextFieldCell shadowCell;
    // Only shadowCell gets a shadow; plainCell keeps its default. The two draw the same content to
    // make the with/without pair.
    shadowCell.setShadow(LCTextShadow { QColor(0, 0, 0, 200), QPointF(0, 1), 4 });
    auto shadowContent = content;
    shadowContent.text = QStringLiteral("Kind of Blue");
    shadowContent.textColor = Qt::white;
    shadowContent.font = quiven::designFont(QStringLiteral("HelveticaNeue-Bold"), 16);
    auto *shadow = canvas(QSize(200, 44), [&shadowCell, shadowContent](QPainter &p) {
        // Both cells use the same diagonal blue-to-yellow gradient, so the shadow's effect shows
        // by comparison.
        QLinearGradient art(0, 0, 200, 44);
        art.setColorAt(0, QColor(70, 140, 220));
        art.setColorAt(1, QColor(240, 220, 120));
        p.fillRect(QRectF(0, 0, 200, 44), art);
        shadowCell.drawInteriorWithFrame(&p, QRectF(0, 0, 200, 44), shadowContent);
    });
    LCShadowTextFieldCell plainCell;
    auto *plain = canvas(QSize(200, 44), [&plainCell, shadowContent](QPainter &p) {
        QLinearGradient art(0, 0, 200, 44);
        art.setColorAt(0, QColor(70, 140, 220));
        art.setColorAt(1, QColor(240, 220, 120));
        p.fillRect(QRectF(0, 0, 200, 44), art);
        plainCell.drawInteriorWithFrame(&p, QRectF(0, 0, 200, 44), shadowContent);
    });
    auto *placard = make(new LCPlacardView, QSize(120, 30));
    sheet.addRow(QStringLiteral("LCShadowTextFieldCell, LCPlacardView"),
                 { { QStringLiteral("with shadow"), shadow },
                   { QStringLiteral("without"), plain },
                   { QStringLiteral("placard"), placard } });
    // The cropped copy is returned before host goes out of scope and deletes every widget made
    // here.
    return sheet.finished();
}

} // namespace

int main(int argc, char **argv)
{
    // A gallery never needs a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform has to be chosen before QApplication exists, which is why the environment is
    // set first. A QT_QPA_PLATFORM the user already set is left alone.
    QApplication app(argc, argv);
    // The count is checked after QApplication, which removes its own options from argc and argv.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    quiven::installSliderScrollWheel(&app);
    QDir dir(QString::fromLocal8Bit(argv[1]));
    // mkpath(".") creates the folder and any missing parents, and succeeds if the folder already
    // exists.
    if (!dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    // Composed and saved pixel for pixel.
    QImage white = renderSheet(false);
    QImage black = renderSheet(true);
    // A ratio of 1 makes drawImage work in pixels, so the black sheet is placed right after the
    // white one's 1800 pixels.
    white.setDevicePixelRatio(1);
    black.setDevicePixelRatio(1);
    // Clears the provider after both sheets, since renderSheet left it set for the last theme.
    TBThemeFile::setAppearanceIsDarkProvider(nullptr);

    // The composite is as tall as the taller sheet; gray shows below the shorter one.
    QImage both(white.width() + black.width(), std::max(white.height(), black.height()),
                QImage::Format_ARGB32_Premultiplied);
    both.fill(Qt::gray);
    {
        QPainter p(&both);
        p.drawImage(0, 0, white);
        p.drawImage(white.width(), 0, black);
    }
    // A failed save is reported and the loop goes on to the other files. The exit code is 1 if any
    // file failed.
    bool ok = true;
    for (const auto &[name, image] : { std::pair { QStringLiteral("gallery-white.png"), white },
                                       std::pair { QStringLiteral("gallery-black.png"), black },
                                       std::pair { QStringLiteral("gallery-both.png"), both } }) {
        const QString path = dir.filePath(name);
        if (!image.save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            ok = false;
        } else {
            std::printf("%s\n", qPrintable(path));
        }
    }
    return ok ? 0 : 1;
}
