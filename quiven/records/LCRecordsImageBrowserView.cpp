/*
 * Shows the albums as a grid of equal cells in rows, painting only the cells under the dirty
 * rectangle. reloadData pulls the items from the data source and builds an album-to-index map,
 * which cover notifications use to repaint just one cell. Painting goes through two size-bounded
 * caches, scaled covers checked against the album's image version and pre-drawn text lines checked
 * against a generation counter that every look or layout change bumps. After each paint, covers
 * for a band around the view are scaled by a background job, and text lines are drawn in short
 * time slices. The selection is a single index changed by clicks and arrow keys and reported to
 * the delegate.
 */
#include "LCRecordsImageBrowserView.h"

#include "art/NowPlayingBadge.h"

#include "art/TextCover.h"

#include "records/LCQuivenScroller.h"
#include "theme/TBThemeFile.h"

#include "cadra/ArtworkNotifications.h"
#include "cadra/LCiTunesAlbum.h"
#include "cadra/LCiTunesArtist.h"

#include <hollin/HVFonts.h>
#include <platform/Geometry.h>
#include <platform/MainThread.h>
#include <platform/NotificationCenter.h>

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Scaled covers kept in kilobytes: some screens of the largest cells, so scrolling back and
// forth never scales a cover twice, without holding a second copy of every cover.
constexpr int kCoverCacheKB = 96 * 1024;
// The drawn text lines of cells, in kilobytes: a few screens' worth.
constexpr int kTextCacheKB = 24 * 1024;

bool sameLook(const LCRecordsImageBrowserTextAttributes &a,
              const LCRecordsImageBrowserTextAttributes &b)
{
    // Only these three fields count: a selected cell whose highlighted look matches the normal one
    // can use the cached text.
    return a.font == b.font && a.foreground == b.foreground && a.background == b.background;
}

QColor greyOfTheme(const QString &name)
{
    const QColor c = TBThemeFile::colorNamed(name);
    if (!c.isValid())
        return {};
    // Only the red channel is kept, as an opaque grey: (0.2, 0.3, 0.4) gives grey 0.2. A colour
    // the theme lacks gives an invalid colour.
    const float w = c.toRgb().redF();
    return QColor::fromRgbF(w, w, w, 1.0f);
}

// The frame's rectangle with y downwards inside a box of the given height.
QRectF flipped(const QRectF &r, double height)
{
    // Example: in a 133-high cell, a title at y 18 with height 15 becomes y 133 − 18 − 15 = 100.
    return QRectF(r.x(), height - r.y() - r.height(), r.width(), r.height());
}

} // namespace

LCRecordsImageBrowserView::LCRecordsImageBrowserView(QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_covers(kCoverCacheKB)
    , m_texts(kTextCacheKB)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content view takes the keys and hands the arrows over (keyDown).
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    // A font that cannot be found falls back to the default QFont.
    const auto font = hollin::fontNamed(QStringLiteral("HelveticaNeue"), 12);
    m_titleAttributes.font = font.value_or(QFont());
    m_highlightedTitleAttributes = m_titleAttributes;
    m_subtitleAttributes = m_titleAttributes;
    // Sets the line heights and the layout from these fonts; the colours come only with
    // awakeFromNib.
    textChanged();
}

LCRecordsImageBrowserView::~LCRecordsImageBrowserView()
{
    auto &center = platform::NotificationCenter::defaultCenter();
    // Null tokens are skipped, so a view that was never awoken removes nothing.
    for (const auto token : m_observers)
        if (token)
            center.removeObserver(token);
}

void LCRecordsImageBrowserView::awakeFromNib()
{
    // Only the first call acts, so the observers are never registered twice.
    if (m_awake)
        return;
    m_awake = true;
    // The scroller is never hidden: its strip is part of the look, and pressing its knob
    // shuffles even when everything fits.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    _setColors();
    auto &center = platform::NotificationCenter::defaultCenter();
    // A theme change reads every colour again and drops the cached covers.
    m_observers[0]
        = center.addObserver(QStringLiteral("QVThemeChanged_NotificationNameK"), nullptr, this,
                             [this](const platform::Notification &) { _setColors(); });
    // Every album's cover news comes through one observer; the album's place in the grid is
    // looked up in the map made at reloadData.
    m_observers[1] = center.addObserver(
        LCNewImageForArtistNotificationName, nullptr, this,
        [this](const platform::Notification &n) {
            // The album comes in the notification's userInfo; a missing entry or one of another
            // type gives a null pointer, and newImageForArtist then repaints the whole viewport.
            newImageForArtist(
                n.userInfo.value(LCNewImageAlbum).value<std::shared_ptr<LCiTunesAlbum>>());
        });
    m_observers[2] = center.addObserver(
        LCAlbumArtworkMissingNotificationName, nullptr, this,
        [this](const platform::Notification &n) {
            // Missing artwork goes the same way: the dropped cover is rebuilt by coverFor, which
            // then draws the text cover.
            newImageForArtist(
                n.userInfo.value(LCNewImageAlbum).value<std::shared_ptr<LCiTunesAlbum>>());
        });
}

