#include "PlayerTestSupport.h"

#include "cadra/MpdLibraryReader.h"
#include "tools/FixtureLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>

namespace playertest {

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

void spinFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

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

QStringList NotificationRecorder::states() const
{
    QStringList out;
    for (const QVariantMap &info : m_received)
        out << info.value(QStringLiteral("Player State")).toString();
    return out;
}

void NotificationRecorder::clear()
{
    m_received.clear();
    m_times.clear();
}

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

QString fileNameWithIdentifier(const QString &folder,
                               const std::function<bool(std::uint64_t)> &wanted)
{
    for (int i = 0;; ++i) {
        const QString name = QStringLiteral("Song %1.flac").arg(i);
        const QByteArray uri = (folder + u'/' + name).toUtf8();
        if (wanted(cadra::mpd::persistentIDForUri(uri)))
            return name;
    }
}

} // namespace playertest
