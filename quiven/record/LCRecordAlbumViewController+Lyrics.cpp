// The record's lyrics mode: the "Lyrics" button in the toolbar's pane bar, the tinted panel
// with the words over the cover, the lookups as the playing track changes, and the sung line
// of timed words following MPD's position in the song.

#include "LCLyricsTextView.h"
#include "LCRecordAlbumViewController.h"
#include "RecordPaneGeometry.h"
#include "app/LCAppDelegate.h"
#include "art/LCAlbumArtView.h"
#include "controls/LCPictureTextButton.h"
#include "window/LCToolbarView.h"

#include <cadra/LCiTunesTrack.h>
#include <cadra/MpdPlaybackPosition.h>
#include <cadra/MpdPlayer.h>
#include <hollin/HVAutoresizing.h>
#include <hollin/HVFonts.h>
#include <hollin/PFBackgroundColorView.h>
#include <platform/Geometry.h>
#include <platform/UserDefaults.h>

#include <QScrollBar>
#include <QTimer>

using platform::Autoresize;

namespace {

// How often MPD is asked where it is while timed words are shown: often enough that the
// mark moves with the singer, rare enough to cost MPD nothing.
constexpr int kPositionPollMs = 250;

// Takes a rect measured upward in a frame of the parent's height and gives it in the parent's
// top-down coordinates, rounded to whole pixels.
QRect qtRectIn(const QRectF &yUp, double parentHeight)
{
    return platform::flipRectY(yUp, parentHeight).toRect();
}

} // namespace

bool LCRecordAlbumViewController::lyricsFeatureOn()
{
    return platform::UserDefaults::standardUserDefaults().boolForKey(LYRICS_DOSPROMPTFEATURE_K);
}

void LCRecordAlbumViewController::addLyricsButton()
{
    LCAppDelegate *app = appDelegate();
    // Without an app delegate or bar no button is made, but the views are still built below.
    PFBackgroundColorView *bar = app ? app->selectedWindowPane__auxControls() : nullptr;
    // The button is made once; later calls only rerun the mode reset.
    if (bar && !m_lyricsModeButton) {
        auto *button = new LCPictureTextButton(bar);
        button->setObjectName(QStringLiteral("lyricsMode_Button"));
        button->setText(QStringLiteral("Lyrics"));
        // Left of the add-to-collection button's place, 6 points apart, 13 points up.
        const QRectF collection
            = LCAppDelegate::addItemToCollectionButtonFrame(bar->width(), LCToolbarView::kHeight);
        // For a collection frame at x = 400 the button spans x 340 to 394; its top, 13 + 27 = 40
        // up, lands at bar->height() − 40 from the top.
        button->setGeometry(qtRectIn(QRectF(collection.x() - 54 - 6, 13, 54, 27), bar->height()));
        // The left margin stretches, so the button stays pinned to the right as the bar widens.
        HVAutoresizing::setMask(button, Autoresize::FlexibleLeftMargin);
        connect(button, &QPushButton::clicked, this,
                &LCRecordAlbumViewController::toggle_lyricsMode);
        button->show();
        m_lyricsModeButton = button;
    }
    // Builds the hidden views and leaves the record showing its track list.
    m_lyricsMode = true;
    // The toggle turns the true into false, so the mode ends off and polling stops.
    toggle_lyricsMode();
}

void LCRecordAlbumViewController::toggle_lyricsMode()
{
    m_lyricsMode = !m_lyricsMode;
    // Building happens on first use and fails without a cover view; then only the button state and
    // polling follow the flag, and the next toggle tries again.
    if (!m_lyricsView)
        buildLyricsViews();
    if (m_lyricsView && m_lyricsScrollView) {
        m_lyricsView->setVisible(m_lyricsMode);
        m_lyricsScrollView->setVisible(m_lyricsMode);
        if (m_lyricsMode) {
            m_lyricsView->raise();
            // The text's scroll view is raised last, so it lies over the panel and both lie over
            // the cover's other children.
            m_lyricsScrollView->raise();
        }
    }
    if (m_lyricsModeButton)
        m_lyricsModeButton->setChecked(m_lyricsMode);
    // Polling follows the mode: off stops the timer, and on starts it when the words are timed.
    updateLyricsPositionPolling();
}

