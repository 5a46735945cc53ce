#pragma once

// A private MPD for tests: null audio output, a unix socket in a temporary folder, the
// music directory (or a ready database) the test names. Started and stopped by the test.

#include "cadra/MpdConnection.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace testsupport {

class MpdFixture final {
public:
    struct Options {
        QString musicDirectory;
        // A database file to serve as it is (no update); empty: MPD builds one from the
        // music directory and the fixture waits for that to finish.
        QString databaseFile;
        // "metadata_to_use"; empty for MPD's default.
        QString metadataToUse;
        // When set, reading needs this password (default_permissions is then empty).
        QString password;
        bool stickers = true;
        // MPD's "max_output_buffer_size" in KiB; 0 for MPD's default. A small value makes
        // MPD drop a client whose reply is larger.
        int maxOutputBufferKiB = 0;
        // The null output's "mixer_type"; empty: none, so MPD has no volume at all.
        QString mixerType = {};
        // A whole `audio_output { … }` block in place of the null output (an ALSA device that
        // does not exist, say); mixerType is then not used.
        QString audioOutputBlock = {};
    };

    explicit MpdFixture(Options options);
    ~MpdFixture();
    MpdFixture(const MpdFixture &) = delete;
    MpdFixture &operator=(const MpdFixture &) = delete;

    // Starts MPD and waits until it answers and its database is ready. MPD is stopped by the
    // kernel when the thread that started it ends, so start it from the test's own thread.
    // Starts MPD, trying again when it does not come up (at most three times).
    bool start(QString *error = nullptr);
    // Stops MPD (by its process id) and waits for it to exit.
    void stop();
    [[nodiscard]] bool isRunning();

    [[nodiscard]] QString socketPath() const;
    [[nodiscard]] cadra::mpd::ConnectionSettings settings() const;
    [[nodiscard]] QString log() const;
    [[nodiscard]] qint64 processId() const;

    // The fixture library's folder for this test binary, written once (seed 1) on first use.
    [[nodiscard]] static QString sharedFixtureLibrary();

private:
    bool startOnce(QString *error);
    bool waitUntilReady(QString *error);

    Options m_options;
    QTemporaryDir m_dir;
    qint64 m_pid = 0;
};

} // namespace testsupport
