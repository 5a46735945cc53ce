/*
 * Looks up one track's lyrics by walking a fixed chain of sources, steered by m_step and
 * m_generation. fetch_load reads the audio file, its sidecar and the cache on a background worker
 * and hands the result back to the main thread through localSourcesDidRead. When none of these
 * answers, nextWebSource picks the LRCLIB get or search and then the page download, each started
 * through get and bounded by abandonIfTooLarge. Every path ends in finishWithWords, finishNotFound
 * or finishFailed, which set the state, store web answers in the cache on a worker and tell the
 * target. cancel bumps the generation so late callbacks from an earlier lookup are dropped.
 */
#include "LBLyricsFetch.h"

#include "LyricsCache.h"
#include "LyricsLocalSources.h"
#include "LyricsText.h"

#include "platform/MainThread.h"
#include "platform/UserDefaults.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <cmath>
#include <memory>
#include <mutex>

using cadra::lyrics::LyricsSource;

namespace cadra::lyrics {

// Maps a source to the short name kept in the cache; None, and any value not listed, falls through
// to "none".
QString sourceName(LyricsSource source)
{
    switch (source) {
    case LyricsSource::File:
        return QStringLiteral("file");
    case LyricsSource::Sidecar:
        return QStringLiteral("sidecar");
    case LyricsSource::Lrclib:
        return QStringLiteral("lrclib");
    case LyricsSource::Page:
        return QStringLiteral("page");
    case LyricsSource::None:
        break;
    }
    return QStringLiteral("none");
}

// Inverse of sourceName, found by trying each real source in turn; "none", an empty name or any
// unknown name gives None.
LyricsSource sourceFromName(const QString &name)
{
    for (const LyricsSource s :
         { LyricsSource::File, LyricsSource::Sidecar, LyricsSource::Lrclib, LyricsSource::Page }) {
        if (sourceName(s) == name)
            return s;
    }
    return LyricsSource::None;
}

FetchOptions FetchOptions::fromUserDefaults(const platform::UserDefaults &defaults)
{
    FetchOptions options;
    // LRCLIB is on when the key was never set (the stored object is invalid) and otherwise follows
    // the stored bool, so only an explicit false turns it off.
    options.lrclib
        = !defaults.objectForKey(LYRICS_LRCLIB_K).isValid() || defaults.boolForKey(LYRICS_LRCLIB_K);
    // A blank or whitespace-only host leaves pageBase invalid, which keeps the page source off; a
    // host that webSourceBase rejects does the same and is only logged.
    const QString host = defaults.stringForKey(LYRICS_PAGEHOST_K).trimmed();
    if (!host.isEmpty()) {
        QString error;
        options.pageBase = webSourceBase(host, &error);
        if (!options.pageBase.isValid())
            qWarning("lyrics: the page host is not used: %s", qUtf8Printable(error));
    }
    options.cacheDirectory = LyricsCache::defaultDirectory();
    options.userAgent = defaultUserAgent();
    return options;
}

QString FetchOptions::pageDomain() const
{
    QString host = pageBase.host();
    if (host.startsWith(QStringLiteral("www."), Qt::CaseInsensitive))
        host.remove(0, 4);
    return host;
}

// Joins the base addresses of the web sources that would be asked, separated by a space; empty
// when none is on. This string is stored with a cached "not found" and compared against it later,
// so turning a source on or off makes that entry stale.
QString FetchOptions::webSourcesAsked() const
{
    QStringList asked;
    if (lrclib && lrclibBase.isValid())
        asked.append(lrclibBase.toString());
    if (pageBase.isValid())
        asked.append(pageBase.toString());
    return asked.join(u' ');
}

QByteArray defaultUserAgent()
{
    // The version text is the build's QUIVEN_VERSION macro, joined in by string-literal
    // concatenation.
    return QByteArrayLiteral("Quiven/" QUIVEN_VERSION " (album player for MPD)");
}

} // namespace cadra::lyrics

