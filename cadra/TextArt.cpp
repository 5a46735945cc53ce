/*
 * Implements the locked attribute set, the two process-wide attribute sets for albums without a
 * cover, and the drawing of text-art covers. Each LCTextAttributes accessor takes the object's
 * mutex for one field, while drawing works from a Values snapshot, so a setter on another thread
 * cannot change the attributes halfway through a drawing. An album's createTextArtImage finds a
 * size from its artist's library or the shared library, draws its title with a snapshot of the
 * records-view set, and stores the image unless text art is already its image.
 */
#include "TextArt.h"

#include "cadra/LCiTunesAlbum.h"
#include "cadra/LCiTunesArtist.h"
#include "cadra/LCiTunesPlaylist.h"

#include "platform/FontMap.h"
#include "platform/Geometry.h"

#include <QGuiApplication>
#include <QPainter>
#include <QtDebug>

#include <cmath>

// A copy taken under the lock; mutableCopy and album drawing use it so that they see every field
// from one moment.
LCTextAttributes::Values LCTextAttributes::values() const
{
    std::lock_guard lock(m_mutex);
    return m_values;
}

std::optional<QFont> LCTextAttributes::font() const
{
    std::lock_guard lock(m_mutex);
    return m_values.font;
}

void LCTextAttributes::setFont(const QFont &font)
{
    std::lock_guard lock(m_mutex);
    m_values.font = font;
}

QColor LCTextAttributes::foregroundColor() const
{
    std::lock_guard lock(m_mutex);
    return m_values.foregroundColor;
}

void LCTextAttributes::setForegroundColor(const QColor &color)
{
    std::lock_guard lock(m_mutex);
    m_values.foregroundColor = color;
}

std::optional<LCLineBreakMode> LCTextAttributes::paragraphLineBreakMode() const
{
    std::lock_guard lock(m_mutex);
    return m_values.paragraphLineBreakMode;
}

void LCTextAttributes::setParagraphLineBreakMode(LCLineBreakMode mode)
{
    std::lock_guard lock(m_mutex);
    m_values.paragraphLineBreakMode = mode;
}

void LCTextAttributes::removeParagraphStyle()
{
    std::lock_guard lock(m_mutex);
    m_values.paragraphLineBreakMode.reset();
}

// The source's lock is held only while values() copies; the new object has its own mutex and
// shares no state with the source.
std::unique_ptr<LCTextAttributes> LCTextAttributes::mutableCopy() const
{
    return std::make_unique<LCTextAttributes>(values());
}

namespace {

struct NoImageAttributes {
    std::unique_ptr<LCTextAttributes> plain;
    std::unique_ptr<LCTextAttributes> recordsView;
};

// Runs once. Wrapping is set only when the shared library already exists and its createTextArt is
// true at that moment; otherwise the paragraph style stays absent, which wrapsWords() still counts
// as word wrapping.
NoImageAttributes makeNoImageAttributes()
{
    LCTextAttributes::Values values;
    values.foregroundColor = QColor::fromRgbF(0.09f, 0.09f, 0.09f, 1.0f);
    const auto library = LCiTunesPlaylist::sharediTunesIfMade();
    if (library && library->createTextArt())
        values.paragraphLineBreakMode = LCLineBreakMode::WordWrapping;
    NoImageAttributes made;
    made.plain = std::make_unique<LCTextAttributes>(values);
    // The copy is made before the font is set, so the plain set keeps no font and only the
    // records-view set carries the 24-point face.
    made.recordsView = made.plain->mutableCopy();
    made.recordsView->setFont(
        cadra::fontForDesignName(QStringLiteral("HelveticaNeue-UltraLight"), 24));
    return made;
}

NoImageAttributes &noImageAttributes()
{
    // A function-local static: made on the first call from either accessor, initialised once even
    // when threads race, and both references stay valid for the rest of the process.
    static NoImageAttributes attributes = makeNoImageAttributes();
    return attributes;
}

} // namespace

LCTextAttributes &LCAlbumNoImageTextAttributes()
{
    return *noImageAttributes().plain;
}

LCTextAttributes &LCAlbumNoImageTextAttributesForRecordsView()
{
    return *noImageAttributes().recordsView;
}

namespace cadra {

// 0.38³ is 0.054872, so a width of 200 gives about 10.97 before platform::R is applied.
double textArtInset(double width)
{
    return platform::R(width * 0.38 * 0.38 * 0.38);
}

QFont fontForDesignName(const QString &designName, double points)
{
    const platform::FontFace face = platform::mapFontName(designName);
    QFont font;
    if (face.valid && !face.systemFont && !face.family.isEmpty())
        font.setFamily(face.family);
    if (face.valid)
        font.setWeight(QFont::Weight(face.weight));
    font.setPixelSize(std::max(1, int(std::lround(points))));
    return font;
}

QImage drawTextArt(const QString &title, const QSizeF &size,
                   const LCTextAttributes::Values &attributes)
{
    // Both sides pass through platform::R before the integer conversion; a side at or below zero
    // returns a null image.
    const int w = int(platform::R(size.width()));
    const int h = int(platform::R(size.height()));
    if (w <= 0 || h <= 0)
        return {};
    // Text needs the fonts of a GUI application; a command-line tool has none.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        qWarning("text art: no GUI application to draw text with");
        return {};
    }
    // An opaque black square; with an empty inset rectangle or an empty title it is returned
    // without text, and it is not null.
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    const double inset = textArtInset(size.width());
    // The inset comes from the width alone and applies to all four sides, so a tall image gets the
    // same top margin as side margin.
    const QRectF textRect = QRectF(0, 0, w, h).adjusted(inset, inset, -inset, -inset);
    if (textRect.isEmpty() || title.isEmpty())
        return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (attributes.font)
        painter.setFont(*attributes.font);
    painter.setPen(attributes.foregroundColor.isValid() ? attributes.foregroundColor
                                                        : QColor(Qt::black));
    // The title may not leave its inset square, however long it is.
    painter.setClipRect(textRect);
    // An absent paragraph style counts as wrapping; only Clipping gives a single line.
    const int flags = Qt::AlignLeft | Qt::AlignTop
        | (attributes.wrapsWords() ? Qt::TextWordWrap : Qt::TextSingleLine);
    painter.drawText(textRect, flags, title);
    painter.end();
    return image;
}

} // namespace cadra

// The size comes from the owning artist's library first, then the shared library; with neither
// there is a warning and no image.
void LCiTunesAlbum::createTextArtImage()
{
    std::shared_ptr<LCiTunesPlaylist> library;
    if (const auto owner = artist())
        library = owner->library();
    if (!library)
        library = LCiTunesPlaylist::sharediTunesIfMade();
    if (!library) {
        qWarning("text art: no library to size the cover of \"%s\"", qUtf8Printable(title()));
        return;
    }
    createTextArtImage(library->recordImageSize());
}

void LCiTunesAlbum::createTextArtImage(const QSizeF &size)
{
    // An album whose image is already text art is left as it is, so repeated calls do not draw
    // again.
    if (hasTextArtAsAlbumImage())
        return;
    const QImage image
        = cadra::drawTextArt(title(), size, LCAlbumNoImageTextAttributesForRecordsView().values());
    // drawTextArt gives a null image both for a non-positive size and without a GUI application;
    // both end here with the same warning and no image set.
    if (image.isNull()) {
        qWarning("text art: no cover size for \"%s\"", qUtf8Printable(title()));
        return;
    }
    setTextArtImage(image);
}
