#include "PrivateMpd.h"

#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtDebug>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QLoggingCategory>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Step-by-step lines for following a run; off unless QT_LOGGING_RULES turns
// "quiven.mpd.debug" on (warnings always show).
namespace {
Q_LOGGING_CATEGORY(lcPrivateMpd, "quiven.mpd", QtInfoMsg)
} // namespace

namespace cadra::mpd {

namespace {

QString stderrPath(const QString &dataDirectory)
{
    return dataDirectory + QStringLiteral("/mpd.err");
}

QString tailOf(const QString &path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    if (file.size() > bytes)
        file.seek(file.size() - bytes);
    return QString::fromUtf8(file.readAll()).trimmed();
}

bool isSocket(const QString &path)
{
    struct stat st { };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// An advisory lock on a file of ours, held while the object lives; the kernel lets go of it
// when the process ends however it ends.
class FileLock final {
public:
    FileLock(const QString &path, int operation)
    {
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0)
            return;
        int rc;
        do {
            rc = ::flock(m_fd, operation);
        } while (rc < 0 && errno == EINTR);
        if (rc != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~FileLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;
    [[nodiscard]] bool held() const { return m_fd >= 0; }
    // Keeps the lock beyond this object: the descriptor is the caller's to close.
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd = -1;
};

// The first line of MPD's own words that says what went wrong, else its last line.
QString mpdReason(const QString &text)
{
    // MPD starts its lines with the time ("Dec 14 01:43 : "), which tells the user nothing.
    static const QRegularExpression stamp(
        QStringLiteral(R"(^[A-Z][a-z]{2} +\d{1,2} \d\d:\d\d(:\d\d)? : )"));
    QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    for (QString &line : lines)
        line = line.trimmed().remove(stamp);
    for (const QString &line : lines) {
        const QString &trimmed = line;
        if (trimmed.contains(QStringLiteral("exception:"), Qt::CaseInsensitive)
            || trimmed.contains(QStringLiteral("error"), Qt::CaseInsensitive)
            || trimmed.contains(QStringLiteral("failed"), Qt::CaseInsensitive))
            return trimmed;
    }
    return lines.isEmpty() ? QString() : lines.last().trimmed();
}

// What preparePrivateDirectory() found wrong with a folder, as the end of a sentence.
QString folderRefusal(const QString &path, const QString &why)
{
    return QStringLiteral("Quiven cannot use the folder %1 for its MPD: %2.").arg(path, why);
}

} // namespace

const QStringList &PrivateMpd::audioOutputNames()
{
    static const QStringList names { QStringLiteral("Automatic"), QStringLiteral("PipeWire"),
                                     QStringLiteral("PulseAudio"), QStringLiteral("ALSA"),
                                     QStringLiteral("none") };
    return names;
}

AudioOutput PrivateMpd::audioOutputNamed(const QString &name)
{
    if (name.compare(QStringLiteral("null"), Qt::CaseInsensitive) == 0)
        return AudioOutput::None;
    const QStringList &names = audioOutputNames();
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return AudioOutput(i);
    }
    return AudioOutput::Automatic;
}

AudioOutput PrivateMpd::chooseAudioOutput(AudioOutput choice, const QString &soundRuntimeDirectory)
{
    if (choice != AudioOutput::Automatic)
        return choice;
    // PipeWire first: where it runs, its PulseAudio socket is only a compatibility layer.
    if (!soundRuntimeDirectory.isEmpty()) {
        if (isSocket(soundRuntimeDirectory + QStringLiteral("/pipewire-0")))
            return AudioOutput::PipeWire;
        if (isSocket(soundRuntimeDirectory + QStringLiteral("/pulse/native")))
            return AudioOutput::PulseAudio;
    }
    return AudioOutput::Alsa;
}

QString PrivateMpd::audioOutputConfig(AudioOutput output)
{
    switch (output) {
    case AudioOutput::PipeWire:
        return QStringLiteral("audio_output {\n"
                              "    type \"pipewire\"\n"
                              "    name \"PipeWire\"\n"
                              "}\n");
    case AudioOutput::PulseAudio:
        return QStringLiteral("audio_output {\n"
                              "    type \"pulse\"\n"
                              "    name \"PulseAudio\"\n"
                              "}\n");
    case AudioOutput::Alsa:
        // The default device may have no mixer control of its own; the software mixer keeps
        // the volume slider working everywhere.
        return QStringLiteral("audio_output {\n"
                              "    type \"alsa\"\n"
                              "    name \"ALSA\"\n"
                              "    device \"default\"\n"
                              "    mixer_type \"software\"\n"
                              "}\n");
    case AudioOutput::None:
        return QStringLiteral("audio_output {\n"
                              "    type \"null\"\n"
                              "    name \"Quiven silent output\"\n"
                              "    mixer_type \"software\"\n"
                              "}\n");
    case AudioOutput::Automatic:
        break;
    }
    return {};
}

QString PrivateMpd::defaultSoundRuntimeDirectory()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime))
        return QDir::cleanPath(runtime);
    return QStringLiteral("/run/user/") + QString::number(::getuid());
}