// What the worker thread found on the machine: words from the file or its sidecar, the
// file's length, and the cache's entry.
struct LBLyricsFetch::LocalResult {
    // Stays None when neither the file nor the sidecar had words; cached is only filled in that
    // case.
    LyricsSource source = LyricsSource::None;
    QString words;
    double durationSeconds = 0;
    cadra::lyrics::CachedLyrics cached;
};

LBLyricsFetch::LBLyricsFetch(QObject *parent)
    : QObject(parent)
{
}

LBLyricsFetch::~LBLyricsFetch()
{
    // Cancelling aborts any reply in flight and retires the generation; the worker's hand-over
    // also checks its QPointer owner, so a result that arrives after destruction is dropped.
    cancel();
}

QString LBLyricsFetch::string_convertToLetters(const QString &text)
{
    return cadra::lyrics::string_convertToLetters(text);
}

void LBLyricsFetch::cancel()
{
    // Every callback that captured the old value returns early from now on, both the worker's
    // hand-over and the LRCLIB reply lambdas.
    ++m_generation;
    m_step = Step::Idle;
    if (m_connection) {
        QNetworkReply *reply = m_connection;
        m_connection = nullptr;
        // Disconnecting before abort keeps the finished signal that abort raises from reaching
        // this fetcher's handlers.
        reply->disconnect(this);
        reply->abort();
        // deleteLater rather than delete, so a reply whose signal is still being delivered is not
        // freed under it.
        reply->deleteLater();
    }
}

void LBLyricsFetch::fetch_load()
{
    // Cancels first so the previous lookup's generation is retired before this one's is captured
    // below.
    cancel();
    m_lyrics.reset();
    m_source = LyricsSource::None;
    m_finished = false;
    m_failed = false;
    m_webFailed = false;
    m_loadProgress = 0;
    m_step = Step::Local;

    // The file, its sidecar and the cache are read on a worker: a music folder on a slow or
    // sleeping disk must not stop the window.
    const QString path = m_fileLocation;
    // Copies are taken here on the main thread so the worker never reads the fetcher's members.
    const QString artist = m_artist, album = m_album, title = m_track;
    const QString cacheDirectory = m_options.cacheDirectory;
    const QString asked = m_options.webSourcesAsked();
    // The answer comes back through a hand-over of our own: the worker keeps no reference to
    // it once it is posted, so the fetcher is only ever looked at on its own thread.
    struct Handoff {
        std::mutex mutex;
        LocalResult result;
        QPointer<LBLyricsFetch> owner; // main thread only
        quint64 generation = 0;
    };
    // Shared between the worker and the main-thread task; whichever lets go last frees it.
    auto handoff = std::make_shared<Handoff>();
    handoff->owner = this;
    // The generation at the start travels with the result so localSourcesDidRead can tell a stale
    // answer.
    handoff->generation = m_generation;
    platform::runInBackground([handoff = std::move(handoff), path, artist, album, title,
                               cacheDirectory, asked]() mutable {
        LocalResult result;
        const cadra::lyrics::AudioFileLyrics file = cadra::lyrics::lyricsFromAudioFile(path);
        result.durationSeconds = file.durationSeconds;
        // Order of preference: words in the file, then the sidecar, then the cache, which is read
        // only when neither local source has words.
        if (file.words) {
            result.source = LyricsSource::File;
            result.words = *file.words;
        } else if (auto sidecar = cadra::lyrics::lyricsFromSidecar(path)) {
            result.source = LyricsSource::Sidecar;
            result.words = *sidecar;
        } else {
            result.cached = cadra::lyrics::LyricsCache(cacheDirectory).lookup(artist, album, title);
            // A "not found" from other web sources than today's says nothing about these.
            if (result.cached.kind == cadra::lyrics::CachedLyrics::Kind::NotFound
                && result.cached.source != asked)
                result.cached = {};
        }
        {
            // Stored under the lock here and taken out again under it on the main thread.
            const std::lock_guard lock(handoff->mutex);
            handoff->result = std::move(result);
        }
        platform::runOnMainThread([handoff = std::move(handoff)] {
            LocalResult done;
            {
                const std::lock_guard lock(handoff->mutex);
                done = std::move(handoff->result);
            }
            // The QPointer is null if the fetcher was destroyed meanwhile, and then the result is
            // dropped.
            if (LBLyricsFetch *owner = handoff->owner)
                owner->localSourcesDidRead(handoff->generation, done);
        });
    });
}

