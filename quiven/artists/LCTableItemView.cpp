/*
 * Draws and drives one artist cell of the grid, the row view under it, and a small text delegate.
 * A cell subscribes through the notification center to its artist's new images and missing
 * artwork, and repaints only its image square for them. paintEvent fills the window colour, draws
 * the first image scaled to fill the square (or a text cover when every album lacks one), then
 * blits a cached label band. The scaled image, measured name box and label image each sit behind a
 * key and are rebuilt only when it changes. A left click goes first to the column table holding
 * the cell, then may open the selected artist's pane through the columns view.
 */
#include "LCTableItemView.h"

#include "app/StartupTimeline.h"
#include "art/TextCover.h"
#include "artists/LCColumnTableView.h"
#include "theme/TBThemeFile.h"
#include "views/CellText.h"

#include "cadra/ArtworkNotifications.h"

#include <hollin/HVFonts.h>
#include <hollin/HVImageExtensions.h>
#include <hollin/HVTextMeasure.h>
#include <platform/NotificationCenter.h>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kDefaultRowHeight = 86.0;
// Applied to both the artwork and the text cover.
constexpr double kImageOpacity = 0.9;
// QPen strokes centred on the outline, so on the cell's own rect 8 points fall inside the cell and
// the rest lies outside it.
constexpr double kSelectionFrameWidth = 16.0;
// The band reaches 4 points left of the text and 2 right of it.
constexpr double kTextInset = 4.0;
// Added to the name width for the band; with the 4-point inset the text ends 2 points before the
// band does.
constexpr double kBandExtra = 6.0;

// An invalid colour from the theme falls back to the given one.
QColor themeColor(const char *name, const QColor &fallback)
{
    const QColor c = TBThemeFile::colorNamed(QString::fromLatin1(name));
    return c.isValid() ? c : fallback;
}

// Example: (0.3, 1.7, 10, 5) has right 10.3 and bottom 6.7, giving (0, 1, 11, 6).
QRectF integral(const QRectF &r)
{
    // The smallest whole-point rectangle holding r, as fills want it.
    const double x0 = std::floor(r.left());
    const double y0 = std::floor(r.top());
    const double x1 = std::ceil(r.right());
    const double y1 = std::ceil(r.bottom());
    return QRectF(x0, y0, x1 - x0, y1 - y0);
}

} // namespace

LCTableItemView::LCTableItemView(QWidget *parent)
    : QWidget(parent)
{
    // The cell paints every pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(false);
}

LCTableItemView::~LCTableItemView()
{
    // The observer lambdas capture this, so both registrations go before the cell does.
    stopObserving();
}

void LCTableItemView::setColumnsView(LCColumnTableView *columns)
{
    m_columns = columns;
}

void LCTableItemView::stopObserving()
{
    // A zero token means nothing is registered; resetting to zero makes a second call a no-op.
    if (m_observer) {
        platform::NotificationCenter::defaultCenter().removeObserver(m_observer);
        m_observer = 0;
    }
    if (m_missingObserver) {
        platform::NotificationCenter::defaultCenter().removeObserver(m_missingObserver);
        m_missingObserver = 0;
    }
}

void LCTableItemView::setItem(const std::shared_ptr<LCiTunesArtist> &artist)
{
    // The same pointer, null included, returns early, so registrations are not redone.
    if (artist == m_item)
        return;
    m_item = artist;
    // The previous artist's observers go first; with a null artist none are added, and the cell
    // hears of no images.
    stopObserving();
    if (m_item)
        m_observer = platform::NotificationCenter::defaultCenter().addObserver(
            LCNewImageForArtistNotificationName, m_item.get(), this,
            [this](const platform::Notification &n) { newImageForArtist(n); });
    // Repainting the square makes drawArtistAlbumImages ask artworkMissingForEveryAlbum again.
    if (m_item)
        m_missingObserver = platform::NotificationCenter::defaultCenter().addObserver(
            LCAlbumArtworkMissingNotificationName, m_item.get(), this,
            [this](const platform::Notification &) {
                // The last album without a cover turns the square into a text cover.
                const double h = imageSquareSide();
                QWidget::update(QRect(0, 0, int(std::ceil(h)), int(std::ceil(h))));
            });
}

