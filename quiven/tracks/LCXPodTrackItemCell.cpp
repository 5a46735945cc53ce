/*
 * Draws the large rows of the tracks list: paint takes each row's item from the model, the view
 * controller names the album whose cover the row shows, and the cover, filtered title, artist and
 * filtered album title are laid out by the large-row geometry. Text attributes and scaled covers
 * live in one function-local state shared by every cell. Attributes are made at first use and
 * rebuilt on each theme notification, which also empties the cover cache. A cached cover is reused
 * only while its album's image version and the wanted pixel size both match.
 */
#include "LCXPodTrackItemCell.h"

#include "LCTracksListModel.h"
#include "LCTracksViewController.h"
#include "TracksGeometry.h"
#include "app/TrackTitleFilter.h"
#include "theme/TBThemeFile.h"
#include "views/CellText.h"

#include "cadra/LCiTunesAlbum.h"

#include <platform/NotificationCenter.h>
#include <varnel/HVFont.h>

#include <QCache>
#include <QPainter>
#include <QUuid>

#include <optional>

namespace {

// A scaled cover and the album image version it was made from, so a changed album image misses the
// cache.
struct CachedCover {
    QImage image;
    std::uint64_t version = 0;
};

// About two screens of rows on a large display: what scrolling back and forth finds again.
// A cover costs side x side x 4 bytes, under 30 KB at one pixel a point.
constexpr int kCoverCacheEntries = 200;

// Shared by every cell; observing makes sure the theme observer is added only once.
struct ClassState {
    std::optional<LCXPodTrackItemCell::Attributes> attributes;
    QCache<QUuid, CachedCover> covers { kCoverCacheEntries };
    bool observing = false;
};

ClassState &classState()
{
    static ClassState state;
    return state;
}

LCXPodTrackItemCell::Attributes makeAttributes()
{
    // Falls back to a default QFont when the named font cannot be made.
    const QFont font = HVFont::makeFont(QStringLiteral("HelveticaNeue"), 14).value_or(QFont());
    LCXPodTrackItemCell::Attributes a;
    a.title = { font, TBThemeFile::colorNamed(QStringLiteral("WINDOW_TEXTCOLOR")) };
    a.subtitle = { font, TBThemeFile::colorNamed(QStringLiteral("WINDOW_SUBTEXT_TEXTCOLOR")) };
    a.titleHighlighted = { font, QColor(Qt::white) };
    a.subtitleHighlighted = { font, QColor::fromRgbF(0.88f, 0.88f, 0.88f, 1.0f) };
    return a;
}

} // namespace

LCXPodTrackItemCell::LCXPodTrackItemCell(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

const LCXPodTrackItemCell::Attributes &LCXPodTrackItemCell::attributes()
{
    ClassState &state = classState();
    // Registers the theme observer on the first call only.
    if (!state.observing) {
        state.observing = true;
        platform::NotificationCenter::defaultCenter().addObserver(
            QVThemeChanged_NotificationNameK, nullptr,
            [](const platform::Notification &) { rebuildAttributes(); });
    }
    if (!state.attributes)
        state.attributes = makeAttributes();
    return *state.attributes;
}

void LCXPodTrackItemCell::rebuildAttributes()
{
    ClassState &state = classState();
    state.attributes = makeAttributes();
    // Covers are dropped along with the attributes, so each is scaled again at its next draw.
    state.covers.clear();
}

QImage LCXPodTrackItemCell::cachedCover(const LCiTunesAlbum &album, const QImage &source,
                                        int pixels)
{
    // A null source or non-positive size gives a null image, and the row draws without a cover.
    if (source.isNull() || pixels <= 0)
        return {};
    ClassState &state = classState();
    const std::uint64_t version = album.imageVersion();
    // A hit needs the same version and width: a cover cached at 84 pixels and then asked for at
    // 168 on a 2.0 ratio screen misses, and is scaled again and replaced under the same UUID.
    if (const CachedCover *hit = state.covers.object(album.UUID());
        hit && hit->version == version && hit->image.width() == pixels)
        return hit->image;
    // The cache owns the entry once inserted and may delete it, so the image is copied out before
    // the insert.
    auto *entry = new CachedCover;
    // A non-square source is stretched to the square.
    entry->image = source.scaled(pixels, pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    entry->version = version;
    QImage image = entry->image;
    state.covers.insert(album.UUID(), entry);
    return image;
}

int LCXPodTrackItemCell::cachedCoverCount()
{
    return int(classState().covers.count());
}

void LCXPodTrackItemCell::drawInteriorWithFrame(QPainter *painter, const QRectF &frame)
{
    if (!m_track)
        return;
    const auto layout = quiven::tracks::largeRowLayout(frame);
    // The m_tvc pointer reads null once the controller is gone; without it, no cover is looked up.
    if (m_trackAlbumImage.isNull() && m_tvc) {
        if (const auto album = m_tvc->coverAlbumForItem(m_track)) {
            const auto data = album->dataImage();
            const QImage image = data ? data->image() : QImage();
            // Pixels are the frame height times the device pixel ratio, rounded: an 84-point row
            // at ratio 2.0 asks for 168.
            const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
            m_trackAlbumImage = cachedCover(*album, image, int(std::lround(frame.height() * dpr)));
        }
    }
    if (!m_trackAlbumImage.isNull()) {
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(layout.cover, m_trackAlbumImage);
        painter->restore();
    }
    const Attributes &a = attributes();
    const TextAttributes &title = m_highlighted ? a.titleHighlighted : a.title;
    const TextAttributes &subtitle = m_highlighted ? a.subtitleHighlighted : a.subtitle;
    quiven::drawSingleLineText(painter, layout.title,
                               trackTitleFilteredForRemasteredEtc(m_track->title()), title.font,
                               title.color, Qt::AlignLeft);
    quiven::drawSingleLineText(painter, layout.artist, m_track->artistName(), subtitle.font,
                               subtitle.color, Qt::AlignLeft);
    quiven::drawSingleLineText(painter, layout.album,
                               trackTitleFilteredForRemasteredEtc(m_track->albumTitle()),
                               subtitle.font, subtitle.color, Qt::AlignLeft);
}

void LCXPodTrackItemCell::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    // An index from any other model draws nothing.
    const auto *model = qobject_cast<const LCTracksListModel *>(index.model());
    if (!model)
        return;
    // One cell draws every row: it takes each row's item as the row is drawn, with no cover
    // yet, exactly as a reused cell would.
    auto *self = const_cast<LCXPodTrackItemCell *>(this);
    self->m_track = model->sharedItemAt(index.row());
    self->m_trackAlbumImage = QImage();
    self->m_highlighted = option.state.testFlag(QStyle::State_Selected);
    painter->save();
    painter->setClipRect(option.rect);
    self->drawInteriorWithFrame(painter, QRectF(option.rect));
    painter->restore();
    // Dropped so the cell holds no item between paints.
    self->m_track.reset();
}

QSize LCXPodTrackItemCell::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // Height is always kRowHeight; width follows the given rect.
    return QSize(option.rect.width(), kRowHeight);
}
