#include "MpdFixture.h"

#include "tools/FixtureLibrary.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace testsupport {

namespace {

QString quoted(const QString &value)
{
    QString out = value;
    out.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return u'"' + out + u'"';
}

bool setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

MpdFixture::MpdFixture(Options options)
    : m_options(std::move(options))
{
}

MpdFixture::~MpdFixture()
{
    stop();
}

QString MpdFixture::socketPath() const
{
    return m_dir.filePath(QStringLiteral("mpd.socket"));
}

cadra::mpd::ConnectionSettings MpdFixture::settings() const
{
    auto s = cadra::mpd::ConnectionSettings::unixSocket(socketPath(), m_options.password);
    s.timeoutMs = 10000;
    return s;
}

QString MpdFixture::log() const
{
    QFile file(m_dir.filePath(QStringLiteral("mpd.log")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

qint64 MpdFixture::processId() const
{
    return m_pid;
}

bool MpdFixture::isRunning()
{
    if (m_pid <= 0)
        return false;
    int status = 0;
    if (::waitpid(pid_t(m_pid), &status, WNOHANG) == pid_t(m_pid)) {
        m_pid = 0; // exited and reaped
        return false;
    }
    return true;
}

bool MpdFixture::start(QString *error)
{
    // On a machine busy with parallel builds and tests MPD now and then fails to come up in
    // time; a second start almost always succeeds, and a real fault fails all three.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (error)
            error->clear();
        if (startOnce(error))
            return true;
    }
    return false;
}

bool MpdFixture::startOnce(QString *error)
{
    if (!m_dir.isValid())
        return setError(error, QStringLiteral("no temporary folder"));
    const QString mpd = QStandardPaths::findExecutable(
        QStringLiteral("mpd"), { QStringLiteral("/usr/bin"), QStringLiteral("/usr/local/bin") });
    if (mpd.isEmpty())
        return setError(error, QStringLiteral("mpd is not installed"));

    QString music = m_options.musicDirectory;
    if (music.isEmpty()) {
        music = m_dir.filePath(QStringLiteral("music"));
        QDir().mkpath(music);
    }
    QString db = m_options.databaseFile;
    if (db.isEmpty())
        db = m_dir.filePath(QStringLiteral("database"));

    QDir().mkpath(m_dir.filePath(QStringLiteral("playlists")));
    QStringList conf;
    conf << QStringLiteral("music_directory %1").arg(quoted(music))
         << QStringLiteral("db_file %1").arg(quoted(db))
         << QStringLiteral("log_file %1").arg(quoted(m_dir.filePath(QStringLiteral("mpd.log"))))
         << QStringLiteral("bind_to_address %1").arg(quoted(socketPath()))
         // Stored playlists: what a client keeps of another's queue goes here.
         << QStringLiteral("playlist_directory %1")
                .arg(quoted(m_dir.filePath(QStringLiteral("playlists"))))
         << QStringLiteral("zeroconf_enabled \"no\"") << QStringLiteral("auto_update \"no\"")
         // MPD (0.23) can leave a "status" unanswered while its decoder has finished a song
         // and the output still plays the song's last 64 chunks: its player thread misses the
         // request's wake-up and waits for the output. For the fixture's 8 kHz mono tracks
         // 64 chunks are 16 seconds, more than a whole track, so a status could hang until
         // the track ended, past a client's request timeout. Decoded at 96 kHz, 32 bits,
         // stereo a chunk lasts 5 ms, and such a wait a third of a second at most.
         << QStringLiteral("audio_output_format \"96000:32:2\"")
         << (!m_options.audioOutputBlock.isEmpty()
                 ? m_options.audioOutputBlock
                 : QStringLiteral("audio_output {\n  type \"null\"\n  name \"null\"\n%1}")
                       .arg(m_options.mixerType.isEmpty() ? QString()
                                                          : QStringLiteral("  mixer_type %1\n")
                                                                .arg(quoted(m_options.mixerType))));
    if (m_options.stickers)
        conf << QStringLiteral("sticker_file %1")
                    .arg(quoted(m_dir.filePath(QStringLiteral("sticker.sql"))));
    if (!m_options.metadataToUse.isEmpty())
        conf << QStringLiteral("metadata_to_use %1").arg(quoted(m_options.metadataToUse));
    if (!m_options.password.isEmpty()) {
        conf << QStringLiteral("password %1")
                    .arg(quoted(m_options.password + QStringLiteral("@read,add,control,admin")))
             << QStringLiteral("default_permissions \"\"");
    }
    if (m_options.maxOutputBufferKiB > 0)
        conf << QStringLiteral("max_output_buffer_size \"%1\"").arg(m_options.maxOutputBufferKiB);

    const QString confPath = m_dir.filePath(QStringLiteral("mpd.conf"));
    QFile confFile(confPath);
    if (!confFile.open(QIODevice::WriteOnly)
        || confFile.write(conf.join(u'\n').toUtf8() + '\n') < 0)
        return setError(error, QStringLiteral("cannot write %1").arg(confPath));
    confFile.close();

    // fork and exec rather than QProcess: QProcess starts children in a way that
    // ThreadSanitizer cannot follow, after which it reports races on the starting thread
    // that are not there. Everything the child needs is prepared before the fork.
    const std::string program = mpd.toStdString();
    const std::string config = QFile::encodeName(confPath).toStdString();
    const char *argv[] = { program.c_str(), "--no-daemon", config.c_str(), nullptr };
    // MPD's messages go to its log file (shown when the start fails); what it prints before
    // opening the log is noise about plugins this machine lacks.
    const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        if (devNull >= 0)
            ::close(devNull);
        return setError(error, QStringLiteral("cannot start mpd: %1").arg(qt_error_string(errno)));
    }
    if (pid == 0) {
        // A test that dies (an assertion that aborts, a sanitizer stopping at its first
        // report) must not leave its MPD running: the kernel stops MPD with its parent.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(127);
        if (devNull >= 0) {
            ::dup2(devNull, STDOUT_FILENO);
            ::dup2(devNull, STDERR_FILENO);
        }
        ::execv(argv[0], const_cast<char *const *>(argv));
        ::_exit(127);
    }
    if (devNull >= 0)
        ::close(devNull);
    m_pid = pid;
    if (!waitUntilReady(error)) {
        const QString log = this->log();
        stop();
        if (error)
            *error += QStringLiteral("\nmpd log:\n") + log;
        return false;
    }
    return true;
}

bool MpdFixture::waitUntilReady(QString *error)
{
    QElapsedTimer clock;
    clock.start();
    cadra::mpd::ConnectionSettings s = settings();
    s.timeoutMs = 2000;
    cadra::mpd::Connection connection(s);
    while (!connection.open()) {
        if (!isRunning())
            return setError(error, QStringLiteral("mpd exited at start"));
        if (clock.elapsed() > 10000)
            return setError(
                error, QStringLiteral("mpd does not answer: %1").arg(connection.errorString()));
        QThread::msleep(20);
    }
    if (!m_options.databaseFile.isEmpty())
        return true;

    // Build the database from the music directory and wait for the update to end.
    if (!connection.command({ "update" }))
        return setError(error, QStringLiteral("update refused: %1").arg(connection.errorString()));
    for (;;) {
        const auto status = connection.command({ "status" });
        if (!status)
            return setError(error,
                            QStringLiteral("status failed: %1").arg(connection.errorString()));
        // MPD names the update's job while one runs.
        if (cadra::mpd::valueOf(*status, "updating_db").isEmpty())
            return true;
        if (clock.elapsed() > 60000)
            return setError(error, QStringLiteral("database update did not finish"));
        QThread::msleep(20);
    }
}

void MpdFixture::stop()
{
    if (!isRunning())
        return;
    const auto pid = pid_t(m_pid);
    ::kill(pid, SIGTERM);
    QElapsedTimer clock;
    clock.start();
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (clock.elapsed() > 10000) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        QThread::msleep(10);
    }
    m_pid = 0;
}

QString MpdFixture::sharedFixtureLibrary()
{
    // Written once per test binary and removed when it exits.
    static QTemporaryDir dir;
    static std::once_flag once;
    std::call_once(once, [] {
        fixtures::FixtureOptions options;
        options.seed = 1;
        QString failure;
        if (!fixtures::writeFixtureLibrary(dir.path(), fixtures::planFixtureLibrary(options),
                                           &failure))
            qFatal("fixture library: %s", qPrintable(failure));
    });
    return dir.path();
}

} // namespace testsupport