void LBLyricsFetch::localSourcesDidRead(quint64 generation, const LocalResult &result)
{
    // A later fetch_load or cancel has moved on: either the generation changed or the step left
    // Local.
    if (generation != m_generation || m_step != Step::Local)
        return;
    // The file's length fills in only an unknown duration; one given through setDuration wins. It
    // decides between LRCLIB's get and search.
    if (m_duration <= 0)
        m_duration = result.durationSeconds;
    if (result.source != LyricsSource::None) {
        // Local words are not written to the cache (store is false): the file itself stays their
        // source.
        finishWithWords(result.source, result.words, false);
        return;
    }
    using Kind = cadra::lyrics::CachedLyrics::Kind;
    if (result.cached.kind == Kind::Words) {
        // Cached words are not written back; the cache keeps the source's name, turned back into a
        // LyricsSource here.
        finishWithWords(cadra::lyrics::sourceFromName(result.cached.source), result.cached.words,
                        false);
        return;
    }
    if (result.cached.kind == Kind::NotFound) {
        // A cached not-found, already checked against today's set of web sources, ends the lookup
        // without touching the network.
        finishNotFound(false);
        return;
    }
    // No local words and no usable cache entry: the web sources follow.
    nextWebSource(Step::Local);
}

// Picks the source after the given step: from Local, LRCLIB if it is on; from Local or either
// LRCLIB step, the page if its base is valid; otherwise the chain ends. Example: with LRCLIB off
// and a page host set, Local goes straight to the page, and after Page nothing is left.
void LBLyricsFetch::nextWebSource(Step after)
{
    if (after == Step::Local && m_options.lrclib && m_options.lrclibBase.isValid()) {
        // /api/get needs the length to tell versions apart; without one, the search.
        fetch_lrclib(m_duration <= 0);
        return;
    }
    if ((after == Step::Local || after == Step::LrclibGet || after == Step::LrclibSearch)
        && m_options.pageBase.isValid()) {
        fetch_azlyrics_googlebypass();
        return;
    }
    // A failure anywhere on the chain wins over not-found, so an unreachable source never leaves a
    // "not found" in the cache; the not-found is stored only when some web source was actually
    // asked.
    if (m_webFailed)
        finishFailed(QStringLiteral("a lyrics source could not be reached"));
    else
        finishNotFound(!m_options.webSourcesAsked().isEmpty());
}

QNetworkReply *LBLyricsFetch::get(const QUrl &url)
{
    // Made on first use as a child of the fetcher, so it goes with it.
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    // The timeout counts time without any data, not the length of the whole download.
    request.setTransferTimeout(m_options.timeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      m_options.userAgent.isEmpty() ? cadra::lyrics::defaultUserAgent()
                                                    : m_options.userAgent);
    // Redirects are followed only to addresses as safe as the first (never https to http).
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    QNetworkReply *reply = m_network->get(request);
    // Each request becomes the single current connection; cancel and the handlers compare against
    // it to tell stale replies.
    m_connection = reply;
    return reply;
}