void LCRecordsImageBrowserView::_setColors()
{
    const QColor background = TBThemeFile::colorNamed(QStringLiteral("WINDOW_BACKGROUNDCOLOR"));
    QPalette p = palette();
    // The palette's Window colour only backs up m_backgroundColor when that colour is invalid.
    p.setColor(QPalette::Window, greyOfTheme(QStringLiteral("WINDOW_BACKGROUNDCOLOR")));
    setPalette(p);
    LCRecordsImageBrowserTextAttributes attributes;
    attributes.font = hollin::fontNamed(QStringLiteral("HelveticaNeue"), 12).value_or(QFont());
    attributes.foreground = TBThemeFile::colorNamed(QStringLiteral("WINDOW_TEXTCOLOR"));
    attributes.background = background;
    // The three attributes are the same, so sameLook holds and a selected cell also draws from the
    // text cache.
    setCellsTitleAttributes(attributes);
    setCellsHighlightedTitleAttributes(attributes);
    setCellsSubtitleAttributes(attributes);
    setCellsStyleMask(kCellsStyleTitled | kCellsStyleSubtitled);
    setBackgroundColor(background);
    // Text covers take the theme's colours: drawn again with the new ones.
    m_covers.clear();
}

void LCRecordsImageBrowserView::setCellSize(const QSizeF &size)
{
    // Sizes that have not changed and non-positive widths are ignored.
    if (size == m_cellSize || size.width() <= 0)
        return;
    m_cellSize = size;
    updateLayout();
}

void LCRecordsImageBrowserView::setIntercellSpacing(const QSizeF &spacing)
{
    // Negative spacings are clamped to zero.
    const QSizeF s(std::max(0.0, spacing.width()), std::max(0.0, spacing.height()));
    if (s == m_spacing)
        return;
    m_spacing = s;
    updateLayout();
}

void LCRecordsImageBrowserView::setCellsStyleMask(int mask)
{
    if (mask == m_styleMask)
        return;
    m_styleMask = mask;
    textChanged();
}

void LCRecordsImageBrowserView::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    // Text lines without a background of their own are drawn on this one.
    ++m_textGeneration;
    viewport()->update();
}

void LCRecordsImageBrowserView::setCellsTitleAttributes(
    const LCRecordsImageBrowserTextAttributes &attributes)
{
    m_titleAttributes = attributes;
    textChanged();
}

void LCRecordsImageBrowserView::setCellsHighlightedTitleAttributes(
    const LCRecordsImageBrowserTextAttributes &attributes)
{
    m_highlightedTitleAttributes = attributes;
    // The highlighted title is never cached and has no effect on line heights, so a repaint is
    // enough.
    viewport()->update();
}

void LCRecordsImageBrowserView::setCellsSubtitleAttributes(
    const LCRecordsImageBrowserTextAttributes &attributes)
{
    m_subtitleAttributes = attributes;
    textChanged();
}

void LCRecordsImageBrowserView::textChanged()
{
    const bool titled = m_styleMask & kCellsStyleTitled;
    // A subtitle is shown only along with a title.
    const bool subtitled = titled && (m_styleMask & kCellsStyleSubtitled);
    // Heights are rounded up to whole points: a font 14.3 high gives 15. A line that is not shown
    // takes no height, so the cell gets shorter.
    m_titleHeight = titled ? std::ceil(QFontMetricsF(m_titleAttributes.font).height()) : 0;
    m_subtitleHeight = subtitled ? std::ceil(QFontMetricsF(m_subtitleAttributes.font).height()) : 0;
    ++m_textGeneration;
    updateLayout();
}

