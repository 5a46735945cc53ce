#pragma once

// Lyrics that are already on this machine: the words stored in the audio file's own tags,
// and a sidecar file beside it. Both read files, so they run off the main thread.

#include <QString>

#include <optional>

namespace cadra::lyrics {

// Words and timed words above this size are not lyrics; they are not read.
inline constexpr qsizetype kMaxLocalLyricsBytes = qsizetype(1) << 20;

struct AudioFileLyrics {
    std::optional<QString> words;
    double durationSeconds = 0; // 0 when the file could not be read
};

// The words in the file's tags: Vorbis comments LYRICS and UNSYNCEDLYRICS, ID3 USLT and SYLT
// (made timed lines), MP4 ©lyr. No words when the file is missing, unreadable or has none.
[[nodiscard]] AudioFileLyrics lyricsFromAudioFile(const QString &path);

// The words of the file beside the track with the same name and ".lrc", else ".txt". UTF-8,
// or Latin-1 when the bytes are not UTF-8.
[[nodiscard]] std::optional<QString> lyricsFromSidecar(const QString &audioPath);

} // namespace cadra::lyrics
