#include "LCAlbumArtView.h"

#include "art/NowPlayingBadge.h"

#include "LCAlbumYearText.h"
#include "LCBlankAlbumLayer.h"
#include "app/LCAppDelegate.h"
#include "app/LCMainWindow.h"

#include <cadra/LCiTunesAlbum.h>
#include <cadra/TextArt.h>
#include <hollin/HVAutoresizing.h>
#include <hollin/HVFonts.h>
#include <hollin/HVTextMeasure.h>
#include <hollin/LCImageView.h>
#include <hollin/Layer.h>
#include <hollin/PFLabel.h>
#include <platform/Geometry.h>

#include <QMouseEvent>
#include <QPainter>

namespace {

// Text art drawn from now on wraps its titles at word boundaries: the covers this view
// stands in for are drawn with the shared no-image attributes.
void setUpNoImageTextAttributesOnce()
{
    static const bool done = [] {
        LCAlbumNoImageTextAttributes().setParagraphLineBreakMode(LCLineBreakMode::WordWrapping);
        return true;
    }();
    (void)done;
}

QFont badgeFont(float yearScale)
{
    const double size = 16.0 * static_cast<double>(yearScale);
    return hollin::fontNamed(QStringLiteral("HelveticaNeue"), size)
        .value_or(hollin::systemFontOfSize(size));
}

} // namespace

LCAlbumArtView::LCAlbumArtView(QWidget *parent)
    : PFView(parent)
{
    setUpNoImageTextAttributesOnce();
    HVAutoresizing::install(this);
}

LCAlbumArtView::~LCAlbumArtView() = default;

void LCAlbumArtView::setAlbum(const std::shared_ptr<LCiTunesAlbum> &album)
{
    m_album = album;
    const auto dataImage = album ? album->dataImage() : nullptr;
    const QImage artwork = dataImage ? dataImage->image() : QImage();
    const QRectF bounds = rect();

    if (!artwork.isNull()) {
        if (!m_imageLayer) {
            m_imageLayer = std::make_unique<hollin::Layer>();
            m_imageLayer->setBackgroundColor(Qt::black);
        }
        m_imageLayer->setFrame(bounds);
        m_imageLayer->setContents(artwork);
        m_blankAlbum.reset();
    } else {
        if (album && !album->title().isEmpty()) {
            if (!m_blankAlbum) {
                m_blankAlbum = std::make_unique<LCBlankAlbumLayer>();
                m_blankAlbum->setFrame(bounds);
                m_blankAlbum->setShowArtist(!m_inCollectionView);
            }
            m_blankAlbum->setAlbum(album);
            m_blankAlbum->update(bounds, mainWindowHeight());
            m_imageLayer.reset();
        }
        if (m_imageView)
            m_imageView->hide();
    }
    // One repaint shows the whole change at once: nothing animates between albums.
    QWidget::update();

    if (m_yearScale == 0.0f)
        m_yearScale = 1.0f;
    updateYearBadge();
}

void LCAlbumArtView::showFullSizeArtwork(const QImage &image)
{
    if (image.isNull())
        return;
    // The album's small image may have been dropped to save memory while its text cover
    // stood in: the full-size artwork replaces that too.
    if (!m_imageLayer) {
        m_imageLayer = std::make_unique<hollin::Layer>();
        m_imageLayer->setBackgroundColor(Qt::black);
        m_blankAlbum.reset();
    }
    m_imageLayer->setFrame(rect());
    m_imageLayer->setContents(image);
    QWidget::update();
}

void LCAlbumArtView::updateYearBadge()
{
    if (m_yearScale <= 1.0f && !m_albumYearLabel) {
        m_albumYearLabel = new PFLabel(this);
        m_albumYearLabel->setGeometry(0, 0, 0, 0);
        m_albumYearLabel->setFont(badgeFont(m_yearScale));
        QPalette palette = m_albumYearLabel->palette();
        palette.setColor(QPalette::WindowText, Qt::white);
        palette.setColor(QPalette::Window, Qt::black);
        m_albumYearLabel->setPalette(palette);
        m_albumYearLabel->setAutoFillBackground(true);
        m_albumYearLabel->setWordWrap(false);
        m_albumYearLabel->setAlignment(Qt::AlignCenter);
        m_albumYearLabel->hide();
    }

    const std::int64_t year = m_album ? m_album->releaseYear() : 0;
    if (year == 0) {
        if (m_albumYearLabel)
            m_albumYearLabel->hide();
        // The large badge goes too: left up, it would give this album the previous one's year.
        delete m_yearText;
        return;
    }
    if (year < 0)
        return;

    const QString text = QString::number(static_cast<qulonglong>(year));
    if (m_yearScale <= 1.0f) {
        m_albumYearLabel->setText(text);
        const QSizeF textSize
            = hollin::sizeOfText(text, m_albumYearLabel->font(),
                                 QSizeF(hollin::kUnboundedExtent, hollin::kUnboundedExtent));
        const QSizeF badge(textSize.width() + 11, textSize.height() + 5);
        // Bottom-right corner: y = 0 from the bottom edge.
        const QRectF frame = platform::flipRectY(
            QRectF(width() - badge.width(), 0, badge.width(), badge.height()), height());
        m_albumYearLabel->setGeometry(frame.toAlignedRect());
        m_albumYearLabel->show();
        m_albumYearLabel->raise();
        HVAutoresizing::setMask(m_albumYearLabel,
                                platform::Autoresize::FlexibleLeftMargin
                                    | platform::Autoresize::FlexibleTopMargin);
    } else {
        delete m_yearText;
        auto *badge = new LCAlbumYearText(this);
        badge->setGeometry(0, 0, 0, 0);
        badge->setYear(text);
        badge->setYearFont(badgeFont(m_yearScale));
        m_yearText = badge;
        badge->show();
        badge->sizeToFit();
        HVAutoresizing::setMask(badge,
                                platform::Autoresize::FlexibleLeftMargin
                                    | platform::Autoresize::FlexibleTopMargin);
    }
}

double LCAlbumArtView::mainWindowHeight() const
{
    // The main window's, not that of whatever top-level holds this view: an item made before
    // it is placed in a pane is a top-level of its own, a square no taller than the cover,
    // and would size the text cover's type for a window that small.
    if (const LCAppDelegate *app = LCAppDelegate::sharedAppDelegate())
        if (const QWidget *main = app->mainWindow())
            return main->height();
    return window()->height();
}

void LCAlbumArtView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_imageLayer)
        m_imageLayer->render(painter);
    if (m_blankAlbum)
        m_blankAlbum->render(painter);
    if (m_nowPlayingBadge != 0)
        quiven::drawNowPlayingBadge(painter, QRectF(rect()), m_nowPlayingBadge == 2);
}

void LCAlbumArtView::setNowPlayingBadge(int badge)
{
    if (badge == m_nowPlayingBadge)
        return;
    m_nowPlayingBadge = badge;
    update();
}

void LCAlbumArtView::resizeEvent(QResizeEvent *event)
{
    PFView::resizeEvent(event);
    const QRectF bounds = rect();
    if (m_imageLayer)
        m_imageLayer->setFrame(bounds);
    if (m_blankAlbum) {
        // The cover follows the view; its text is measured again for the new width so the
        // title keeps hanging from the top with the artist right under it.
        m_blankAlbum->setFrame(bounds);
        m_blankAlbum->update(bounds, mainWindowHeight());
    }
}

void LCAlbumArtView::mousePressEvent(QMouseEvent *event)
{
    PFView::mousePressEvent(event);
    if (m_action && rect().contains(event->position().toPoint()))
        m_action(this);
}