void LCRecordsImageBrowserView::updateLayout()
{
    const double side = m_cellSize.width();
    const double height = cellHeight();
    // The cell's frames worked out upwards from its bottom-left corner, then turned to run
    // downwards from its top-left, as the painting does.
    const auto adjusted
        = LCRecordsImageBrowserCell::adjustedFrames(LCRecordsImageBrowserCellFrames::defaults(
            QPointF(0, 0), side, m_titleHeight, m_subtitleHeight));
    // With side 100, lines of 15 and a cell height of 133, the image becomes 0–100 and the title
    // 100–115, right under it.
    m_localFrames.frame = flipped(adjusted.frame, height);
    m_localFrames.image = flipped(adjusted.image, height);
    m_localFrames.title = flipped(adjusted.title, height);
    m_localFrames.subtitle = flipped(adjusted.subtitle, height);
    m_localFrames.selection = flipped(adjusted.selection, height);
    // m_textRect spans both lines and is the size of every cached text pixmap.
    m_textRect = m_localFrames.title.united(m_localFrames.subtitle);
    ++m_textGeneration;
    // Scaled covers depend only on the side, so they are dropped just when it changes; the text
    // generation is bumped every time.
    if (side != m_coverSide) {
        m_covers.clear();
        m_coverSide = side;
    }
    // Cells keep their frames at a zero origin, so only the sizes are refreshed here.
    for (auto &[album, cell] : m_cells)
        cell->setDefaultFrames(LCRecordsImageBrowserCellFrames::defaults(
            QPointF(0, 0), side, m_titleHeight, m_subtitleHeight));
    updateScrollBar();
    viewport()->update();
}

double LCRecordsImageBrowserView::cellHeight() const
{
    // Uses the cell size's height as the image side, plus the gap and the line heights.
    return LCRecordsImageBrowserCellFrames::cellHeight(m_cellSize.height(), m_titleHeight,
                                                       m_subtitleHeight);
}

int LCRecordsImageBrowserView::numberOfColumns() const
{
    // Example: a viewport 700 wide, cells 100 wide and spacing 20 give a pitch of 120, 680 usable
    // and floor(5.67) = 5 columns. The result is at least one column even when the viewport is
    // narrower than a cell.
    const double pitch = m_cellSize.width() + m_spacing.width();
    const double usable = viewport()->width() - m_spacing.width();
    return std::max(1, int(std::floor(usable / pitch)));
}

int LCRecordsImageBrowserView::numberOfRows() const
{
    const int cols = numberOfColumns();
    // Rounds the division up: 11 items in 5 columns give 3 rows, and 0 items give 0 rows.
    return (m_count + cols - 1) / cols;
}

double LCRecordsImageBrowserView::documentHeight() const
{
    const int rows = numberOfRows();
    // There is a spacing above each row and one under the last: 3 rows of 133 with spacing 20 give
    // 20 + 3 × 153 = 479.
    return rows == 0 ? 0 : m_spacing.height() + rows * (cellHeight() + m_spacing.height());
}

QRectF LCRecordsImageBrowserView::itemFrameAtIndex(int index) const
{
    if (index < 0 || index >= m_count)
        return {};
    const int cols = numberOfColumns();
    // In document coordinates, y downwards: with 5 columns, index 7 is row 1, column 2, so x = 20
    // + 2 × 120 = 260 and y = 20 + 153 = 173.
    const int row = index / cols, col = index % cols;
    const double x = m_spacing.width() + col * (m_cellSize.width() + m_spacing.width());
    const double y = m_spacing.height() + row * (cellHeight() + m_spacing.height());
    return QRectF(x, y, m_cellSize.width(), cellHeight());
}

int LCRecordsImageBrowserView::indexOfItemAtPoint(const QPointF &point) const
{
    // A tiny rectangle at the point reuses the row search instead of scanning every item; a point
    // in a gap matches no frame and gives −1.
    for (const int index : indexesOfItemsInRect(QRectF(point, QSizeF(0.5, 0.5))))
        if (itemFrameAtIndex(index).contains(point))
            return index;
    return -1;
}

QList<int> LCRecordsImageBrowserView::indexesOfItemsInRect(const QRectF &rect) const
{
    QList<int> indexes;
    if (m_count == 0 || rect.isEmpty())
        return indexes;
    const int cols = numberOfColumns();
    const double pitch = cellHeight() + m_spacing.height();
    // A rectangle that starts inside the top spacing gives floor(−20/153) = −1, which is clamped
    // to row 0.
    const int firstRow = std::max(0, int(std::floor((rect.top() - m_spacing.height()) / pitch)));
    const int lastRow = std::min(numberOfRows() - 1,
                                 int(std::floor((rect.bottom() - m_spacing.height()) / pitch)));
    for (int row = firstRow; row <= lastRow; ++row)
        for (int col = 0; col < cols; ++col) {
            const int index = row * cols + col;
            // The last row may be partly filled.
            if (index >= m_count)
                break;
            if (itemFrameAtIndex(index).intersects(rect))
                indexes.append(index);
        }
    return indexes;
}

QRectF LCRecordsImageBrowserView::visibleRect() const
{
    // The viewport's rectangle in document coordinates.
    return QRectF(0, verticalScrollBar()->value(), viewport()->width(), viewport()->height());
}

