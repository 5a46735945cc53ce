#pragma once

#include "tools/FixtureLibrary.h"

#include <QByteArray>
#include <QDir>
#include <QString>

#include <gtest/gtest.h>

// Writes an album of real tagged FLAC files, numbered 1..count, to root/artist/album for an
// MPD of the test's own: each track is titled "<album> <word> <number>" and lasts seconds.
// False (with a test failure saying why) when a file could not be written.
inline bool writeFixtureAlbum(const QString &root, const QString &artist, const QString &album,
                              const QString &word, int count, double seconds)
{
    const QString folder = root + u'/' + artist + u'/' + album;
    QDir().mkpath(folder);
    for (int number = 1; number <= count; ++number) {
        fixtures::FixtureTrack track;
        track.fileName = QStringLiteral("%1.flac").arg(number);
        track.title = (album + u' ' + word + u' ' + QString::number(number)).toUtf8();
        track.artist = artist.toUtf8();
        track.album = album.toUtf8();
        track.track = QByteArray::number(number);
        track.seconds = seconds;
        QString error;
        if (!fixtures::writeFlacFile(folder + u'/' + track.fileName, track, {}, {}, 0,
                                     quint32(number), &error)) {
            ADD_FAILURE() << error.toStdString();
            return false;
        }
    }
    return true;
}
