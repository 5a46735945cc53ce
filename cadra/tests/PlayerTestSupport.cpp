/*
 * Helpers shared by the player tests. Two loops wait while keeping Qt's event loop turning, so
 * queued notifications reach the test's thread. A recorder keeps the user info and arrival time of
 * each matching notification. Fixture builders write FLAC files, run a child program against a
 * deadline and collect its standard output, and search for a file name whose identifier meets a
 * test.
 */
#include "PlayerTestSupport.h"

#include "cadra/MpdLibraryReader.h"
#include "tools/FixtureLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace playertest {

// The condition is checked before the clock, so one that already holds returns at once without
// running events.
bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        // Past the deadline the condition is asked once more, so one met during the last 5 ms
        // sleep still counts as success.
        if (clock.elapsed() > timeoutMs)
            return done();
        // Each pass runs pending events for up to 10 ms and then sleeps 5 ms, so a 5000 ms wait is
        // a few hundred passes.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

// There is nothing to check here: it only gives late notifications time to arrive, so a test can
// then assert that none came.
void spinFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

// The clock starts before the observer is added. Each delivery appends to both lists together, so
// m_received and m_times stay the same length, with times counted from construction.
NotificationRecorder::NotificationRecorder(const QString &name, const void *sender)
{
    m_clock.start();
    platform::NotificationCenter::defaultCenter().addObserver(
        name, sender, &m_context, [this](const platform::Notification &n) {
            m_received.append(n.userInfo);
            m_times.append(m_clock.elapsed());
        });
}

NotificationRecorder::~NotificationRecorder() = default;

// A notification without that key gives an empty string, so the list still has one entry per
// notification.
QStringList NotificationRecorder::states() const
{
    QStringList out;
    for (const QVariantMap &info : m_received)
        out << info.value(QStringLiteral("Player State")).toString();
    return out;
}

// Both lists are emptied together so that indexes stay paired. The clock is not restarted, so
// later times still count from construction.
void NotificationRecorder::clear()
{
    m_received.clear();
    m_times.clear();
}

// The seed starts at 1 and rises by one per song, so each file gets its own seed. The first
// failure stops the loop and leaves the files already written in place.
bool writeSongs(const QString &root, const QList<Song> &songs)
{
    quint32 seed = 1;
    for (const Song &song : songs) {
        const QString path = root + u'/' + song.path;
        QDir().mkpath(QFileInfo(path).absolutePath());
        fixtures::FixtureTrack track;
        track.fileName = QFileInfo(path).fileName();
        track.title = song.title;
        track.artist = song.artist;
        track.album = song.album;
        track.seconds = song.seconds;
        QString error;
        if (!fixtures::writeFlacFile(path, track, {}, {}, 0, seed++, &error)) {
            qWarning("cannot write %s: %s", qUtf8Printable(path), qUtf8Printable(error));
            return false;
        }
    }
    return true;
}

int runProgram(const QString &program, const QStringList &arguments, const QStringList &environment,
               QByteArray *standardOutput, int timeoutMs)
{
    // argv[0] is the program path in file-name encoding. execve does no PATH search, so a bare
    // name would not be found.
    std::vector<std::string> argStrings { QFile::encodeName(program).toStdString() };
    for (const QString &a : arguments)
        argStrings.push_back(a.toStdString());
    std::vector<std::string> envStrings;
    for (const QString &e : environment)
        envStrings.push_back(e.toStdString());
    // These pointers point into argStrings and envStrings, which must not be resized while argv
    // and envp are in use.
    std::vector<char *> argv, envp;
    for (auto &a : argStrings)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto &e : envStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    int out[2];
    // O_CLOEXEC shuts both pipe ends in the child at exec. dup2 gives the child a standard output
    // without that flag, which survives.
    if (::pipe2(out, O_CLOEXEC) != 0)
        return -1;
    // In the child, 127 is the exit code when execve fails, and it reaches the caller through
    // WEXITSTATUS.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    // The write end is already closed here even when fork failed, so only the read end is left to
    // close.
    if (pid < 0) {
        ::close(out[0]);
        return -1;
    }
    QElapsedTimer clock;
    clock.start();
    bool timedOut = false;
    char buffer[4096];
    for (;;) {
        pollfd p { out[0], POLLIN, 0 };
        // This is the time left, clamped at zero. For example, with timeoutMs 60000 and 59990 ms
        // gone it is 10. Past the deadline a zero makes poll return at once.
        const int left = int(qMax<qint64>(0, timeoutMs - clock.elapsed()));
        // A poll result of 0 means no output before the deadline: the child is killed and the
        // result becomes -1.
        if (::poll(&p, 1, left) == 0) {
            timedOut = true;
            ::kill(pid, SIGKILL);
            break;
        }
        // A read of 0 is end of file, once every holder of the write end has closed it. Other
        // errors stop the loop unless they are EINTR.
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n > 0)
            standardOutput->append(buffer, n);
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(out[0]);
    int status = 0;
    // waitpid is retried on EINTR, and it also reaps a child that was killed.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    // A timeout or a death by signal gives -1. Otherwise the child's own exit code is returned.
    if (timedOut || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

QString fileNameWithIdentifier(const QString &folder,
                               const std::function<bool(std::uint64_t)> &wanted)
{
    // Song 0.flac, Song 1.flac and so on are tried in turn, and the first name whose identifier
    // satisfies wanted is returned. The loop has no bound, so a predicate no name meets never
    // returns.
    for (int i = 0;; ++i) {
        const QString name = QStringLiteral("Song %1.flac").arg(i);
        const QByteArray uri = (folder + u'/' + name).toUtf8();
        if (wanted(cadra::mpd::persistentIDForUri(uri)))
            return name;
    }
}

} // namespace playertest