void LCRecordsImageBrowserView::scrollPoint(const QPointF &point)
{
    // The scroll bar clamps the value to its range, so a point past either end stops at that end.
    verticalScrollBar()->setValue(int(std::lround(point.y())));
}

void LCRecordsImageBrowserView::scrollToItemAtIndex(int index)
{
    if (index < 0 || index >= m_count)
        return;
    const QRectF frame = itemFrameAtIndex(index);
    // Puts the item's centre in the middle of the view.
    scrollPoint(QPointF(0, frame.center().y() - platform::R(0.5 * visibleRect().height())));
}

void LCRecordsImageBrowserView::scrollItemToVisible(int index)
{
    if (index < 0 || index >= m_count)
        return;
    const QRectF frame = itemFrameAtIndex(index);
    const QRectF visible = visibleRect();
    // Scrolls only when the item is partly hidden, leaving one spacing of margin above it or below
    // it.
    if (frame.top() < visible.top())
        scrollPoint(QPointF(0, frame.top() - m_spacing.height()));
    else if (frame.bottom() > visible.bottom())
        scrollPoint(QPointF(0, frame.bottom() + m_spacing.height() - visible.height()));
}

void LCRecordsImageBrowserView::updateScrollBar()
{
    QScrollBar *bar = verticalScrollBar();
    const int page = viewport()->height();
    // Example: a document 479 high in a viewport 300 high gives a maximum of 179; when the
    // document fits, the range is 0–0.
    bar->setRange(0, std::max(0, int(std::ceil(documentHeight())) - page));
    bar->setPageStep(std::max(1, page));
    // A wheel notch (three steps) moves about one row.
    bar->setSingleStep(std::max(1, int(std::lround((cellHeight() + m_spacing.height()) / 3))));
}

void LCRecordsImageBrowserView::reloadData()
{
    // The caches are not cleared here: their keys are album addresses, and each entry's weak owner
    // is checked so that an entry for a freed album is never used.
    m_items.clear();
    m_indexOfItem.clear();
    m_cells.clear();
    m_count = m_dataSource ? std::max(0, m_dataSource->numberOfItemsInImageBrowser(this)) : 0;
    m_items.reserve(m_count);
    for (int i = 0; i < m_count; ++i) {
        m_items.append(m_dataSource->imageBrowser_itemAtIndex(this, i));
        // emplace keeps an existing entry, so an album listed twice maps to its first index.
        m_indexOfItem.emplace(m_items.last().get(), i);
    }
    // The selection is cleared without telling the delegate.
    m_selection = -1;
    updateScrollBar();
    viewport()->update();
}

void LCRecordsImageBrowserView::reloadCellDataAtIndex(int index)
{
    if (index < 0 || index >= m_count)
        return;
    // Dropping the cover makes coverFor rebuild it from the album's current image; only that
    // cell's area is repainted.
    m_covers.remove(m_items.at(index).get());
    viewport()->update(viewportRectOfItem(index).toAlignedRect());
}

std::shared_ptr<LCiTunesAlbum> LCRecordsImageBrowserView::itemAtIndex(int index) const
{
    return index >= 0 && index < m_count ? m_items.at(index) : nullptr;
}

int LCRecordsImageBrowserView::indexOfItem(const LCiTunesAlbum *album) const
{
    const auto it = m_indexOfItem.find(album);
    return it == m_indexOfItem.end() ? -1 : it->second;
}

void LCRecordsImageBrowserView::newImageForArtist(const std::shared_ptr<LCiTunesAlbum> &album)
{
    // A null album, or one not in the grid, repaints the whole viewport.
    const int index = album ? indexOfItem(album.get()) : -1;
    if (index >= 0)
        reloadCellDataAtIndex(index);
    else
        viewport()->update();
}

QList<int> LCRecordsImageBrowserView::selectionIndexes() const
{
    return m_selection >= 0 ? QList<int> { m_selection } : QList<int> {};
}

void LCRecordsImageBrowserView::selectItemAtIndex(int index)
{
    changeSelection(index, true);
}

void LCRecordsImageBrowserView::changeSelection(int index, bool notify)
{
    // Any index out of range clears the selection; an unchanged index neither notifies nor touches
    // the cells.
    if (index < -1 || index >= m_count)
        index = -1;
    if (index == m_selection)
        return;
    const int previous = m_selection;
    m_selection = index;
    // This creates the cell if it does not exist yet.
    if (auto *cell = previous >= 0 ? cellForItemAtIndex(previous) : nullptr)
        cell->setSelected(false);
    if (auto *cell = index >= 0 ? cellForItemAtIndex(index) : nullptr) {
        cell->setSelected(true);
        (void)cell->layerForType(LCRecordsImageBrowserCell::LayerType::Foreground);
    }
    // Fires only when the selection really changed.
    if (notify && m_delegate)
        m_delegate->imageBrowserSelectionDidChange(this);
}