void LCRecordAlbumViewController::buildLyricsViews()
{
    LCAlbumArtView *cover = recordImageView();
    if (!cover)
        return;
    const QRectF bounds(0, 0, cover->width(), cover->height());
    // The layout is taken from the cover's own bounds and depends on whether legacy scrollers are
    // used.
    const LyricsGeometry g = lyricsGeometry(bounds, usesLegacyScrollers());

    m_lyricsView = new PFBackgroundColorView(cover);
    m_lyricsView->setObjectName(QStringLiteral("lyricsView"));
    m_lyricsView->setGeometry(qtRectIn(g.panel, bounds.height()));
    // Clicks on the words are not clicks on the cover, which would close the record.
    m_lyricsView->setAttribute(Qt::WA_NoMousePropagation);
    HVAutoresizing::setMask(m_lyricsView, Autoresize::FlexibleWidth | Autoresize::FlexibleHeight);

    m_lyricsScrollView = new LCScrollView();
    m_lyricsScrollView->setParent(cover);
    m_lyricsScrollView->setObjectName(QStringLiteral("lyricsScrollView"));
    m_lyricsScrollView->setGeometry(qtRectIn(g.scrollView, bounds.height()));
    m_lyricsScrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_lyricsScrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_lyricsScrollView->setFrameShape(QFrame::NoFrame);
    // The scroll area does not size the text view; the text view sizes itself through
    // attachToScrollArea.
    m_lyricsScrollView->setWidgetResizable(false);
    m_lyricsScrollView->setAttribute(Qt::WA_NoMousePropagation);
    // Both the scroll view and its viewport stop mouse events, so the scroller's margins don't
    // reach the cover either.
    m_lyricsScrollView->viewport()->setAttribute(Qt::WA_NoMousePropagation);
    m_lyricsScrollView->setAutoFillBackground(false);
    // Neither fills its background, so only the panel and the text view paint this area.
    m_lyricsScrollView->viewport()->setAutoFillBackground(false);
    if (usesLegacyScrollers()) {
        // Legacy scrollers get a fixed-width bar with a transparent track, a rounded grey handle
        // and no arrow buttons.
        m_lyricsScrollView->verticalScrollBar()->setFixedWidth(int(kLegacyScrollerWidth));
        m_lyricsScrollView->verticalScrollBar()->setStyleSheet(QStringLiteral(
            "QScrollBar:vertical { background: transparent; width: 15px; margin: 0; }"
            "QScrollBar::handle:vertical { background: rgba(128, 128, 128, 150);"
            " border-radius: 3px; margin: 2px 4px; min-height: 24px; }"
            "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
            "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical {"
            " background: transparent; }"));
    }
    // Both margins and the width flex, so the scroll view grows with the cover and keeps its share
    // of each side.
    HVAutoresizing::setMask(m_lyricsScrollView,
                            Autoresize::FlexibleLeftMargin | Autoresize::FlexibleRightMargin
                                | Autoresize::FlexibleWidth | Autoresize::FlexibleHeight);

    m_lyricsText = new LCLyricsTextView();
    m_lyricsText->setObjectName(QStringLiteral("lyrics_Text"));
    m_lyricsText->setFont(
        hollin::fontNamed(QStringLiteral("HelveticaNeue"), 19.416).value_or(cover->font()));
    m_lyricsText->resize(int(g.textView.width()), int(g.textView.height()));
    m_lyricsScrollView->setWidget(m_lyricsText);
    // The inset is the gap between the scroll view's and the text view's widths, so the text keeps
    // that margin as the scroller is resized. The attach call replaces the size set above.
    m_lyricsText->attachToScrollArea(m_lyricsScrollView, g.scrollView.width() - g.textView.width());
    applyLyricsColors();

    // The text lies above the panel.
    m_lyricsView->hide();
    m_lyricsScrollView->hide();
    m_lyricsView->raise();
    m_lyricsScrollView->raise();
}

