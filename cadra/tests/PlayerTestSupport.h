#pragma once

// Helpers of the player tests: waiting with the event loop running (notifications reach
// the main thread through it), recording notifications, and small music folders.

#include "platform/NotificationCenter.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <functional>

namespace playertest {

// Runs the event loop until `done` holds or `timeoutMs` passed; answers `done()`.
bool waitUntil(const std::function<bool()> &done, int timeoutMs);
// Runs the event loop for that long.
void spinFor(int ms);

// Every notification of one name from one sender, in order, with when it arrived.
class NotificationRecorder final {
public:
    NotificationRecorder(const QString &name, const void *sender);
    ~NotificationRecorder();
    NotificationRecorder(const NotificationRecorder &) = delete;
    NotificationRecorder &operator=(const NotificationRecorder &) = delete;

    [[nodiscard]] const QList<QVariantMap> &received() const { return m_received; }
    [[nodiscard]] qsizetype count() const { return m_received.size(); }
    [[nodiscard]] QStringList states() const; // "Player State" of each
    [[nodiscard]] qint64 elapsedAt(qsizetype i) const { return m_times.value(i); }
    void clear();

private:
    QObject m_context;
    QElapsedTimer m_clock;
    QList<QVariantMap> m_received;
    QList<qint64> m_times;
};

struct Song {
    QString path; // relative to the music folder
    QByteArray title, artist, album;
    double seconds = 1.0;
};

// Writes real FLAC files with those tags; fails the calling test on error.
bool writeSongs(const QString &root, const QList<Song> &songs);

// Runs a program to its end with that environment ("NAME=value" entries), its standard
// output collected; the exit code, or -1 when it could not run or outlived timeoutMs (then
// it is killed). fork and exec, not QProcess, which ThreadSanitizer cannot follow.
int runProgram(const QString &program, const QStringList &arguments, const QStringList &environment,
               QByteArray *standardOutput, int timeoutMs);

// A file name in `folder` whose URI's persistent identifier satisfies `wanted` (found by
// trying names in turn: the identifier is a digest of the URI).
QString fileNameWithIdentifier(const QString &folder,
                               const std::function<bool(std::uint64_t)> &wanted);

} // namespace playertest