bool LCRecordsImageBrowserView::keyDown(QKeyEvent *event)
{
    if (!event || m_count == 0)
        return false;
    const int cols = numberOfColumns();
    int step = 0;
    switch (event->key()) {
    case Qt::Key_Left:
        step = -1;
        break;
    case Qt::Key_Right:
        step = 1;
        break;
    case Qt::Key_Up:
        step = -cols;
        break;
    case Qt::Key_Down:
        step = cols;
        break;
    default:
        return false;
    }
    // With nothing selected, any arrow key selects the first item.
    int next = m_selection < 0 ? 0 : m_selection + step;
    // Moving past either end keeps the selection where it is, as moving into a gap does.
    if (next < 0 || next >= m_count)
        next = m_selection;
    // Example: 11 items in 5 columns with 8 selected: Down gives 13, which is out of range, so 8
    // stays; Left from 5 goes to 4, the end of the row above. Arrows return true even when nothing
    // moves, so the scroll area never gets them.
    if (next >= 0) {
        // Scrolled before selecting, so the delegate sees the item already in view.
        scrollItemToVisible(next);
        selectItemAtIndex(next);
    }
    return true;
}

LCRecordsImageBrowserCell *LCRecordsImageBrowserView::cellForItemAtIndex(int index)
{
    if (index < 0 || index >= m_count)
        return nullptr;
    const std::shared_ptr<LCiTunesAlbum> &album = m_items.at(index);
    // Cells are made only when first asked for and are keyed by album address; reloadData drops
    // them all.
    auto [it, made] = m_cells.try_emplace(album.get());
    if (made)
        it->second.reset(newCellForRepresentedItem(album));
    return it->second.get();
}

LCRecordsImageBrowserCell *
LCRecordsImageBrowserView::newCellForRepresentedItem(const std::shared_ptr<LCiTunesAlbum> &album)
{
    auto *cell = new LCRecordsImageBrowserCell(album);
    // Frames come from the current layout; updateLayout refreshes the cells that already exist.
    cell->setDefaultFrames(LCRecordsImageBrowserCellFrames::defaults(
        QPointF(0, 0), m_cellSize.width(), m_titleHeight, m_subtitleHeight));
    return cell;
}

void LCRecordsImageBrowserView::setQuivenScroller(LCQuivenScroller *scroller)
{
    m_quivenScroller = scroller;
    if (scroller) {
        // The scroll area takes this bar in place of its own, which has none of the range yet, so
        // the range is set again at once.
        setVerticalScrollBar(scroller);
        updateScrollBar();
    }
}

void LCRecordsImageBrowserView::drawText(QPainter &painter, const LCiTunesAlbum &album,
                                         const QPointF &origin,
                                         const LCRecordsImageBrowserTextAttributes &title) const
{
    const auto line = [&](const QString &string, const QRectF &rect,
                          const LCRecordsImageBrowserTextAttributes &attributes) {
        // Each line's rectangle is filled with that line's background when it has one.
        if (attributes.background.isValid())
            painter.fillRect(rect.translated(origin), attributes.background);
        painter.setFont(attributes.font);
        painter.setPen(attributes.foreground);
        // Elided on the right to the frame's width and centred horizontally.
        const QString elided
            = QFontMetricsF(attributes.font).elidedText(string, Qt::ElideRight, rect.width());
        painter.drawText(rect.translated(origin), Qt::AlignHCenter | Qt::AlignTop, elided);
    };
    line(album.title(), m_localFrames.title, title);
    if (m_styleMask & kCellsStyleSubtitled) {
        const auto artist = album.artist();
        // An album without an artist gets an empty subtitle line.
        line(artist ? artist->name() : QString(), m_localFrames.subtitle, m_subtitleAttributes);
    }
}