void LCRecordAlbumViewController::applyLyricsColors()
{
    // Does nothing until the panel exists and a sleeve is set.
    if (!m_lyricsView || !m_recordLPSleeve)
        return;
    const QColor sleeve = m_recordLPSleeve->albumCoverColor();
    QColor tint = sleeve;
    // The panel shows the sleeve colour at 87% opacity, while the text view paints the opaque
    // sleeve colour with the track list's text colour.
    tint.setAlphaF(0.87f);
    m_lyricsView->setBackgroundColor(tint);
    m_lyricsView->update();
    if (m_lyricsText) {
        m_lyricsText->setBackgroundColor(sleeve);
        m_lyricsText->setTextColor(m_trackListTextColor);
    }
}

void LCRecordAlbumViewController::fetchLyrics_forCurrentTrack()
{
    const std::shared_ptr<LCiTunesTrack> playing = nowPlayingTrack();
    // No playing track, or an untitled one, starts no lookup and leaves the last words shown.
    if (!playing || playing->title().isEmpty())
        return;
    const std::shared_ptr<const ITLibMediaItem> &item = playing->itTrack();
    LyricsTrackDetails details;
    QString artist;
    // Without the library item, artist, album and location stay empty; duration is never filled
    // here and keeps LyricsTrackDetails' default.
    if (item) {
        artist = item->artistName();
        details.album = item->albumTitle();
        details.fileLocation = item->location().toLocalFile();
    }
    // The same track followed again (the window came back to the front): its lookup stands.
    if (m_currentTrackLyricsFetch && m_currentTrackLyricsFetch->track() == playing->title()
        && m_currentTrackLyricsFetch->artist() == artist
        && m_currentTrackLyricsFetch->album() == details.album
        && m_currentTrackLyricsFetch->fileLocation() == details.fileLocation
        && !m_currentTrackLyricsFetch->failed())
        return;
    // A failed lookup for the same track is retried, as is any change of title, artist, album or
    // file.
    fetchLyrics_forCurrentTrack_(playing->title(), artist, details);
}

void LCRecordAlbumViewController::fetchLyrics_forCurrentTrack_(const QString &title,
                                                               const QString &artist,
                                                               const LyricsTrackDetails &details)
{
    // Each lookup is the controller's child, so any still alive go with it.
    auto *fetch = new LBLyricsFetch(this);
    fetch->setTrack(title);
    fetch->setArtist(artist);
    fetch->setAlbum(details.album);
    fetch->setFileLocation(details.fileLocation);
    fetch->setDuration(details.duration);
    // Options set on the controller take precedence over those read from the standard user
    // defaults.
    fetch->setOptions(m_lyricsFetchOptions ? *m_lyricsFetchOptions
                                           : cadra::lyrics::FetchOptions::fromUserDefaults(
                                               platform::UserDefaults::standardUserDefaults()));
    fetch->setTarget(this);
    fetch->setLoadProgress_action(
        LBLyricsFetch::action(&LCRecordAlbumViewController::lyricsFetch_loadProgress));
    fetch->setDidLoad_action(LBLyricsFetch::action(&LCRecordAlbumViewController::lyricsDidFetch));
    // Earlier lookups still finish and tell the record, which shows the latest one's words;
    // each goes once it has ended and is no longer the latest.
    connect(fetch, &LBLyricsFetch::fetchEnded, this, [this, fetch] {
        // The lookup that is still the latest when it ends stays alive so its words and source
        // remain readable. It is deleted when a newer lookup replaces it.
        if (fetch != m_currentTrackLyricsFetch)
            fetch->deleteLater();
    });
    // A replaced lookup that has finished is deleted here. One still running is left to its own
    // fetchEnded handler.
    if (m_currentTrackLyricsFetch && m_currentTrackLyricsFetch->isFinished())
        m_currentTrackLyricsFetch->deleteLater();
    // It becomes the latest before it loads, so a report during fetch_load already finds it the
    // latest.
    m_currentTrackLyricsFetch = fetch;
    fetch->fetch_load();
}