bool LCTableItemView::artworkMissingForEveryAlbum() const
{
    // Albums are built by the library load; a cell never builds them itself.
    if (!m_item || !m_item->albumsLoaded())
        return false;
    // An artist with no albums, or with a null album, gets false and keeps an empty square.
    const LCiTunesAlbumList albums = m_item->albums();
    return !albums.isEmpty() && std::all_of(albums.cbegin(), albums.cend(), [](const auto &album) {
        return album && album->artworkMissing();
    });
}

void LCTableItemView::update()
{
    // Only an artist change since the last call repaints, so a cell reused for the same artist is
    // not redrawn.
    if (m_lastDisplayedItem != m_item)
        QWidget::update();
    m_lastDisplayedItem = m_item;
}

bool LCTableItemView::isSelected() const
{
    // The selection lives on the parent row view; a cell without one reports unselected.
    const auto *row = qobject_cast<const LCTableRowView *>(parentWidget());
    return row && row->isSelected();
}

double LCTableItemView::imageSquareSide() const
{
    // m_columns is a QPointer, so a destroyed columns view falls back to 86.
    return m_columns ? m_columns->rowHeight() : kDefaultRowHeight;
}

const QFont &LCTableItemView::labelFont()
{
    // Built once on first use; when the named font is unavailable the system font of the same size
    // is used.
    static const QFont font = [] {
        if (auto f = hollin::fontNamed(QStringLiteral("HelveticaNeue"), 15.5))
            return *f;
        return hollin::systemFontOfSize(15.5);
    }();
    return font;
}

QColor LCTableItemView::selectionColor()
{
    // The Active group keeps the colour the same whether or not the window has focus.
    return QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
}

void LCTableItemView::drawAppleTVSelectionInRect(QPainter &painter, const QRectF &rect)
{
    painter.save();
    QPen pen(selectionColor(), kSelectionFrameWidth);
    // Miter joins and square caps keep the frame's corners square.
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setCapStyle(Qt::SquareCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect);
    painter.restore();
}

QRectF LCTableItemView::nameRect() const
{
    const QString name = m_item ? m_item->name() : QString();
    const QSizeF box = size();
    // Remeasured only when the name or the cell size changes. Example: width 200 leaves room 190,
    // so a 250-wide name gets a 190-wide box; width 8 leaves room 0, an empty box, and no label is
    // drawn.
    if (name != m_measuredName || box != m_measuredFor) {
        m_measuredName = name;
        m_measuredFor = box;
        // One line, cut with an ellipsis where the band would leave the cell: wrapped, a long
        // name covered the artwork and pushed the band down the cell.
        const QSizeF line
            = hollin::sizeOfText(name, labelFont(), QSizeF(hollin::kUnboundedExtent, box.height()));
        const double room = std::max(0.0, box.width() - kTextInset - kBandExtra);
        m_measuredRect = QRectF(0, 0, std::min(line.width(), room), line.height());
    }
    return m_measuredRect;
}

const QImage &LCTableItemView::scaledFirstImage(const QImage &image, double side)
{
    // cacheKey identifies the image's data, so the same image at the same side reuses m_scaled.
    if (image.cacheKey() != m_scaledKey || side != m_scaledSide) {
        m_scaledKey = image.cacheKey();
        m_scaledSide = side;
        const auto placement = hollin::contentModePlacement(
            QRectF(0, 0, side, side), QSizeF(image.size()), hollin::ContentModeScaleAspectFill);
        m_scaledRect = placement.rect;
        const qreal dpr = devicePixelRatioF();
        // Sized in device pixels: a 86x120 placement at ratio 2 becomes 172x240, drawn back at
        // 86x120; the minimum of 1 avoids an empty image.
        const QSize pixels(std::max(1, int(std::ceil(placement.rect.width() * dpr))),
                           std::max(1, int(std::ceil(placement.rect.height() * dpr))));
        m_scaled = image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_scaled.setDevicePixelRatio(dpr);
    }
    return m_scaled;
}

void LCTableItemView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    drawRect(painter, QRectF(event->rect()));
    // The startup stage is marked only by a cell that shows an artist.
    if (m_item)
        quiven::startup::reached(quiven::startup::Stage::ArtistsPainted);
}