QString PrivateMpd::musicDirectoryKey(const QString &musicDirectory)
{
    return QString::fromLatin1(QCryptographicHash::hash(QDir::cleanPath(musicDirectory).toUtf8(),
                                                        QCryptographicHash::Sha256)
                                   .left(8)
                                   .toHex());
}

QString PrivateMpd::musicDirectoryFor(const QString &option)
{
    if (!option.isEmpty())
        return QDir::cleanPath(QDir(option).absolutePath());
    const QString stored
        = platform::UserDefaults::standardUserDefaults().stringForKey(kMusicDirectoryKey);
    if (!stored.isEmpty())
        return QDir::cleanPath(QDir(stored).absolutePath());
    return QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
}

QString PrivateMpd::defaultRuntimeDirectory()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime))
        return QDir::cleanPath(runtime) + QStringLiteral("/quiven");
    // Without a runtime folder (as in CI) a folder of our own under the temporary folder;
    // preparePrivateDirectory() makes sure nobody else owns or can enter it.
    return QDir::tempPath() + QStringLiteral("/quiven-") + QString::number(::getuid());
}

bool PrivateMpd::preparePrivateDirectory(const QString &path, QString *error)
{
    auto failWith = [error, &path](const QString &why) {
        if (error)
            *error = folderRefusal(path, why);
        return false;
    };
    auto systemError = [](int err) { return QString::fromLocal8Bit(std::strerror(err)).toLower(); };
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) {
        const QString parent = QFileInfo(path).absolutePath();
        if (!QDir().mkpath(parent)) {
            // mkpath says nothing of why; the first folder it could not make does.
            QString missing = parent;
            while (!QFileInfo(QFileInfo(missing).absolutePath()).isDir()
                   && QFileInfo(missing).absolutePath() != missing)
                missing = QFileInfo(missing).absolutePath();
            const int err = ::mkdir(QFile::encodeName(missing).constData(), 0700) == 0 ? 0 : errno;
            return failWith(
                QStringLiteral("%1 cannot be made (%2)")
                    .arg(missing,
                         err ? systemError(err) : QStringLiteral("it keeps disappearing")));
        }
        if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST)
            return failWith(QStringLiteral("it cannot be made (%1)").arg(systemError(errno)));
    }
    struct stat st { };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return failWith(QStringLiteral("it cannot be read (%1)").arg(systemError(errno)));
    if (S_ISLNK(st.st_mode))
        return failWith(QStringLiteral("it is a symbolic link, which others could redirect"));
    if (!S_ISDIR(st.st_mode))
        return failWith(QStringLiteral("it is not a folder"));
    if (st.st_uid != ::getuid())
        return failWith(QStringLiteral("it belongs to another user"));
    if ((st.st_mode & 0777) != 0700 && ::chmod(QFile::encodeName(path).constData(), 0700) != 0)
        return failWith(QStringLiteral("it cannot be made private (%1)").arg(systemError(errno)));
    return true;
}

std::optional<QString> PrivateMpd::configValue(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (const QChar c : text) {
        // A line break would end the setting and let the rest of a folder name be read as
        // settings of its own.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return std::nullopt;
        if (c == u'"' || c == u'\\')
            out += u'\\';
        out += c;
    }
    out += u'"';
    return out;
}