// Example: with the default bound of 2 << 20 = 2097152 bytes, a buffer of 2097152 bytes is kept
// and one of 2097153 is abandoned. An unknown length of -1 never exceeds the bound.
bool LBLyricsFetch::abandonIfTooLarge(QNetworkReply *reply, qint64 size)
{
    if (size <= m_options.maxResponseBytes)
        return false;
    qWarning("lyrics: abandoning %s: more than %lld bytes",
             qUtf8Printable(reply->url().toDisplayString()),
             static_cast<long long>(m_options.maxResponseBytes));
    // Disconnecting first keeps the finished signal raised by abort from running this fetcher's
    // handlers again.
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
    // Cleared only when it is this reply, so a newer request is left alone.
    if (m_connection == reply)
        m_connection = nullptr;
    return true;
}

void LBLyricsFetch::fetch_lrclib(bool search)
{
    m_step = search ? Step::LrclibSearch : Step::LrclibGet;
    QUrl url = m_options.lrclibBase;
    // The API path is appended to whatever path the base already has.
    url.setPath(url.path() + (search ? QStringLiteral("/api/search") : QStringLiteral("/api/get")));
    // Every value fully escaped: a "+" left as it is reads as a space to the server.
    QByteArray query = "track_name=" + QUrl::toPercentEncoding(m_track)
        + "&artist_name=" + QUrl::toPercentEncoding(m_artist);
    // Only get sends album and duration; the duration is rounded to whole seconds, so 213.6
    // becomes 214.
    if (!search) {
        query += "&album_name=" + QUrl::toPercentEncoding(m_album)
            + "&duration=" + QByteArray::number(qint64(std::llround(m_duration)));
    }
    url.setQuery(QString::fromLatin1(query), QUrl::TolerantMode);
    QNetworkReply *reply = get(url);
    // Generation and buffer are captured per request; the buffer is shared by both handlers and
    // lives as long as either connection does.
    const quint64 generation = m_generation;
    auto buffer = std::make_shared<QByteArray>();
    connect(reply, &QNetworkReply::readyRead, this, [this, reply, buffer, generation, search] {
        // A reply left over from an older lookup adds nothing.
        if (generation != m_generation)
            return;
        buffer->append(reply->readAll());
        // Checked on every chunk so an oversized answer is dropped as it grows, not only at the
        // end.
        if (abandonIfTooLarge(reply, buffer->size())) {
            m_webFailed = true;
            nextWebSource(search ? Step::LrclibSearch : Step::LrclibGet);
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, buffer, generation, search] {
        // The rest of the body is read and the reply scheduled for deletion before the generation
        // check, so a stale reply is still freed.
        buffer->append(reply->readAll());
        reply->deleteLater();
        if (generation != m_generation)
            return;
        if (m_connection == reply)
            m_connection = nullptr;
        if (abandonIfTooLarge(reply, buffer->size())) {
            m_webFailed = true;
            nextWebSource(search ? Step::LrclibSearch : Step::LrclibGet);
            return;
        }
        lrclibDidFinish(reply, *buffer, search);
    });
}

void LBLyricsFetch::lrclibDidFinish(QNetworkReply *reply, const QByteArray &body, bool search)
{
    const Step step = search ? Step::LrclibSearch : Step::LrclibGet;
    // Zero when no HTTP answer came at all, as with a network error.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 404) {
        // No record for this length and album: the search may still find the song.
        if (search)
            nextWebSource(step);
        else
            fetch_lrclib(true);
        return;
    }
    // Any other status, or a transport error, counts as a web failure; the log shows the status,
    // or the error text when there is none.
    if (reply->error() != QNetworkReply::NoError || status != 200) {
        qWarning("lyrics: LRCLIB: %s",
                 qUtf8Printable(status ? QString::number(status) : reply->errorString()));
        m_webFailed = true;
        nextWebSource(step);
        return;
    }
    using Kind = cadra::lyrics::LrclibAnswer::Kind;
    const cadra::lyrics::LrclibAnswer answer
        = search ? cadra::lyrics::parseLrclibSearch(body) : cadra::lyrics::parseLrclibRecord(body);
    switch (answer.kind) {
    case Kind::Words:
        finishWithWords(LyricsSource::Lrclib, answer.words, true);
        return;
    case Kind::Instrumental:
        // An instrumental track is shown and cached as the word "Instrumental", which also stops
        // the later sources.
        finishWithWords(LyricsSource::Lrclib, QStringLiteral("Instrumental"), true);
        return;
    // An empty record from get retries as a search; an empty search moves on to the next source.
    case Kind::Nothing:
        if (search)
            nextWebSource(step);
        else
            fetch_lrclib(true);
        return;
    case Kind::Malformed:
        qWarning("lyrics: LRCLIB's answer is not the JSON expected");
        m_webFailed = true;
        nextWebSource(step);
        return;
    }
}

