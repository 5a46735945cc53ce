#pragma once

// The set-up of the tests that run the program against a real MPD: a music folder of the
// test's own, written by the test, and a private MPD (null output) on it. When it goes, at the
// test's end, the player the program shares is shut down first (its threads must not outlive
// their MPD, nor reach into the next test), and MPD's log is printed when the test failed:
// MPD's side of the story.

#include "testsupport/MpdFixture.h"

#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace testsupport {

// Writes a test's music into the folder given; false when a file could not be written.
using MusicWriter = std::function<bool(const QString &folder)>;

// Shuts down the player the program shares and forgets it.
void releaseSharedPlayer();

class MusicMpd final {
public:
    MusicMpd() = default;
    ~MusicMpd();
    MusicMpd(const MusicMpd &) = delete;
    MusicMpd &operator=(const MusicMpd &) = delete;

    // Writes the music into folder(), then starts MPD on it with `options` (whose music folder
    // is set here). False, with a test failure saying why, when either fails.
    bool start(const MusicWriter &writeMusic, MpdFixture::Options options = {});

    // Whether start() got as far as making the MPD (it may have failed to start).
    [[nodiscard]] bool hasMpd() const { return m_mpd != nullptr; }
    // The MPD, to reach, stop and start again as a fixture's own.
    [[nodiscard]] MpdFixture *operator->() const { return m_mpd.get(); }
    [[nodiscard]] QString folder() const { return m_music.path(); }

private:
    QTemporaryDir m_music;
    std::unique_ptr<MpdFixture> m_mpd;
};

} // namespace testsupport