void LCTableItemView::drawRect(QPainter &painter, const QRectF &dirty)
{
    // With WA_OpaquePaintEvent nothing is cleared beforehand, so the dirty area is filled first.
    painter.fillRect(dirty, themeColor("WINDOW_BACKGROUNDCOLOR", Qt::white));
    drawArtistAlbumImages(painter, dirty);
    drawArtistLabel(painter, dirty);
}

void LCTableItemView::drawArtistAlbumImages(QPainter &painter, const QRectF &dirty)
{
    if (!m_item)
        return;
    const QList<QImage> images = m_item->images();
    const double h = imageSquareSide();
    const QRectF square(0, 0, h, h);
    // A repaint of only the area right of the square skips the images.
    if (!square.intersects(dirty))
        return;
    // A null first image counts as no image.
    if (images.isEmpty() || images.first().isNull()) {
        if (artworkMissingForEveryAlbum()) {
            painter.save();
            painter.setOpacity(kImageOpacity);
            // The name is written on the cover below its label band, not under it.
            const QRectF label = nameRect();
            quiven::drawTextCover(painter, square, m_item->name(), {},
                                  label.isEmpty() ? 0.0 : label.bottom() + 2);
            painter.restore();
        }
        return;
    }
    const QImage &scaled = scaledFirstImage(images.first(), h);
    painter.save();
    // Aspect fill can make the placement larger than the square; the clip trims the overflow.
    painter.setClipRect(square, Qt::IntersectClip);
    painter.setOpacity(kImageOpacity);
    painter.drawImage(m_scaledRect, scaled);
    painter.restore();
}

