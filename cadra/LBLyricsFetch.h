#pragma once

// One track's lyrics. The sources are asked in turn and the first with words wins: the
// words stored in the audio file, a sidecar file beside it, the words cache, LRCLIB, and a
// lyrics page site when the user has named its host. The target hears of the result through
// its two actions, on the thread the fetcher lives on (the main thread in the program).

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace platform {
class UserDefaults;
}

// Settings of the lyrics feature. The first is the feature's switch.
inline const QString LYRICS_DOSPROMPTFEATURE_K = QStringLiteral("LYRICS_DOSPROMPTFEATURE_K");
// Whether LRCLIB is asked (on unless switched off).
inline const QString LYRICS_LRCLIB_K = QStringLiteral("LYRICS_LRCLIB_K");
// The host of the lyrics page site; empty leaves that source off.
inline const QString LYRICS_PAGEHOST_K = QStringLiteral("LYRICS_PAGEHOST_K");

namespace cadra::lyrics {

enum class LyricsSource { None, File, Sidecar, Lrclib, Page };
// "none", "file", "sidecar", "lrclib", "page".
[[nodiscard]] QString sourceName(LyricsSource source);
[[nodiscard]] LyricsSource sourceFromName(const QString &name);

struct FetchOptions {
    bool lrclib = true;
    QUrl lrclibBase = QUrl(QStringLiteral("https://lrclib.net"));
    // Invalid: the page source is off.
    QUrl pageBase;
    // Empty: no cache.
    QString cacheDirectory;
    // Of silence while waiting for an answer.
    int timeoutMs = 10000;
    // A page or answer beyond this is abandoned: lyrics are a few kilobytes.
    qint64 maxResponseBytes = qint64(2) << 20;
    QByteArray userAgent;

    // From the settings: LRCLIB's switch and the page host; the cache's default folder.
    [[nodiscard]] static FetchOptions fromUserDefaults(const platform::UserDefaults &defaults);
    // The site's name in its licensing comment: the page host without a leading "www.".
    [[nodiscard]] QString pageDomain() const;
    // Which web sources are asked, so a "not found" from fewer sources is not trusted.
    [[nodiscard]] QString webSourcesAsked() const;
};

[[nodiscard]] QByteArray defaultUserAgent();

} // namespace cadra::lyrics

class LBLyricsFetch final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LBLyricsFetch)