const QPixmap *LCRecordsImageBrowserView::textFor(const std::shared_ptr<LCiTunesAlbum> &album)
{
    // An entry is used only if it was drawn in the current generation and its album still exists.
    if (CachedText *cached = m_texts.object(album.get());
        cached && cached->generation == m_textGeneration && !cached->owner.expired())
        return &cached->pixmap;
    const qreal dpr = viewport()->devicePixelRatioF();
    auto text = std::make_unique<CachedText>();
    text->owner = album;
    text->generation = m_textGeneration;
    // Sized in device pixels so the text stays sharp on high-density screens.
    text->pixmap = QPixmap((m_textRect.size() * dpr).toSize());
    text->pixmap.setDevicePixelRatio(dpr);
    text->pixmap.fill(m_backgroundColor.isValid() ? m_backgroundColor
                                                  : palette().color(QPalette::Window));
    {
        QPainter painter(&text->pixmap);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // The negative offset puts the text rectangle's corner at the pixmap's origin.
        drawText(painter, *album, -m_textRect.topLeft(), m_titleAttributes);
    }
    // The cost is 4 bytes per device pixel, in kilobytes, at least 1: 200 × 60 pixels cost 46.
    const int cost
        = std::max(1, int(qint64(text->pixmap.width()) * text->pixmap.height() * 4 / 1024));
    CachedText *kept = text.get();
    // QCache deletes an object whose cost is larger than the whole cache and returns false; the
    // caller then draws the text directly.
    if (!m_texts.insert(album.get(), text.release(), cost))
        return nullptr;
    return &kept->pixmap;
}

const QPixmap *LCRecordsImageBrowserView::coverFor(const std::shared_ptr<LCiTunesAlbum> &album,
                                                   const QRectF &imageRect)
{
    const std::uint64_t version = album->imageVersion();
    // A cached null pixmap stands for nothing to draw, so an album without artwork is not checked
    // again until its image version changes.
    if (CachedCover *cached = m_covers.object(album.get());
        cached && cached->version == version && !cached->owner.expired())
        return cached->pixmap.isNull() ? nullptr : &cached->pixmap;
    const auto dataImage = album->existingDataImage();
    const QImage image = dataImage ? dataImage->image() : QImage();
    auto cover = std::make_unique<CachedCover>();
    cover->owner = album;
    cover->version = version;
    if (!image.isNull()) {
        // Scaled once per cell size to the device pixels it covers, keeping its shape.
        const qreal dpr = viewport()->devicePixelRatioF();
        // Example: a 600 × 400 image for a 100-point square at ratio 2 is scaled to 200 × 133.
        const QSize target
            = image.size().scaled((imageRect.size() * dpr).toSize(), Qt::KeepAspectRatio);
        cover->pixmap = QPixmap::fromImage(
            image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        cover->pixmap.setDevicePixelRatio(dpr);
        ++m_scaledCovers;
    } else if (album->artworkMissing() && !imageRect.isEmpty()) {
        // The load found no cover: the album's text cover, as the record pane shows it, drawn
        // once per cell size. An empty square read as a cover still on its way.
        const qreal dpr = viewport()->devicePixelRatioF();
        cover->pixmap = QPixmap((imageRect.size() * dpr).toSize());
        cover->pixmap.setDevicePixelRatio(dpr);
        cover->pixmap.fill(Qt::transparent);
        QPainter painter(&cover->pixmap);
        painter.setRenderHint(QPainter::TextAntialiasing);
        quiven::drawTextCover(painter, QRectF(QPointF(0, 0), imageRect.size()), album->title(),
                              album->subtitle());
    }
    // A null pixmap costs 1, so even the entries that stand for no cover take room in the cache.
    const int cost
        = std::max(1, int(qint64(cover->pixmap.width()) * cover->pixmap.height() * 4 / 1024));
    CachedCover *kept = cover.get();
    if (!m_covers.insert(album.get(), cover.release(), cost))
        return nullptr;
    return kept->pixmap.isNull() ? nullptr : &kept->pixmap;
}

QRectF LCRecordsImageBrowserView::viewportRectOfItem(int index) const
{
    // Moves the document frame into viewport coordinates.
    return itemFrameAtIndex(index).translated(0, -verticalScrollBar()->value());
}

void LCRecordsImageBrowserView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const QRect dirty = event->rect();
    // The background is filled first because the viewport is marked opaque and does not fill
    // itself.
    painter.fillRect(dirty, m_backgroundColor.isValid() ? m_backgroundColor : palette().window());
    if (m_count == 0)
        return;
    const double offset = verticalScrollBar()->value();
    // Moves the dirty area into document coordinates to find the cells under it.
    const QRectF documentDirty = QRectF(dirty).translated(0, offset);
    for (const int index : indexesOfItemsInRect(documentDirty))
        paintCell(painter, index, itemFrameAtIndex(index).translated(0, -offset));
    // The flag lets just one cover prefetch be queued, however many paints come before it runs.
    if (!m_prefetchScheduled) {
        m_prefetchScheduled = true;
        QTimer::singleShot(0, this, [this] {
            m_prefetchScheduled = false;
            prefetchCovers();
        });
    }
    scheduleTextPrefetch();
}

