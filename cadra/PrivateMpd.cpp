#include "PrivateMpd.h"

#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtDebug>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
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
#include <vector>

// Step-by-step lines for following a run; off unless QT_LOGGING_RULES turns
// "quiven.mpd.debug" on (warnings always show).
namespace {
Q_LOGGING_CATEGORY(lcPrivateMpd, "quiven.mpd", QtInfoMsg)
} // namespace

namespace cadra::mpd {

namespace {

QString socketFileName()
{
    return QStringLiteral("mpd.socket");
}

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

} // namespace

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
    auto failWith = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) {
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            return failWith(QStringLiteral("cannot make %1").arg(QFileInfo(path).absolutePath()));
        if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST)
            return failWith(QStringLiteral("cannot make %1: %2")
                                .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    }
    struct stat st { };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return failWith(QStringLiteral("cannot read %1").arg(path));
    if (!S_ISDIR(st.st_mode))
        return failWith(QStringLiteral("%1 is not a folder").arg(path));
    if (st.st_uid != ::getuid())
        return failWith(QStringLiteral("%1 belongs to another user").arg(path));
    if ((st.st_mode & 0777) != 0700 && ::chmod(QFile::encodeName(path).constData(), 0700) != 0)
        return failWith(QStringLiteral("cannot make %1 private").arg(path));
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
};

PrivateMpd::PrivateMpd(PrivateMpdOptions options, ExitHandler onUnexpectedExit)
    : m_options(std::move(options))
    , m_onUnexpectedExit(std::move(onUnexpectedExit))
    , m_musicDirectory(musicDirectoryFor(m_options.musicDirectory))
    , m_runtimeDirectory(m_options.runtimeDirectory.isEmpty()
                             ? defaultRuntimeDirectory()
                             : QDir::cleanPath(QDir(m_options.runtimeDirectory).absolutePath()))
    , m_dataDirectory(m_options.dataDirectory.isEmpty()
                          ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                              + QStringLiteral("/quiven/mpd")
                          : QDir::cleanPath(QDir(m_options.dataDirectory).absolutePath()))
{
}

PrivateMpd::~PrivateMpd()
{
    stop();
}

QString PrivateMpd::socketPath() const
{
    return m_runtimeDirectory + u'/' + socketFileName();
}

QString PrivateMpd::configPath() const
{
    return m_runtimeDirectory + QStringLiteral("/mpd.conf");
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
    if (m_options.audioOutput == u"null") {
        text += QStringLiteral("audio_output {\n"
                               "    type \"null\"\n"
                               "    name \"Quiven silent output\"\n"
                               "    mixer_type \"software\"\n"
                               "}\n");
    }
    return text;
}

bool PrivateMpd::fail(QString *error, const QString &text)
{
    qWarning("private MPD: %s", qUtf8Printable(text));
    if (error)
        *error = text;
    return false;
}

QString PrivateMpd::errorTail() const
{
    QString tail = tailOf(stderrPath(m_dataDirectory), 2048);
    const QString log = tailOf(logPath(), 2048);
    if (!log.isEmpty())
        tail += (tail.isEmpty() ? QString() : QStringLiteral("\n")) + log;
    return tail;
}