void LCRecordAlbumViewController::lyricsDidFetch()
{
    // Whichever lookup reports, the view shows the latest one's words, so an earlier lookup ending
    // late cannot take its place.
    lyrics_ontoComposition();
}

QString LCRecordAlbumViewController::lyricsSourceLine(const LBLyricsFetch &fetch)
{
    using cadra::lyrics::LyricsSource;
    // A running or failed lookup gives an empty source line, which shows no line.
    if (!fetch.isFinished() || fetch.failed())
        return {};
    switch (fetch.lyricsSource()) {
    case LyricsSource::File:
        return QStringLiteral("Lyrics from the file");
    case LyricsSource::Sidecar:
        return QStringLiteral("Lyrics from the file beside the track");
    case LyricsSource::Lrclib:
        return QStringLiteral("Lyrics from LRCLIB");
    case LyricsSource::Page:
        // A page source is named by the page domain in the lookup's options.
        return QStringLiteral("Lyrics from ") + fetch.options().pageDomain();
    case LyricsSource::None:
        break;
    }
    // None, and any value not listed, falls through to here.
    return QStringLiteral("No lyrics found");
}

void LCRecordAlbumViewController::lyrics_ontoComposition()
{
    if (!m_lyricsText)
        return;
    const LBLyricsFetch *latest = m_currentTrackLyricsFetch;
    // No lookup, or a lookup with no lyrics, gives empty words.
    const QString words = latest && latest->lyrics() ? *latest->lyrics() : QString();
    const QString source = latest ? lyricsSourceLine(*latest) : QString();
    // The same words again keep their place and their marked line.
    if (words != m_lyricsText->rawString())
        m_lyricsText->setString(words);
    // The source line is always handed on; setSourceLine ignores an unchanged one.
    m_lyricsText->setSourceLine(source);
    // New words may switch between timed and untimed, so polling is decided again.
    updateLyricsPositionPolling();
}

void LCRecordAlbumViewController::setLyricsElapsed(double seconds)
{
    if (m_lyricsText)
        m_lyricsText->setElapsed(seconds);
}

void LCRecordAlbumViewController::updateLyricsPositionPolling()
{
    // Polling runs only while the mode is on, the words are timed and the content view exists.
    // Otherwise the timer stops, but the reader and timer are kept for reuse.
    const bool wanted = m_lyricsMode && m_lyricsText && m_lyricsText->isSynced() && contentView();
    if (!wanted) {
        if (m_positionTimer)
            m_positionTimer->stop();
        return;
    }
    if (!m_positionReader) {
        // The reader is made once, from the MPD player's settings. Without an app delegate or
        // player, polling does not start and is tried again on the next call.
        LCAppDelegate *app = appDelegate();
        const std::shared_ptr<cadra::mpd::Player> player = app ? app->iTunes() : nullptr;
        if (!player)
            return;
        m_positionReader = new cadra::mpd::PlaybackPositionReader(player->settings(), this);
        connect(m_positionReader, &cadra::mpd::PlaybackPositionReader::positionRead, this,
                &LCRecordAlbumViewController::lyricsPositionRead);
    }
    if (!m_positionTimer) {
        m_positionTimer = new QTimer(this);
        m_positionTimer->setInterval(kPositionPollMs);
        // Each tick asks the reader, and its answers come back through positionRead.
        connect(m_positionTimer, &QTimer::timeout, m_positionReader,
                &cadra::mpd::PlaybackPositionReader::request);
    }
    if (!m_positionTimer->isActive()) {
        // Asks at once rather than waiting 250 ms for the first tick.
        m_positionReader->request();
        m_positionTimer->start();
    }
}

void LCRecordAlbumViewController::lyricsPositionRead(const cadra::mpd::PlaybackPosition &position)
{
    // A stopped player leaves the mark where it is.
    if (position.state == cadra::mpd::kPlayerStateStopped)
        return;
    setLyricsElapsed(position.elapsed);
}