void LCRecordsImageBrowserView::scheduleTextPrefetch()
{
    // The flag keeps one text prefetch pending at a time.
    if (m_textPrefetchScheduled)
        return;
    m_textPrefetchScheduled = true;
    // Not at once: a scroll's next frame comes first, the lines are drawn in the gap after it.
    QTimer::singleShot(kTextPrefetchDelayMs, this, [this] {
        m_textPrefetchScheduled = false;
        prefetchTexts();
    });
}

bool LCRecordsImageBrowserView::textIsCurrent(const std::shared_ptr<LCiTunesAlbum> &album) const
{
    const CachedText *cached = m_texts.object(album.get());
    // Same test as textFor's, without drawing.
    return cached && cached->generation == m_textGeneration && !cached->owner.expired();
}

void LCRecordsImageBrowserView::prefetchTexts()
{
    if (m_count == 0 || !isVisible() || !(m_styleMask & kCellsStyleTitled))
        return;
    const double rowHeight = cellHeight() + m_spacing.height();
    const QRectF visible = visibleRect();
    const QRectF band
        = visible.adjusted(0, -kTextPrefetchRows * rowHeight, 0, kTextPrefetchRows * rowHeight);
    QElapsedTimer clock;
    clock.start();
    for (const int index : indexesOfItemsInRect(band)) {
        const std::shared_ptr<LCiTunesAlbum> &album = m_items.at(index);
        if (!album || textIsCurrent(album))
            continue;
        // Checked before each drawing, so every run draws at least one line pair before it yields.
        if (clock.nsecsElapsed() > kTextPrefetchSliceNs) {
            scheduleTextPrefetch(); // the rest after the next frame
            return;
        }
        if (textFor(album))
            ++m_prefetchedTexts;
    }
}

bool LCRecordsImageBrowserView::coverIsCurrent(const std::shared_ptr<LCiTunesAlbum> &album) const
{
    const CachedCover *cached = m_covers.object(album.get());
    // Also stale once the album's image version moves on.
    return cached && cached->version == album->imageVersion() && !cached->owner.expired();
}

