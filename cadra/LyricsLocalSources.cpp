/*
 * Looks for lyrics already on disk for one track: first in the audio file's tags through TagLib,
 * then in a .lrc or .txt file beside it. lyricsFromAudioFile opens the file once, records its
 * length, takes the first non-blank lyrics property, and otherwise turns millisecond-timed ID3v2
 * SYLT frames into [mm:ss.xx] lines. lyricsFromSidecar decodes a small text file. Every candidate
 * passes through nonEmpty, so blank or oversized words count as none and the next candidate is
 * tried.
 */
#include "LyricsLocalSources.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <taglib/fileref.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/synchronizedlyricsframe.h>
#include <taglib/tpropertymap.h>

namespace cadra::lyrics {

namespace {

QString fromTagLib(const TagLib::String &s)
{
    // TagLib strings go through wide strings to reach QString.
    return QString::fromStdWString(s.toWString());
}

std::optional<QString> nonEmpty(QString words)
{
    // The size is counted in UTF-16 units of the decoded text, not bytes; whitespace-only words
    // are treated as none.
    if (words.trimmed().isEmpty() || words.size() > kMaxLocalLyricsBytes)
        return std::nullopt;
    return words;
}

// ID3's timed lyrics as the [mm:ss.xx] lines that every other source uses. Only frames timed
// in milliseconds: MPEG frame counts would need the stream's frame rate.
std::optional<QString> syltWords(TagLib::File *file)
{
    auto *mpeg = dynamic_cast<TagLib::MPEG::File *>(file);
    if (!mpeg || !mpeg->hasID3v2Tag())
        return std::nullopt;
    // Only SYLT frames are looked at; each one is tried in turn until one gives non-blank words.
    const TagLib::ID3v2::FrameList frames = mpeg->ID3v2Tag()->frameListMap()["SYLT"];
    for (const TagLib::ID3v2::Frame *frame : frames) {
        const auto *sylt = dynamic_cast<const TagLib::ID3v2::SynchronizedLyricsFrame *>(frame);
        if (!sylt
            || sylt->timestampFormat()
                != TagLib::ID3v2::SynchronizedLyricsFrame::AbsoluteMilliseconds)
            continue;
        QString words;
        for (const auto &entry : sylt->synchedText()) {
            const unsigned ms = entry.time;
            // For entry.time = 83456: 83456 / 60000 = 1 minute, 83 % 60 = 23 seconds, 456 / 10 =
            // 45 hundredths, giving "[01:23.45]". Times past 99 minutes get three minute digits,
            // which the LRC parser accepts.
            words += QStringLiteral("[%1:%2.%3]")
                         .arg(ms / 60000, 2, 10, QChar(u'0'))
                         .arg((ms / 1000) % 60, 2, 10, QChar(u'0'))
                         .arg((ms % 1000) / 10, 2, 10, QChar(u'0'))
                + fromTagLib(entry.text).trimmed() + u'\n';
        }
        if (auto found = nonEmpty(words))
            return found;
    }
    return std::nullopt;
}

} // namespace

AudioFileLyrics lyricsFromAudioFile(const QString &path)
{
    AudioFileLyrics result;
    // A missing path or a folder gives no words and a duration of 0.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return result;
    // TagLib reads only the tags and the stream header; a broken file gives a null reference.
    TagLib::FileRef ref(QFile::encodeName(path).constData(), true, TagLib::AudioProperties::Fast);
    if (ref.isNull() || !ref.file() || !ref.file()->isValid())
        return result;
    // A length of 215500 ms becomes 215.5 seconds; the duration is set even when no words are
    // found.
    if (const TagLib::AudioProperties *audio = ref.audioProperties())
        result.durationSeconds = audio->lengthInMilliseconds() / 1000.0;

    const TagLib::PropertyMap properties = ref.file()->properties();
    // USLT arrives as LYRICS, or LYRICS:description when the frame has one.
    for (const auto &[key, values] : properties) {
        const QString name = fromTagLib(key);
        // Property keys are compared exactly, so "lyrics" in lower case is not taken.
        if (name != u"LYRICS" && name != u"UNSYNCEDLYRICS" && !name.startsWith(u"LYRICS:"))
            continue;
        for (const TagLib::String &value : values) {
            if (auto words = nonEmpty(fromTagLib(value))) {
                // Unsynced words from a property win over timed SYLT words in the same file.
                result.words = words;
                return result;
            }
        }
    }
    result.words = syltWords(ref.file());
    return result;
}

std::optional<QString> lyricsFromSidecar(const QString &audioPath)
{
    if (audioPath.isEmpty())
        return std::nullopt;
    const QFileInfo audio(audioPath);
    // completeBaseName drops only the last suffix: "/music/a.b.flac" looks for "/music/a.b.lrc",
    // then "/music/a.b.txt".
    const QString stem = audio.path() + u'/' + audio.completeBaseName();
    for (const char *suffix : { ".lrc", ".txt" }) {
        QFile file(stem + QLatin1StringView(suffix));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        if (file.size() > kMaxLocalLyricsBytes) {
            qWarning("lyrics: %s is too large to be lyrics", qUtf8Printable(file.fileName()));
            continue;
        }
        // The read is capped at the same limit as the size check, so a file that grows after the
        // check is still cut there.
        const QByteArray bytes = file.read(kMaxLocalLyricsBytes);
        QStringDecoder utf8(QStringConverter::Utf8);
        QString words = utf8.decode(bytes);
        // A byte such as 0xE9 on its own is not valid UTF-8, so the whole file is read as Latin-1
        // and it becomes "é".
        if (utf8.hasError())
            words = QString::fromLatin1(bytes);
        // A UTF-8 byte order mark decodes to U+FEFF; removing it keeps it out of the first line.
        if (words.startsWith(QChar(0xFEFF)))
            words.remove(0, 1);
        if (auto found = nonEmpty(words))
            return found;
    }
    return std::nullopt;
}

} // namespace cadra::lyrics
