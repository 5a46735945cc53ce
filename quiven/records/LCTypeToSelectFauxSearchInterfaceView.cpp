#include "LCTypeToSelectFauxSearchInterfaceView.h"

#include "theme/TBThemeFile.h"

#include <hollin/HVFonts.h>
#include <hollin/HVImageExtensions.h>
#include <hollin/HVTextMeasure.h>
#include <platform/Geometry.h>
#include <platform/NotificationCenter.h>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace {

const QString kPlaceholder = QStringLiteral("Type to Search");
constexpr double kGlyphSide = 12.0;

struct Resources {
    QString themeName;
    bool made = false;
    QFont font;
    QColor placeholder;
    QColor typed;
    QImage glyph;
};

// A magnifying glass, white on clear, at twice the point size for sharp edges.
QImage magnifyingGlass()
{
    const double scale = 2.0;
    QImage image(int(kGlyphSide * scale), int(kGlyphSide * scale),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(scale);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(Qt::white, 1.5);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.drawEllipse(QRectF(1, 1, 7.5, 7.5));
    painter.drawLine(QPointF(7.6, 7.6), QPointF(11, 11));
    return image;
}

// Made once per theme. The first implementation kept the colours of whichever theme was on
// when the capsule was first drawn; after a switch between the white and black themes the
// text then sat in the old theme's colour on the new field colour, which can be unreadable.
const Resources &resources()
{
    static Resources r;
    const QString theme = TBThemeFile::loadedThemeName();
    if (!r.made || r.themeName != theme) {
        r.made = true;
        r.themeName = theme;
        r.font = hollin::systemFontOfSize(12);
        r.placeholder = TBThemeFile::colorNamed(QStringLiteral("MAGNIFYINGGLASS_COLOR"));
        if (!r.placeholder.isValid())
            r.placeholder = QColor(Qt::gray);
        r.typed = TBThemeFile::colorNamed(QStringLiteral("SEARCHFIELD_TEXTCOLOR"));
        if (!r.typed.isValid())
            r.typed = QColor(Qt::black);
        r.glyph = imageTintedWithColor(magnifyingGlass(), r.placeholder);
    }
    return r;
}

} // namespace

LCTypeToSelectFauxSearchInterfaceView::LCTypeToSelectFauxSearchInterfaceView(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground, true);
    m_themeObserver = platform::NotificationCenter::defaultCenter().addObserver(
        QVThemeChanged_NotificationNameK, nullptr, this,
        [this](const platform::Notification &) { QWidget::update(); });
}

LCTypeToSelectFauxSearchInterfaceView::~LCTypeToSelectFauxSearchInterfaceView()
{
    platform::NotificationCenter::defaultCenter().removeObserver(m_themeObserver);
}

QString LCTypeToSelectFauxSearchInterfaceView::capitalizedString(const QString &text)
{
    QString out;
    out.reserve(text.size());
    bool wordStart = true;
    for (const QChar c : text) {
        if (c.isSpace()) {
            out += c;
            wordStart = true;
        } else {
            out += wordStart ? c.toUpper() : c.toLower();
            wordStart = false;
        }
    }
    return out;
}

QString LCTypeToSelectFauxSearchInterfaceView::displayedText(const QString &keyboardBuffer)
{
    return keyboardBuffer.isEmpty() ? kPlaceholder : capitalizedString(keyboardBuffer);
}

LCTypeToSelectFauxSearchInterfaceView::Placement
LCTypeToSelectFauxSearchInterfaceView::placementInBounds(const QSizeF &bounds,
                                                         const QSizeF &textSize,
                                                         const QSizeF &glyphSize)
{
    const double midX = bounds.width() / 2;
    const double midY = bounds.height() / 2;
    const double tw = textSize.width();
    const double th = textSize.height();
    const double iw = glyphSize.width();
    const double ih = glyphSize.height();
    const double gap = 0.05 * iw;
    // Worked in upward coordinates, where the -1 sets both a point lower.
    const double textX = platform::R(midX - (tw - iw - gap) / 2);
    const double textY = platform::R(midY - th / 2) - 1;
    const double glyphX = textX - gap - iw;
    const double glyphY = platform::R(midY - ih / 2) - 1;
    return { platform::flipRectY(QRectF(glyphX, glyphY, iw, ih), bounds.height()),
             platform::flipRectY(QRectF(textX, textY, tw, th), bounds.height()) };
}

LCTypeToSelectFauxSearchInterfaceView::FittedText
LCTypeToSelectFauxSearchInterfaceView::fittedText(const QString &text, bool placeholder,
                                                  const QFont &font, const QSizeF &bounds,
                                                  const QSizeF &glyphSize)
{
    // The toolbar gives the capsule the width of the volume slider, which was made for a
    // narrower system font than the desktop's usual ones: without this, "Type to Search"
    // ran out of the capsule and under the glyph.
    // A quarter of the height clear of each end keeps the text inside the rounded ends.
    const double room = bounds.width() - bounds.height() / 2 - glyphSize.width() * 1.05;
    const QSizeF unbounded(hollin::kUnboundedExtent, hollin::kUnboundedExtent);
    FittedText fitted { text, font, hollin::sizeOfText(text, font, unbounded) };
    // From the 12-point design size down to 9 points, half a point at a time (as fractions
    // of the font's size, which Qt keeps in its own points).
    const double size = font.pointSizeF();
    for (double design = 11.5; fitted.size.width() > room && design >= 9.0 && size > 0;
         design -= 0.5) {
        fitted.font.setPointSizeF(size * design / 12.0);
        fitted.size = hollin::sizeOfText(text, fitted.font, unbounded);
    }
    if (fitted.size.width() > room && room > 0) {
        const QFontMetricsF metrics(fitted.font);
        fitted.text = metrics.elidedText(text, placeholder ? Qt::ElideRight : Qt::ElideLeft, room);
        fitted.size = hollin::sizeOfText(fitted.text, fitted.font, unbounded);
    }
    return fitted;
}

QFont LCTypeToSelectFauxSearchInterfaceView::textFont()
{
    return resources().font;
}

QColor LCTypeToSelectFauxSearchInterfaceView::placeholderColor()
{
    return resources().placeholder;
}

QColor LCTypeToSelectFauxSearchInterfaceView::typedTextColor()
{
    return resources().typed;
}

QImage LCTypeToSelectFauxSearchInterfaceView::glyph()
{
    return resources().glyph;
}

void LCTypeToSelectFauxSearchInterfaceView::paintEvent(QPaintEvent *)
{
    const Resources &r = resources();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const QRectF field = QRectF(rect()).adjusted(1, 1, -1, -1);
    QColor fill = TBThemeFile::colorNamed(QStringLiteral("SEARCHFIELD_COLOR"));
    if (!fill.isValid())
        fill = QColor(Qt::white);
    QPainterPath capsule;
    capsule.addRoundedRect(field, field.height() / 2, field.height() / 2);
    painter.fillPath(capsule, fill);

    const bool placeholder = m_keyboardBuffer.isEmpty();
    const QColor color = placeholder ? r.placeholder : r.typed;
    const QSizeF glyphSize = r.glyph.deviceIndependentSize();
    const FittedText text
        = fittedText(displayedText(m_keyboardBuffer), placeholder, r.font, size(), glyphSize);
    const Placement place = placementInBounds(size(), text.size, glyphSize);

    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(place.glyph, r.glyph);
    painter.setFont(text.font);
    painter.setPen(color);
    painter.drawText(place.text, int(Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine),
                     text.text);
}