void LCRecordsImageBrowserView::prefetchCovers()
{
    // Only one batch is in flight at a time; its result starts the next one.
    if (m_prefetchInFlight || m_count == 0 || !isVisible())
        return;
    const QRectF visible = visibleRect();
    // One view height above and one below the visible rect.
    const QRectF band = visible.adjusted(0, -visible.height(), 0, visible.height());
    struct Job {
        std::weak_ptr<LCiTunesAlbum> album;
        std::uint64_t version = 0;
        QImage image;
    };
    std::vector<Job> jobs;
    for (const int index : indexesOfItemsInRect(band)) {
        const std::shared_ptr<LCiTunesAlbum> &album = m_items.at(index);
        if (!album || coverIsCurrent(album))
            continue;
        const auto dataImage = album->existingDataImage();
        // QImage is implicitly shared, so this copy costs little until the background job scales
        // it.
        QImage image = dataImage ? dataImage->image() : QImage();
        if (image.isNull())
            continue; // nothing to draw: the paint notes that itself, at no cost
        // The version is recorded now so that an image replaced during scaling is thrown away.
        jobs.push_back(Job { album, album->imageVersion(), std::move(image) });
    }
    if (jobs.empty())
        return;
    m_prefetchInFlight = true;
    const qreal dpr = viewport()->devicePixelRatioF();
    // The same device size as coverFor uses, so a prefetched cover equals one scaled at paint
    // time.
    const QSize box = (m_localFrames.image.size() * dpr).toSize();
    const double side = m_coverSide;
    auto shared = std::make_shared<std::vector<Job>>(std::move(jobs));
    // Scaling happens in the function given to runInBackground; the QPointer tells the later step
    // whether the view still exists.
    platform::runInBackground([shared, box, dpr, side, grid = QPointer(this)] {
        for (Job &job : *shared) {
            const QSize target = job.image.size().scaled(box, Qt::KeepAspectRatio);
            job.image = job.image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        // The results are stored in the step handed to runOnMainThread, where the caches are
        // touched.
        platform::runOnMainThread([shared, dpr, side, grid] {
            if (!grid)
                return;
            grid->m_prefetchInFlight = false;
            // A new cell size or screen meanwhile: these are of no use.
            if (side != grid->m_coverSide || dpr != grid->viewport()->devicePixelRatioF())
                return;
            for (Job &job : *shared) {
                const auto album = job.album.lock();
                // Skips freed albums, images replaced meanwhile and covers the paint has already
                // made.
                if (!album || album->imageVersion() != job.version || grid->coverIsCurrent(album))
                    continue;
                auto cover = std::make_unique<CachedCover>();
                cover->owner = album;
                cover->version = job.version;
                cover->pixmap = QPixmap::fromImage(std::move(job.image));
                cover->pixmap.setDevicePixelRatio(dpr);
                ++grid->m_scaledCovers;
                const int cost = std::max(
                    1, int(qint64(cover->pixmap.width()) * cover->pixmap.height() * 4 / 1024));
                grid->m_covers.insert(album.get(), cover.release(), cost);
            }
            // The view may have moved on meanwhile: keep going while covers are missing.
            grid->prefetchCovers();
        });
    });
}

void LCRecordsImageBrowserView::paintCell(QPainter &painter, int index, const QRectF &frame)
{
    const std::shared_ptr<LCiTunesAlbum> &album = m_items.at(index);
    if (!album)
        return;
    const QPointF origin = frame.topLeft();
    // The cover, fitted into the image square and standing on its bottom edge, next to the
    // title. Nothing at all while it has not arrived: no placeholder.
    const QRectF imageRect = m_localFrames.image.translated(origin);
    QRectF drawn = imageRect;
    if (const QPixmap *cover = coverFor(album, imageRect)) {
        // The cover's size in points is its pixel size divided by the ratio it was made for.
        const QSizeF size = cover->deviceIndependentSize();
        // Centred horizontally and resting on the square's bottom edge: a 100 × 67 cover in a
        // square at (260, 173) is drawn at (260, 206).
        drawn = QRectF(QPointF(imageRect.x() + (imageRect.width() - size.width()) / 2,
                               imageRect.bottom() - size.height()),
                       size);
        painter.drawPixmap(drawn.topLeft(), *cover);
    }
    // Without a cover, the badge is placed on the empty image square.
    if (album == m_nowPlayingAlbum.lock())
        quiven::drawNowPlayingBadge(painter, drawn, m_nowPlayingPaused);
    if (!(m_styleMask & kCellsStyleTitled))
        return;
    // A selected cell with a title look of its own is drawn as it is; the others come from
    // the text cache.
    if (index == m_selection && !sameLook(m_highlightedTitleAttributes, m_titleAttributes)) {
        drawText(painter, *album, origin, m_highlightedTitleAttributes);
        return;
    }
    // textFor gives null when the cache refuses the entry; the text is then drawn directly.
    if (const QPixmap *text = textFor(album))
        painter.drawPixmap(origin + m_textRect.topLeft(), *text);
    else
        drawText(painter, *album, origin, m_titleAttributes);
}

void LCRecordsImageBrowserView::setNowPlayingAlbum(const std::shared_ptr<LCiTunesAlbum> &album,
                                                   bool paused)
{
    // A weak pointer, so a freed album simply stops being the playing one.
    const auto old = m_nowPlayingAlbum.lock();
    if (old == album && paused == m_nowPlayingPaused)
        return;
    m_nowPlayingAlbum = album;
    m_nowPlayingPaused = paused;
    // Only the two cells whose badge comes or goes are drawn again.
    const double offset = verticalScrollBar()->value();
    // When only the pause state changes both entries are the same album, and its cell is repainted
    // twice.
    for (const auto &changed : { old, album }) {
        const int index = changed ? indexOfItem(changed.get()) : -1;
        if (index >= 0)
            viewport()->update(itemFrameAtIndex(index).translated(0, -offset).toAlignedRect());
    }
}

void LCRecordsImageBrowserView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The column count and the page follow the viewport's size, so the range and every cell's
    // place are worked out again.
    updateScrollBar();
    viewport()->update();
    Q_EMIT boundsChanged();
}

void LCRecordsImageBrowserView::scrollContentsBy(int, int)
{
    // Everything is painted again rather than moved: a repaint from the caches costs about
    // as much as the move, and moving pixels carried along those of a widget that had lain
    // over the grid (a black patch left on the records).
    viewport()->update();
    Q_EMIT boundsChanged();
}

void LCRecordsImageBrowserView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    event->accept();
    const int before = m_selection;
    // The position is in viewport coordinates; adding the scroll value gives document coordinates.
    const QPointF point = event->position() + QPointF(0, verticalScrollBar()->value());
    // A click in the gaps clears the selection, as on any empty part of the grid.
    changeSelection(indexOfItemAtPoint(point), true);
    // Clicking the selected item again leaves the selection as it is, so the delegate gets no
    // selection change, only this call.
    if (m_selection >= 0 && m_selection == before && m_delegate)
        m_delegate->imageBrowserSelectedItemClickedAgain(this);
}

void LCRecordsImageBrowserView::mouseReleaseEvent(QMouseEvent *event)
{
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void LCRecordsImageBrowserView::keyPressEvent(QKeyEvent *event)
{
    // Keys other than the arrows, and every key while the grid is empty, go to the scroll area.
    if (!keyDown(event))
        QAbstractScrollArea::keyPressEvent(event);
}
