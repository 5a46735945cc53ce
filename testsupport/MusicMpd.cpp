/*
 * Ties a test's own music folder to a private MPD. start() writes the music, points the options at
 * that folder and starts the fixture, recording a test failure at the first step that fails. The
 * destructor stops the shared player and then prints MPD's log if the test failed.
 */
#include "MusicMpd.h"

#include "cadra/MpdPlayer.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace testsupport {

void releaseSharedPlayer()
{
    if (const auto player = cadra::mpd::Player::shared())
        player->shutdown();
    cadra::mpd::Player::setShared(nullptr);
}

MusicMpd::~MusicMpd()
{
    // This runs before the members are destroyed, so the shared player stops while its MPD is
    // still running.
    releaseSharedPlayer();
    if (m_mpd && ::testing::Test::HasFailure())
        std::fprintf(stderr, "MPD's log:\n%s\n", qUtf8Printable(m_mpd->log()));
}

bool MusicMpd::start(const MusicWriter &writeMusic, MpdFixture::Options options)
{
    if (!m_music.isValid()) {
        ADD_FAILURE() << "no temporary folder for the music";
        return false;
    }
    if (!writeMusic(m_music.path())) {
        ADD_FAILURE() << "the music could not be written";
        return false;
    }
    // Any musicDirectory the caller passed is replaced by the test's own folder.
    options.musicDirectory = m_music.path();
    m_mpd = std::make_unique<MpdFixture>(std::move(options));
    QString error;
    if (!m_mpd->start(&error)) {
        ADD_FAILURE() << "MPD did not start: " << error.toStdString();
        return false;
    }
    return true;
}

} // namespace testsupport