void LBLyricsFetch::fetch_azlyrics_googlebypass()
{
    QUrl url = m_options.pageBase;
    // The page path, built from artist and title only, is appended to the base's own path.
    const QByteArray path = cadra::lyrics::lyricsPagePath(m_artist, m_track);
    url.setPath(url.path() + QString::fromLatin1(path), QUrl::TolerantMode);
    // Kept so fetch_azlyrics can download the same address and lyricsPage_URL can report it.
    m_pageUrl = url;
    fetch_azlyrics();
}

void LBLyricsFetch::fetch_azlyrics()
{
    m_step = Step::Page;
    // An invalid address counts as a web failure, not as not-found.
    if (!m_pageUrl.isValid()) {
        m_webFailed = true;
        nextWebSource(Step::Page);
        return;
    }
    QNetworkReply *reply = get(m_pageUrl);
    // Unlike LRCLIB's, the page's events go to member slots that find the reply through sender()
    // and ignore any reply that is not the current connection.
    connect(reply, &QNetworkReply::metaDataChanged, this,
            &LBLyricsFetch::connection_didReceiveResponse);
    connect(reply, &QNetworkReply::readyRead, this, &LBLyricsFetch::connection_didReceiveData);
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        // No longer the current connection: it was cancelled or abandoned, and only the deletion
        // above is needed.
        if (m_connection != reply)
            return;
        m_connection = nullptr;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // A missing page is a page without words; a server in trouble or no answer at all
        // is a failure, which leaves the words shown as they are.
        if (reply->error() != QNetworkReply::NoError && (status == 0 || status >= 500)) {
            connection_didFailWithError(status ? QString::number(status) : reply->errorString());
            return;
        }
        m_data.append(reply->readAll());
        if (abandonIfTooLarge(reply, m_data.size())) {
            connection_didFailWithError(QStringLiteral("page too large"));
            return;
        }
        connectionDidFinishLoading();
    });
}

void LBLyricsFetch::connection_didReceiveResponse()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply || reply != m_connection)
        return;
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    // -1 when the server gave no length; abandonIfTooLarge never rejects that.
    m_expectedDataLength = length.isValid() ? length.toLongLong() : -1;
    m_encoding = cadra::lyrics::charsetOfContentType(
        reply->header(QNetworkRequest::ContentTypeHeader).toByteArray());
    // Each new response starts with an empty buffer.
    m_data.clear();
    // A declared length past the bound ends the download before any body arrives.
    if (abandonIfTooLarge(reply, m_expectedDataLength))
        connection_didFailWithError(QStringLiteral("page too large"));
}

void LBLyricsFetch::connection_didReceiveData()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply || reply != m_connection)
        return;
    m_data.append(reply->readAll());
    if (abandonIfTooLarge(reply, m_data.size())) {
        connection_didFailWithError(QStringLiteral("page too large"));
        return;
    }
    // Each chunk tells the target through its progress action; m_loadProgress itself is set only
    // when loading ends.
    send(m_loadProgressAction);
}

void LBLyricsFetch::connectionDidFinishLoading()
{
    // The page is decoded and scanned first, which may already finish the lookup; only then is
    // progress set to 1 and reported.
    azlyricsFetch_finishedLoad();
    m_loadProgress = 1.0;
    send(m_loadProgressAction);
}