public:
    // A message sent to the target with no argument.
    using Action = std::function<void(QObject *target)>;
    template<class T> [[nodiscard]] static Action action(void (T::*member)())
    {
        return [member](QObject *target) {
            if (auto *t = qobject_cast<T *>(target))
                (t->*member)();
        };
    }

    explicit LBLyricsFetch(QObject *parent = nullptr);
    ~LBLyricsFetch() override;

    [[nodiscard]] QString artist() const { return m_artist; }
    void setArtist(const QString &artist) { m_artist = artist; }
    [[nodiscard]] QString track() const { return m_track; }
    void setTrack(const QString &track) { m_track = track; }
    [[nodiscard]] QObject *target() const { return m_target; }
    void setTarget(QObject *target) { m_target = target; }
    [[nodiscard]] const Action &didLoad_action() const { return m_didLoadAction; }
    void setDidLoad_action(Action action) { m_didLoadAction = std::move(action); }
    [[nodiscard]] const Action &loadProgress_action() const { return m_loadProgressAction; }
    void setLoadProgress_action(Action action) { m_loadProgressAction = std::move(action); }
    [[nodiscard]] QNetworkReply *URLConnection() const { return m_connection; }
    [[nodiscard]] const QByteArray &azlyrics_data() const { return m_data; }
    [[nodiscard]] const QString &azlyrics_page() const { return m_page; }
    [[nodiscard]] qint64 expectedDataLength() const { return m_expectedDataLength; }
    // The response's character set by its IANA name; empty means UTF-8.
    [[nodiscard]] const QByteArray &content_stringEncoding() const { return m_encoding; }
    [[nodiscard]] const QUrl &lyricsPage_URL() const { return m_pageUrl; }
    [[nodiscard]] const std::optional<QString> &lyrics() const { return m_lyrics; }
    [[nodiscard]] double loadProgress() const { return m_loadProgress; }

    // What the sources before the web and LRCLIB need besides artist and title.
    [[nodiscard]] QString album() const { return m_album; }
    void setAlbum(const QString &album) { m_album = album; }
    // The audio file on this machine; empty when MPD's music folder is out of reach.
    [[nodiscard]] QString fileLocation() const { return m_fileLocation; }
    void setFileLocation(const QString &path) { m_fileLocation = path; }
    // Seconds; 0 when unknown (the file's own length is used when it can be read).
    [[nodiscard]] double duration() const { return m_duration; }
    void setDuration(double seconds) { m_duration = seconds; }
    [[nodiscard]] const cadra::lyrics::FetchOptions &options() const { return m_options; }
    void setOptions(cadra::lyrics::FetchOptions options) { m_options = std::move(options); }

    // Where the words came from; None until found.
    [[nodiscard]] cadra::lyrics::LyricsSource lyricsSource() const { return m_source; }
    // Every source has been asked (or one answered), with or without words.
    [[nodiscard]] bool isFinished() const { return m_finished; }
    // Ended without an answer because a web source could not be reached or failed.
    [[nodiscard]] bool failed() const { return m_failed; }

    // Starts the lookup, cancelling this fetcher's lookup in progress.
    void fetch_load();
    // The lyrics page's address from artist and title, then its download.
    void fetch_azlyrics_googlebypass();
    [[nodiscard]] static QString string_convertToLetters(const QString &text);
    void fetch_azlyrics();
    void azlyricsFetch_finishedLoad();
    void azlyricsPage_scanForLyricsPageResults();

    // The page download's events.
    void connection_didReceiveResponse();
    void connection_didReceiveData();
    void connectionDidFinishLoading();
    void connection_didFailWithError(const QString &error);

Q_SIGNALS:
    // The lookup has ended, whichever way (also when the target is not told).
    void fetchEnded();

private:
    struct LocalResult;
    enum class Step { Idle, Local, LrclibGet, LrclibSearch, Page };

    void cancel();
    void localSourcesDidRead(quint64 generation, const LocalResult &result);
    void fetch_lrclib(bool search);
    void lrclibDidFinish(QNetworkReply *reply, const QByteArray &body, bool search);
    void nextWebSource(Step after);
    void finishWithWords(cadra::lyrics::LyricsSource source, const QString &words, bool store);
    void finishNotFound(bool store);
    void finishFailed(const QString &why);
    void send(const Action &action);
    [[nodiscard]] QNetworkReply *get(const QUrl &url);
    // True when the reply grew past the bound (and was abandoned).
    bool abandonIfTooLarge(QNetworkReply *reply, qint64 size);

    QString m_artist;
    QString m_track;
    QPointer<QObject> m_target;
    Action m_didLoadAction;
    Action m_loadProgressAction;
    QPointer<QNetworkReply> m_connection;
    QByteArray m_data;
    QString m_page;
    qint64 m_expectedDataLength = -1;
    QByteArray m_encoding;
    QUrl m_pageUrl;
    std::optional<QString> m_lyrics;
    double m_loadProgress = 0;

    QString m_album;
    QString m_fileLocation;
    double m_duration = 0;
    cadra::lyrics::FetchOptions m_options;
    cadra::lyrics::LyricsSource m_source = cadra::lyrics::LyricsSource::None;
    bool m_finished = false;
    bool m_failed = false;
    bool m_webFailed = false;
    Step m_step = Step::Idle;
    quint64 m_generation = 0;
    QNetworkAccessManager *m_network = nullptr;
};