bool PrivateMpd::start(QString *error)
{
    if (isRunning())
        return true;
    const QFileInfo music(m_musicDirectory);
    if (m_musicDirectory.isEmpty() || !music.isDir())
        return fail(error,
                    QStringLiteral("the music folder %1 does not exist").arg(m_musicDirectory));
    QString dirError;
    if (!preparePrivateDirectory(m_runtimeDirectory, &dirError)
        || !preparePrivateDirectory(m_dataDirectory, &dirError))
        return fail(error, dirError);
    if (QFile::encodeName(socketPath()).size() >= qsizetype(sizeof(sockaddr_un::sun_path)))
        return fail(error, QStringLiteral("the socket path %1 is too long").arg(socketPath()));

    // Judged before MPD runs: MPD may write the database when it starts.
    const bool stale = databaseIsStale(databasePath(), m_musicDirectory);

    ConnectionSettings probeSettings = settings();
    probeSettings.timeoutMs = 2000;
    Connection probe(probeSettings);
    bool adopted = false;
    struct stat st { };
    if (::lstat(QFile::encodeName(socketPath()).constData(), &st) == 0) {
        if (probe.open()) {
            adopted = true; // already ours, started by another instance of the program
        } else if (S_ISSOCK(st.st_mode)) {
            ::unlink(QFile::encodeName(socketPath()).constData()); // left by a crash
        }
    }

    if (!adopted) {
        const auto text = configText();
        if (!text)
            return fail(error,
                        QStringLiteral("a folder name holds a line break or another control "
                                       "character; MPD's configuration cannot name it"));
        QSaveFile config(configPath());
        if (!config.open(QIODevice::WriteOnly) || config.write(text->toUtf8()) < 0
            || !config.commit())
            return fail(error, QStringLiteral("cannot write %1").arg(configPath()));
        QFile::setPermissions(configPath(), QFile::ReadOwner | QFile::WriteOwner);

        QString program = m_options.program;
        if (program.isEmpty())
            program = QStandardPaths::findExecutable(QStringLiteral("mpd"));
        if (program.isEmpty())
            return fail(error, QStringLiteral("mpd is not installed"));

        if (!launch(program, error))
            return false;

        QElapsedTimer clock;
        clock.start();
        while (!probe.open()) {
            if (!isRunning()) {
                const QString tail = errorTail();
                stop();
                return fail(error, QStringLiteral("mpd exited at start: %1").arg(tail));
            }
            if (clock.elapsed() > m_options.startTimeoutMs) {
                stop();
                return fail(error, QStringLiteral("mpd does not answer on %1").arg(socketPath()));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        {
            std::lock_guard lock(m_child->mutex);
            m_child->announced = !m_child->exited;
        }
        if (!isRunning()) {
            stop();
            return fail(error, QStringLiteral("mpd exited at start: %1").arg(errorTail()));
        }
        m_started = true;
        qCDebug(lcPrivateMpd, "private MPD: pid %lld, music folder %s",
                static_cast<long long>(processId()), qUtf8Printable(m_musicDirectory));
    }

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
    const pid_t parent = ::getpid();

    auto child = std::make_shared<Child>();
    auto forked = std::make_shared<std::promise<int>>(); // the child's pid, or -errno
    // The watcher thread forks: the kernel's parent-death signal follows the thread that
    // forked, and this one lives exactly as long as MPD does, whoever called start().
    child->watcher = std::thread([&, forked, child = child.get(), onExit = m_onUnexpectedExit] {
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Should we die without stopping it, the kernel stops MPD for us.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent)
                ::_exit(1);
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
    m_child = std::move(child);
    return true;
}

void PrivateMpd::stop()
{
    if (!m_child)
        return;
    Child &child = *m_child;
    {
        std::unique_lock lock(child.mutex);
        child.stopping = true;
        if (!child.exited) {
            ::kill(child.pid, SIGTERM);
            if (!child.changed.wait_for(lock, std::chrono::seconds(10),
                                        [&] { return child.exited; })) {
                ::kill(child.pid, SIGKILL);
                child.changed.wait(lock, [&] { return child.exited; });
            }
        }
    }
    child.watcher.join();
    m_child.reset();
    m_started = false;
}

bool PrivateMpd::isRunning() const
{
    if (!m_child)
        return false;
    std::lock_guard lock(m_child->mutex);
    return !m_child->exited;
}

qint64 PrivateMpd::processId() const
{
    return m_child ? qint64(m_child->pid) : 0;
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
        for (const Pair &p : *counted) {
            if (p.name == "songs")
                return p.value.toLongLong();
        }
        return 0;
    };

    bool reported = false;
    for (;;) {
        const auto status = connection.command({ "status" });
        if (!status)
            return false;
        bool updating = false;
        for (const Pair &p : *status)
            updating = updating || p.name == "updating_db";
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