void LBLyricsFetch::connection_didFailWithError(const QString &error)
{
    qWarning("lyrics: the lyrics page could not be read: %s", qUtf8Printable(error));
    m_webFailed = true;
    // The page is the last web source, so with m_webFailed set this ends in finishFailed.
    nextWebSource(Step::Page);
}

void LBLyricsFetch::azlyricsFetch_finishedLoad()
{
    // Decoded with the charset taken from Content-Type; an empty name means UTF-8.
    m_page = cadra::lyrics::decodeText(m_data, m_encoding);
    azlyricsPage_scanForLyricsPageResults();
}

void LBLyricsFetch::azlyricsPage_scanForLyricsPageResults()
{
    // The page domain is passed so the scan can match the site's licensing comment.
    const cadra::lyrics::PageLyrics found
        = cadra::lyrics::extractPageLyrics(m_page, m_options.pageDomain());
    switch (found.scan) {
    case cadra::lyrics::PageScan::Empty:
        // Nothing came: nothing to say either way.
        finishFailed(QStringLiteral("the lyrics page was empty"));
        return;
    // A page without lyrics is a not-found; nothing follows Page, so the chain ends there.
    case cadra::lyrics::PageScan::NoLyrics:
        nextWebSource(Step::Page);
        return;
    case cadra::lyrics::PageScan::Found:
        finishWithWords(LyricsSource::Page, found.lyrics, true);
        return;
    }
}

// Ends the lookup with words; store is true only for web answers, which are written to the cache
// on a worker under the source's name.
void LBLyricsFetch::finishWithWords(LyricsSource source, const QString &words, bool store)
{
    m_step = Step::Idle;
    m_lyrics = words;
    m_source = source;
    m_finished = true;
    m_loadProgress = 1.0;
    if (store && !m_options.cacheDirectory.isEmpty()) {
        const QString dir = m_options.cacheDirectory, artist = m_artist, album = m_album,
                      title = m_track, name = cadra::lyrics::sourceName(source);
        // Every argument is copied into the task, so it reads none of the fetcher's members after
        // this returns.
        platform::runInBackground(
            [=] { cadra::lyrics::LyricsCache(dir).storeWords(artist, album, title, name, words); });
    }
    // The target's action runs before fetchEnded is emitted.
    send(m_didLoadAction);
    Q_EMIT fetchEnded();
}

// Ends with no words; store asks for a not-found entry keyed by the set of web sources asked.
void LBLyricsFetch::finishNotFound(bool store)
{
    m_step = Step::Idle;
    m_lyrics.reset();
    m_source = LyricsSource::None;
    m_finished = true;
    m_loadProgress = 1.0;
    if (store && !m_options.cacheDirectory.isEmpty()) {
        const QString dir = m_options.cacheDirectory, artist = m_artist, album = m_album,
                      title = m_track, asked = m_options.webSourcesAsked();
        platform::runInBackground([=] {
            // The sources asked are kept in place of a source, so that turning another one
            // on asks again at once.
            cadra::lyrics::LyricsCache(dir).storeNotFound(artist, album, title, asked);
        });
    }
    send(m_didLoadAction);
    Q_EMIT fetchEnded();
}

// Unlike the other two ends, this leaves m_lyrics and m_source alone and does not run the didLoad
// action: only fetchEnded is emitted, and failed() turns true.
void LBLyricsFetch::finishFailed(const QString &why)
{
    qWarning("lyrics: no answer for \"%s\": %s", qUtf8Printable(m_track), qUtf8Printable(why));
    m_step = Step::Idle;
    m_finished = true;
    m_failed = true;
    Q_EMIT fetchEnded();
}

void LBLyricsFetch::send(const Action &action)
{
    // An empty action, or a target already destroyed (the QPointer is null), makes this do
    // nothing.
    if (action && m_target)
        action(m_target);
}