bool PrivateMpd::databaseIsStale(const QString &databaseFile, const QString &musicDirectory)
{
    const QFileInfo db(databaseFile);
    if (!db.exists())
        return true;
    const QDateTime dbTime = db.lastModified();
    const QDir music(musicDirectory);
    if (QFileInfo(musicDirectory).lastModified() > dbTime)
        return true;
    // A new album usually lands in an artist's folder, which changes that folder's time and
    // not the music folder's; one level down is cheap to look at.
    const QFileInfoList children = music.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo &child : children) {
        if (child.lastModified() > dbTime)
            return true;
    }
    return false;
}

// The launched MPD. Its own thread waits for it to exit, so an exit is noticed at once
// without an event loop, and the child is always reaped.
struct PrivateMpd::Child {
    pid_t pid = 0;
    std::thread watcher;
    std::mutex mutex;
    std::condition_variable changed;
    bool exited = false;
    bool stopping = false;
    // It answered on its socket: from here on an exit is the player going away, before it
    // is a failed start (told by start() itself).
    bool announced = false;
    int status = 0;

    // The watcher holds the child too: when it ends holding the last reference, its own
    // thread object goes with it.
    ~Child()
    {
        if (!watcher.joinable())
            return;
        if (watcher.get_id() == std::this_thread::get_id())
            watcher.detach();
        else
            watcher.join();
    }
};

PrivateMpd::PrivateMpd(PrivateMpdOptions options, ExitHandler onUnexpectedExit)
    : m_options(std::move(options))
    , m_onUnexpectedExit(std::move(onUnexpectedExit))
    , m_musicDirectory(musicDirectoryFor(m_options.musicDirectory))
    , m_runtimeDirectory(m_options.runtimeDirectory.isEmpty()
                             ? defaultRuntimeDirectory()
                             : QDir::cleanPath(QDir(m_options.runtimeDirectory).absolutePath()))
    // One database per music folder: two folders served one after the other (or at once, by
    // two programs of ours) never rebuild each other's.
    , m_dataDirectory(m_options.dataDirectory.isEmpty()
                          ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                              + QStringLiteral("/quiven/mpd/") + musicDirectoryKey(m_musicDirectory)
                          : QDir::cleanPath(QDir(m_options.dataDirectory).absolutePath()))
{
    const QString stored = m_options.audioOutput.isEmpty()
        ? platform::UserDefaults::standardUserDefaults().stringForKey(kAudioOutputKey)
        : m_options.audioOutput;
    m_audioOutput = chooseAudioOutput(audioOutputNamed(stored),
                                      m_options.soundRuntimeDirectory.isEmpty()
                                          ? defaultSoundRuntimeDirectory()
                                          : m_options.soundRuntimeDirectory);
}

QString PrivateMpd::runtimeFile(const QString &suffix) const
{
    // Named after the music folder: a program of ours on another folder runs an MPD of its
    // own beside this one instead of taking this one.
    return m_runtimeDirectory + QStringLiteral("/mpd-") + musicDirectoryKey(m_musicDirectory)
        + suffix;
}

PrivateMpd::~PrivateMpd()
{
    stop();
}

QString PrivateMpd::socketPath() const
{
    return runtimeFile(QStringLiteral(".socket"));
}

QString PrivateMpd::configPath() const
{
    return runtimeFile(QStringLiteral(".conf"));
}

QString PrivateMpd::databasePath() const
{
    return m_dataDirectory + QStringLiteral("/database");
}

QString PrivateMpd::logPath() const
{
    return m_dataDirectory + QStringLiteral("/mpd.log");
}

ConnectionSettings PrivateMpd::settings() const
{
    return ConnectionSettings::unixSocket(socketPath());
}

std::optional<QString> PrivateMpd::configText() const
{
    struct Entry {
        const char *name;
        QString value;
    };
    const Entry entries[] = {
        { "music_directory", m_musicDirectory },
        { "db_file", databasePath() },
        { "state_file", m_dataDirectory + QStringLiteral("/state") },
        { "sticker_file", m_dataDirectory + QStringLiteral("/sticker.sql") },
        { "log_file", logPath() },
        // A socket only: no TCP port is ever opened.
        { "bind_to_address", socketPath() },
        { "zeroconf_enabled", QStringLiteral("no") },
        // Updates are started by us, when the folder changed since the database was written.
        { "auto_update", QStringLiteral("no") },
        // The state file brings back the queue; starting the program must not start music.
        { "restore_paused", QStringLiteral("yes") },
    };
    QString text = QStringLiteral("# Written by Quiven at every start; changes are lost.\n");
    for (const Entry &entry : entries) {
        const auto value = configValue(entry.value);
        if (!value)
            return std::nullopt;
        text += QString::fromLatin1(entry.name) + u' ' + *value + u'\n';
    }
    text += audioOutputConfig(m_audioOutput);
    return text;
}

