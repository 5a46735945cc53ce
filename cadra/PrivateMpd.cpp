#include "PrivateMpd.h"

#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtDebug>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <thread>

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
    const QString stored = platform::UserDefaults::standardUserDefaults().stringForKey(
        kMusicDirectoryKey);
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
    struct stat st{};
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

PrivateMpd::PrivateMpd(PrivateMpdOptions options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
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
    struct Entry
    {
        const char *name;
        QString value;
    };
    const Entry entries[] = {
        {"music_directory", m_musicDirectory},
        {"db_file", databasePath()},
        {"state_file", m_dataDirectory + QStringLiteral("/state")},
        {"sticker_file", m_dataDirectory + QStringLiteral("/sticker.sql")},
        {"log_file", logPath()},
        // A socket only: no TCP port is ever opened.
        {"bind_to_address", socketPath()},
        {"zeroconf_enabled", QStringLiteral("no")},
        // Updates are started by us, when the folder changed since the database was written.
        {"auto_update", QStringLiteral("no")},
        // The state file brings back the queue; starting the program must not start music.
        {"restore_paused", QStringLiteral("yes")},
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
        return fail(error, QStringLiteral("the music folder %1 does not exist").arg(m_musicDirectory));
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
    struct stat st{};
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
            return fail(error, QStringLiteral("a folder name holds a line break; MPD's "
                                              "configuration cannot name it"));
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

        QFile::remove(stderrPath(m_dataDirectory));
        m_stopping = false;
        m_process = new QProcess(this);
        m_process->setProgram(program);
        m_process->setArguments({QStringLiteral("--no-daemon"), configPath()});
        m_process->setStandardOutputFile(QProcess::nullDevice());
        m_process->setStandardErrorFile(stderrPath(m_dataDirectory));
        // Should we die without stopping it, the kernel stops MPD for us.
        m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        connect(m_process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus) {
            if (!m_stopping)
                Q_EMIT exitedUnexpectedly(QStringLiteral("the private MPD exited (code %1)").arg(code));
        });
        m_process->start();
        if (!m_process->waitForStarted(5000)) {
            const QString why = m_process->errorString();
            delete m_process;
            m_process = nullptr;
            return fail(error, QStringLiteral("mpd did not start: %1").arg(why));
        }

        QElapsedTimer clock;
        clock.start();
        while (!probe.open()) {
            // Also the pause between attempts; it notices at once when MPD gives up.
            if (m_process->waitForFinished(25)) {
                const QString tail = errorTail();
                m_stopping = true;
                delete m_process;
                m_process = nullptr;
                return fail(error, QStringLiteral("mpd exited at start: %1").arg(tail));
            }
            if (clock.elapsed() > m_options.startTimeoutMs) {
                stop();
                return fail(error, QStringLiteral("mpd does not answer on %1").arg(socketPath()));
            }
        }
        m_started = true;
        qInfo("private MPD: pid %lld, music folder %s", static_cast<long long>(processId()),
              qUtf8Printable(m_musicDirectory));
    }

    if (stale) {
        if (probe.command({"update"})) {
            m_updateRequested = true;
            m_updateReported = false;
            qInfo("private MPD: the database is older than the music folder; updating");
        } else {
            qWarning("private MPD: update refused: %s", qUtf8Printable(probe.errorString()));
        }
    }
    return true;
}

void PrivateMpd::stop()
{
    if (!m_process)
        return;
    m_stopping = true;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(10000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    delete m_process;
    m_process = nullptr;
    m_started = false;
}

bool PrivateMpd::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

qint64 PrivateMpd::processId() const
{
    return m_process ? m_process->processId() : 0;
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
                {{QStringLiteral("Songs"), songs}, {QStringLiteral("Finished"), finished}});
        });
    };
    auto songsSoFar = [&connection]() -> qint64 {
        // Counts what the update has put in the database so far; "stats" only changes when
        // the update is over.
        const auto counted = connection.command({"count", "(base '')"});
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
        const auto status = connection.command({"status"});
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
            qInfo("private MPD: database ready, %lld songs", static_cast<long long>(songs));
            post(songs, true);
        }
        return true;
    }
}

} // namespace cadra::mpd
