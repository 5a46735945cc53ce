#include "LCTrackListItemView.h"

#include "RecordPaneGeometry.h"
#include "app/TrackTitleFilter.h"

#include <cadra/MediaLibrary.h>
#include <platform/Geometry.h>

#include <QPainter>

LCTrackListItemView::LCTrackListItemView(const QRect &frame, QWidget *parent)
    : QWidget(parent)
{
    setGeometry(frame);
    // Not opaque: the sleeve shows through everywhere but the text and the playing row.
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    // Clicks belong to the table, which selects the row.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

LCTrackListItemView::~LCTrackListItemView() = default;

void LCTrackListItemView::update()
{
    if (!m_trackText) {
        // Colours and number width are taken once: within one record they do not change,
        // and a reused cell stays within its record.
        m_trackText = std::make_unique<QVTrackTextLayer>();
        auto text = std::make_shared<HVColor>();
        text->setObjRef(m_textColor);
        auto bg = std::make_shared<HVColor>();
        bg->setObjRef(m_bgColor);
        m_trackText->setTextColor(std::move(text));
        m_trackText->setBgColor(std::move(bg));
        m_trackText->setNumberWidth(m_numberWidth);
        m_trackText->setFrame(QRectF(0, 0, 0, 0));
    }

    const double W = width();
    QRectF frame = m_trackText->frame();
    frame.setWidth(W);
    m_trackText->setFrame(frame);
    QWidget::update();
    if (W == 0)
        return;

    m_trackText->setTrackTitle(
        trackTitleFilteredForRemasteredEtc(m_track ? m_track->title() : QString()));
    m_trackText->setTrackNumber(m_trackNumber);
    m_trackText->setNowPlaying(m_nowPlaying);
    m_trackText->load();
    ++m_renderCount;
    // A title that renders to nothing leaves the layer's old picture in place: hide it
    // rather than show a reused row's previous title.
    m_trackText->setHidden(m_trackText->lines().empty());

    frame = m_trackText->frame();
    frame.moveTop(centredTextOriginY(m_trackText->rowHeight(), m_offsetH, frame.height()));
    m_trackText->setFrame(frame);
}

void LCTrackListItemView::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    if (!m_trackText)
        return;
    QPainter painter(this);
    // The whole row is lit, not only the text's picture: a row is taller than its text.
    if (m_nowPlaying)
        painter.fillRect(rect(), m_trackText->selected_nowPlayingColor());
    if (m_trackText->isHidden() || m_trackText->contents().isNull())
        return;
    // The layer's frame is y-up within the row; the row paints y-down.
    const QRectF target = platform::flipRectY(m_trackText->frame(), height());
    painter.drawImage(target, m_trackText->contents());
}