bool PrivateMpd::fail(QString *error, const QString &text)
{
    qWarning("private MPD: %s", qUtf8Printable(text));
    {
        std::lock_guard lock(m_errorMutex);
        m_lastError = text;
    }
    if (error)
        *error = text;
    return false;
}

QString PrivateMpd::lastError() const
{
    std::lock_guard lock(m_errorMutex);
    return m_lastError;
}

QString PrivateMpd::errorTail() const
{
    QString tail = tailOf(stderrPath(m_dataDirectory), 2048);
    const QString log = tailOf(logPath(), 2048);
    if (!log.isEmpty())
        tail += (tail.isEmpty() ? QString() : QStringLiteral("\n")) + log;
    return tail;
}

bool PrivateMpd::servesOurFolder(Connection &connection, QString *served)
{
    // "config" answers local clients only, which a unix socket makes us.
    const auto config = connection.command({ "config" });
    if (!config)
        return false;
    for (const Pair &p : *config) {
        if (p.name == "music_directory") {
            *served = QDir::cleanPath(QString::fromUtf8(p.value));
            return *served == QDir::cleanPath(m_musicDirectory);
        }
    }
    return false;
}

bool PrivateMpd::start(QString *error)
{
    const std::lock_guard life(m_lifeMutex);
    if (isRunning() && !isDying())
        return true;
    if (const auto exited = child()) {
        // The MPD we launched has exited: its watcher is done, and a new one takes its place.
        exited->watcher.join();
        setChild(nullptr);
        m_started = false;
    }
    if (m_usersFd >= 0) {
        // Looked at afresh below: the MPD we used may be gone, or still there to use again.
        ::close(m_usersFd);
        m_usersFd = -1;
    }
    {
        std::lock_guard lock(m_errorMutex);
        m_lastError.clear();
    }
    const QFileInfo music(m_musicDirectory);
    if (m_musicDirectory.isEmpty() || !music.isDir())
        return fail(error,
                    QStringLiteral("The music folder %1 does not exist.").arg(m_musicDirectory));
    QString dirError;
    if (!preparePrivateDirectory(m_runtimeDirectory, &dirError)
        || !preparePrivateDirectory(m_dataDirectory, &dirError))
        return fail(error, dirError);
    if (QFile::encodeName(socketPath()).size() >= qsizetype(sizeof(sockaddr_un::sun_path)))
        return fail(error,
                    QStringLiteral("The path of MPD's socket, %1, is too long for a socket.")
                        .arg(socketPath()));

    // Two programs of ours starting at once must not both launch an MPD on one socket and
    // one database: whoever comes second waits here and then finds the first one's MPD.
    const FileLock starting(runtimeFile(QStringLiteral(".lock")), LOCK_EX);
    if (!starting.held())
        return fail(
            error,
            folderRefusal(m_runtimeDirectory, QStringLiteral("its lock file cannot be made")));

    // Judged before MPD runs: MPD may write the database when it starts.
    const bool stale = databaseIsStale(databasePath(), m_musicDirectory);

    ConnectionSettings probeSettings = settings();
    probeSettings.timeoutMs = 2000;
    Connection probe(probeSettings);
    m_adopted = false;
    struct stat st { };
    if (::lstat(QFile::encodeName(socketPath()).constData(), &st) == 0) {
        if (probe.open()) {
            QString served;
            if (!servesOurFolder(probe, &served))
                return fail(
                    error,
                    QStringLiteral("Another MPD answers on %1 and serves %2, not the music "
                                   "folder %3.")
                        .arg(socketPath(),
                             served.isEmpty() ? QStringLiteral("an unknown folder") : served,
                             m_musicDirectory));
            m_adopted = true; // started by another program of ours on this folder
            qInfo("private MPD: using the one already running on %s",
                  qUtf8Printable(m_musicDirectory));
        } else if (S_ISSOCK(st.st_mode)) {
            ::unlink(QFile::encodeName(socketPath()).constData()); // left by a crash
        }
    }

    if (!m_adopted) {
        const auto text = configText();
        if (!text)
            return fail(error,
                        QStringLiteral("A folder name holds a line break or another control "
                                       "character; MPD's configuration cannot name it."));
        QSaveFile config(configPath());
        if (!config.open(QIODevice::WriteOnly) || config.write(text->toUtf8()) < 0
            || !config.commit())
            return fail(error,
                        QStringLiteral("Quiven cannot write MPD's configuration %1: %2.")
                            .arg(configPath(), config.errorString()));
        QFile::setPermissions(configPath(), QFile::ReadOwner | QFile::WriteOwner);

        QString program = m_options.program;
        if (program.isEmpty())
            program = QStandardPaths::findExecutable(QStringLiteral("mpd"));
        if (program.isEmpty())
            return fail(error,
                        QStringLiteral("MPD is not installed (no mpd program on the PATH)."));

        if (!launch(program, error))
            return false;

        QElapsedTimer clock;
        clock.start();
        while (!probe.open()) {
            if (!isRunning()) {
                const QString reason = mpdReason(errorTail());
                stopHoldingLock(true);
                return fail(error,
                            reason.isEmpty()
                                ? QStringLiteral("MPD stopped as it started.")
                                : QStringLiteral("MPD could not start: %1").arg(reason));
            }
            if (clock.elapsed() > m_options.startTimeoutMs) {
                stopHoldingLock(true);
                return fail(
                    error,
                    QStringLiteral("MPD started but does not answer on %1.").arg(socketPath()));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        if (const auto launched = child()) {
            std::lock_guard lock(launched->mutex);
            launched->announced = !launched->exited;
        }
        if (!isRunning()) {
            const QString reason = mpdReason(errorTail());
            stopHoldingLock(true);
            return fail(error, QStringLiteral("MPD could not start: %1").arg(reason));
        }
        m_started = true;
        QSaveFile pidFile(runtimeFile(QStringLiteral(".pid")));
        if (pidFile.open(QIODevice::WriteOnly)) {
            pidFile.write(QByteArray::number(processId()));
            pidFile.commit();
        }
        static const char *const outputNames[]
            = { "automatic", "PipeWire", "PulseAudio", "ALSA", "none" };
        qCDebug(lcPrivateMpd, "private MPD: pid %lld, music folder %s, audio output %s",
                static_cast<long long>(processId()), qUtf8Printable(m_musicDirectory),
                outputNames[int(m_audioOutput)]);
    }

    // Counted as a user of this MPD until stop(); taken while `starting` is held, so a last
    // user stopping it cannot slip in between.
    FileLock use(runtimeFile(QStringLiteral(".users")), LOCK_SH);
    m_usersFd = use.release();

    if (stale) {
        if (probe.command({ "update" })) {
            m_updateRequested = true;
            m_updateReported = false;
            qCDebug(lcPrivateMpd,
                    "private MPD: the database is older than the music folder; updating");
        } else {
            qWarning("private MPD: update refused: %s", qUtf8Printable(probe.errorString()));
        }
    }
    return true;
}

bool PrivateMpd::launch(const QString &program, QString *error)
{
    // fork and exec rather than QProcess: QProcess starts children in a way ThreadSanitizer
    // cannot follow, and everything here can be prepared before the fork, so the child only
    // makes system calls before exec.
    const std::string path = QFile::encodeName(program).toStdString();
    const std::string config = QFile::encodeName(configPath()).toStdString();
    const char *argv[] = { path.c_str(), "--no-daemon", config.c_str(), nullptr };
    const std::string errPath = QFile::encodeName(stderrPath(m_dataDirectory)).toStdString();
    // What MPD prints before it opens its log goes to a file of ours, shown when it fails.
    const int errFd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int nullFd = ::open("/dev/null", O_RDWR | O_CLOEXEC);

    auto child = std::make_shared<Child>();
    auto forked = std::make_shared<std::promise<int>>(); // the child's pid, or -errno
    // The watcher thread forks: the kernel's parent-death signal follows the thread that
    // forked, and this one lives exactly as long as MPD does, whoever called start().
    // The thread holds the child's state itself: when another program of ours still uses MPD
    // as we stop, the thread is let go and outlives this object.
    child->watcher = std::thread([&, forked, child, onExit = m_onUnexpectedExit] {
        const pid_t pid = ::fork();
        if (pid == 0) {
            // A session of its own: MPD may serve other programs of ours after we end, so
            // neither our end nor a Ctrl+C in our terminal may take it down.
            ::setsid();
            if (nullFd >= 0) {
                ::dup2(nullFd, STDIN_FILENO);
                ::dup2(nullFd, STDOUT_FILENO);
            }
            if (errFd >= 0)
                ::dup2(errFd, STDERR_FILENO);
            ::execv(argv[0], const_cast<char *const *>(argv));
            ::_exit(127);
        }
        child->pid = pid;
        forked->set_value(pid < 0 ? -errno : int(pid));
        // Nothing captured by reference is touched after this point: launch() may be gone.
        if (pid < 0)
            return;
        int status = 0;
        pid_t reaped;
        do {
            reaped = ::waitpid(pid, &status, 0);
        } while (reaped < 0 && errno == EINTR);
        bool report;
        {
            std::lock_guard lock(child->mutex);
            child->exited = true;
            child->status = status;
            report = child->announced && !child->stopping;
        }
        child->changed.notify_all();
        if (report && onExit) {
            const QString how = WIFSIGNALED(status)
                ? QStringLiteral("signal %1").arg(WTERMSIG(status))
                : QStringLiteral("code %1").arg(WEXITSTATUS(status));
            onExit(QStringLiteral("the private MPD exited (%1)").arg(how));
        }
    });
    const int pid = forked->get_future().get();
    if (errFd >= 0)
        ::close(errFd);
    if (nullFd >= 0)
        ::close(nullFd);
    if (pid < 0) {
        child->watcher.join();
        return fail(error,
                    QStringLiteral("cannot start mpd: %1")
                        .arg(QString::fromLocal8Bit(std::strerror(-pid))));
    }
    setChild(std::move(child));
    return true;
}

void PrivateMpd::stop()
{
    const std::lock_guard life(m_lifeMutex);
    if (!child() && m_usersFd < 0)
        return;
    // Serialised with start(): a program starting to use this MPD right now either counts
    // as a user before we look, or finds no MPD and launches one.
    const FileLock stopping(runtimeFile(QStringLiteral(".lock")), LOCK_EX);
    stopHoldingLock(stopping.held());
}

void PrivateMpd::stopHoldingLock(bool serialised)
{
    if (m_usersFd >= 0) {
        ::close(m_usersFd);
        m_usersFd = -1;
    }
    const FileLock lastUser(runtimeFile(QStringLiteral(".users")), LOCK_EX | LOCK_NB);
    const bool others = serialised && !lastUser.held();

    if (const auto launched = this->child()) {
        Child &child = *launched;
        std::unique_lock lock(child.mutex);
        child.stopping = true;
        if (others && !child.exited) {
            lock.unlock();
            qInfo("private MPD: still used by another program of ours; left running");
            child.watcher.detach();
            setChild(nullptr);
            m_started = false;
            return;
        }
        if (!child.exited) {
            ::kill(child.pid, SIGTERM);
            // A stopped MPD (SIGSTOP) would take the request to end only once it runs again.
            ::kill(child.pid, SIGCONT);
            if (!child.changed.wait_for(lock, std::chrono::seconds(10),
                                        [&] { return child.exited; })) {
                ::kill(child.pid, SIGKILL);
                child.changed.wait(lock, [&] { return child.exited; });
            }
        }
        lock.unlock();
        child.watcher.join();
        setChild(nullptr);
        m_started = false;
        ::unlink(QFile::encodeName(runtimeFile(QStringLiteral(".pid"))).constData());
        return;
    }
    if (!others)
        stopUnowned();
}

void PrivateMpd::stopUnowned()
{
    // The last user of an MPD another program of ours launched: its process id is in the
    // pid file, and its command line names our configuration (a reused process id does not).
    QFile pidFile(runtimeFile(QStringLiteral(".pid")));
    if (!pidFile.open(QIODevice::ReadOnly))
        return;
    bool ok = false;
    const qint64 pid = pidFile.readAll().trimmed().toLongLong(&ok);
    if (!ok || pid <= 1)
        return;
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!cmdline.open(QIODevice::ReadOnly)
        || !cmdline.readAll().contains(QFile::encodeName(configPath())))
        return;
    ::kill(pid_t(pid), SIGTERM);
    ::kill(pid_t(pid), SIGCONT);
    ConnectionSettings quick = settings();
    quick.timeoutMs = 500;
    auto answers = [&quick] { return Connection(quick).open(); };
    QElapsedTimer clock;
    clock.start();
    // Not our child, so not ours to reap: gone when kill(0) says so, or (a zombie waiting
    // for whoever adopted it) when it no longer answers on its socket.
    while (::kill(pid_t(pid), 0) == 0 && clock.elapsed() < 10000) {
        if (clock.elapsed() > 200 && !answers())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (::kill(pid_t(pid), 0) == 0 && answers())
        ::kill(pid_t(pid), SIGKILL);
    qInfo("private MPD: stopped pid %lld, the last program using it has let go",
          static_cast<long long>(pid));
    ::unlink(QFile::encodeName(runtimeFile(QStringLiteral(".pid"))).constData());
}

bool PrivateMpd::isDying()
{
    const auto launched = child();
    if (!launched)
        return false;
    ConnectionSettings quick = settings();
    quick.timeoutMs = 1000;
    Connection probe(quick);
    // A stopped MPD (SIGSTOP) lets the kernel take the connection and then says nothing: that
    // one is alive. One that refuses or drops the connection has lost its socket, which the
    // kernel closes the moment the process dies.
    if (probe.open() || probe.errorKind() == ErrorKind::Timeout)
        return false;
    // Its watcher sees the exit a moment later; a killed process is reaped within moments,
    // so the wait is short unless MPD really lives on without its socket.
    std::unique_lock lock(launched->mutex);
    return launched->changed.wait_for(lock, std::chrono::seconds(5),
                                      [&] { return launched->exited; });
}

bool PrivateMpd::isRunning() const
{
    const auto launched = child();
    if (!launched)
        return false;
    std::lock_guard lock(launched->mutex);
    return !launched->exited;
}

qint64 PrivateMpd::processId() const
{
    const auto launched = child();
    return launched ? qint64(launched->pid) : 0;
}

std::shared_ptr<PrivateMpd::Child> PrivateMpd::child() const
{
    std::lock_guard lock(m_childMutex);
    return m_child;
}

void PrivateMpd::setChild(std::shared_ptr<Child> child)
{
    std::lock_guard lock(m_childMutex);
    m_child = std::move(child);
}

bool PrivateMpd::waitForDatabase(int pollMs)
{
    ConnectionSettings s = settings();
    s.timeoutMs = 10000;
    Connection connection(s);
    if (!connection.open())
        return false;

    auto post = [object = static_cast<const void *>(this)](qint64 songs, bool finished) {
        platform::runOnMainThread([object, songs, finished] {
            platform::NotificationCenter::defaultCenter().post(
                kPlayerDatabaseUpdateNotification, object,
                { { QStringLiteral("Songs"), songs }, { QStringLiteral("Finished"), finished } });
        });
    };
    auto songsSoFar = [&connection]() -> qint64 {
        // Counts what the update has put in the database so far; "stats" only changes when
        // the update is over.
        const auto counted = connection.command({ "count", "(base '')" });
        if (!counted)
            return -1;
        return valueOf(*counted, "songs").toLongLong();
    };

    bool reported = false;
    for (;;) {
        const auto status = connection.command({ "status" });
        if (!status)
            return false;
        // MPD names the update's job while one runs.
        const bool updating = !valueOf(*status, "updating_db").isEmpty();
        const qint64 songs = songsSoFar();
        if (songs < 0)
            return false;
        if (updating) {
            post(songs, false);
            reported = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(qMax(pollMs, 10)));
            continue;
        }
        // The update we asked for may have ended before the first look; its end is still
        // reported, once.
        if (reported || (m_updateRequested.load() && !m_updateReported.exchange(true))) {
            m_updateReported = true;
            qCDebug(lcPrivateMpd, "private MPD: database ready, %lld songs",
                    static_cast<long long>(songs));
            post(songs, true);
        }
        return true;
    }
}

} // namespace cadra::mpd