void LCTableItemView::drawArtistLabel(QPainter &painter, const QRectF &dirty)
{
    const bool selected = isSelected();
    // The frame goes down before the band, so the band lies over it.
    if (selected)
        drawAppleTVSelectionInRect(painter, QRectF(rect()));
    const QRectF name = nameRect();
    if (name.isEmpty() || !name.intersects(dirty))
        return;
    // The band and text are laid out once per name, size, state and colours, and blitted
    // after that: laying text out is the dearest part of a cell's repaint.
    const QColor band
        = selected ? selectionColor() : themeColor("ARTISTDISCLABEL_BGCOLOR", Qt::white);
    const QColor text = selected ? QColor(Qt::white) : themeColor("WINDOW_TEXTCOLOR", Qt::black);
    // Selected, the band runs to the cell's right edge; otherwise it is the name width plus 6,
    // widened to whole points.
    const QRectF bandRect = integral(
        QRectF(name.x(), name.y(), selected ? width() : name.width() + kBandExtra, name.height()));
    // The device's pixel ratio, 1 when the painter has none.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const LabelKey key {
        m_item ? m_item->name() : QString(), size(), selected, band.rgba(), text.rgba(), dpr
    };
    // The name and size fix nameRect, so the key also covers the band's geometry; a null image
    // forces a first build.
    if (!(key == m_labelKey) || m_label.isNull()) {
        m_labelKey = key;
        // In device pixels: a 106x20 band at ratio 2 is 212x40.
        m_label = QImage((bandRect.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        m_label.setDevicePixelRatio(dpr);
        m_label.fill(Qt::transparent);
        QPainter labelPainter(&m_label);
        // Shifting by the band's corner lets the drawing steps use cell coordinates.
        labelPainter.translate(-bandRect.topLeft());
        drawLabelBackground(labelPainter, name);
        drawArtistText(labelPainter, name);
    }
    painter.drawImage(bandRect.topLeft(), m_label);
}

void LCTableItemView::drawLabelBackground(QPainter &painter, const QRectF &name)
{
    // The same rectangles as bandRect in drawArtistLabel, so the fill covers the cached image
    // exactly.
    if (isSelected()) {
        painter.fillRect(integral(QRectF(name.x(), name.y(), width(), name.height())),
                         selectionColor());
        return;
    }
    painter.fillRect(integral(QRectF(name.x(), name.y(), name.width() + kBandExtra, name.height())),
                     themeColor("ARTISTDISCLABEL_BGCOLOR", Qt::white));
}

void LCTableItemView::drawArtistText(QPainter &painter, const QRectF &name)
{
    if (!m_item)
        return;
    // The theme colour is read at every label, so a theme change shows at the next redraw.
    const QColor color
        = isSelected() ? QColor(Qt::white) : themeColor("WINDOW_TEXTCOLOR", Qt::black);
    const QRectF textRect
        = integral(QRectF(name.x() + kTextInset, name.y(), name.width(), name.height()));
    // Elided to the box width, which nameRect already limited to the cell's room.
    const QString shown
        = QFontMetricsF(labelFont()).elidedText(m_item->name(), Qt::ElideRight, name.width());
    painter.save();
    painter.setFont(labelFont());
    painter.setPen(color);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
    painter.restore();
}

void LCTableItemView::newImageForArtist(const platform::Notification &notification)
{
    const auto album
        = notification.userInfo.value(LCNewImageAlbum).value<std::shared_ptr<LCiTunesAlbum>>();
    // A text-art cover is a stand-in; the square keeps what it shows until a real cover.
    if (album && album->hasTextArtAsAlbumImage())
        return;
    // A missing index reads as 0 from an empty QVariant, so it counts as the first image.
    const qlonglong index = notification.userInfo.value(LCNewImageIndex).toLongLong();
    // Only the first image is drawn, so other indices and other artists' notices change nothing on
    // screen.
    if (index == 0 && m_item && notification.object == m_item.get()) {
        const double h = imageSquareSide();
        QWidget::update(QRect(0, 0, int(std::ceil(h)), int(std::ceil(h))));
    }
}

void LCTableItemView::mousePressEvent(QMouseEvent *event)
{
    // Other buttons get QWidget's default handling.
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    // QPointer guards let the code notice if the cell or columns view is deleted during the
    // table's handling.
    QPointer<LCTableItemView> self(this);
    QPointer<LCColumnTableView> columns(m_columns);
    // The table's own handling first: it moves the selection here and, for a newly selected
    // artist, opens the pane at once.
    if (auto *table = columns ? columns->tableViewContaining(this) : nullptr)
        table->mouseDownOnRow(m_row);
    // A click on the artist that was already selected opens its pane; one that has just
    // selected a new artist must not open it a second time.
    if (!self || !columns)
        return;
    // The pane opens only when the selection is older than 0.38 s, this cell is still selected and
    // no pane is shown.
    if (!columns->selectingArtist() && isSelected() && !columns->selectedShown())
        columns->showSelectedArtistAlbums();
}

// LCTableRowView

LCTableRowView::LCTableRowView(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

void LCTableRowView::setSelected(bool selected)
{
    // An unchanged state returns early and causes no repaint.
    if (selected == m_selected)
        return;
    m_selected = selected;
    // Children are repainted with QWidget::update explicitly, which bypasses
    // LCTableItemView::update's same-artist check.
    QWidget::update();
    // The cell draws the selection frame and band: it shows the new state too.
    for (QObject *child : children())
        if (auto *w = qobject_cast<QWidget *>(child))
            w->QWidget::update();
}

void LCTableRowView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    drawBackgroundInRect(painter, QRectF(event->rect()));
    // drawSelectionInRect also needs the highlight flag to draw anything.
    if (m_selected)
        drawSelectionInRect(painter, QRectF(event->rect()));
}

void LCTableRowView::drawBackgroundInRect(QPainter &painter, const QRectF &)
{
    // The whole row is filled whatever the dirty area.
    painter.fillRect(rect(), themeColor("WINDOW_BACKGROUNDCOLOR", Qt::white));
}

void LCTableRowView::drawSelectionInRect(QPainter &painter, const QRectF &)
{
    if (!m_highlight)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(LCTableItemView::selectionColor());
    // Antialiased, with corners of 2-point radius.
    painter.drawRoundedRect(QRectF(rect()), 2, 2);
    painter.restore();
}

// LCTableItemCell

LCTableItemCell::LCTableItemCell(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

void LCTableItemCell::setBackgroundStyle(bool highlighted)
{
    m_textColor = highlighted ? QColor(Qt::white) : QColor(Qt::black);
}

void LCTableItemCell::paint(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    // Highlighting comes from the option's Selected state once initStyleOption has filled it for
    // the index.
    const bool highlighted = opt.state.testFlag(QStyle::State_Selected);
    quiven::CellContent content = quiven::CellContent::fromIndex(opt, index);
    content.textColor = highlighted ? QColor(Qt::white) : QColor(Qt::black);
    quiven::drawSingleLineText(painter, quiven::textCellTitleRect(QRectF(opt.rect)), content.text,
                               content.font, content.textColor, content.alignment);
}
