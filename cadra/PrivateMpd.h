#pragma once

// Our own MPD, so that a user needs to know nothing about MPD: launched with a generated
// configuration, reached only through a unix socket in a private folder, stopped when the
// program ends.

#include "cadra/MpdConnection.h"

#include <QString>

#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace cadra::mpd {

// Posted on the main thread while MPD builds its database: "Songs" (qint64, songs found so
// far) and "Finished" (bool). The object is the PrivateMpd.
inline const QString kPlayerDatabaseUpdateNotification = QStringLiteral("player database update");

struct PrivateMpdOptions {
    // Empty: the stored setting (kMusicDirectoryKey), else the XDG music folder.
    QString musicDirectory;
    // Empty: $XDG_RUNTIME_DIR/quiven, or a private folder under the temporary folder when
    // XDG_RUNTIME_DIR is unset. Whichever it is, it is made mode 0700 and must be ours.
    QString runtimeDirectory;
    // Database, state, sticker and log files. Empty: quiven/mpd under the XDG data folder.
    QString dataDirectory;
    // One of audioOutputNames() ("Automatic": by the sound servers' sockets), or "null" for
    // a silent output that keeps time with a software mixer (tests, machines without sound).
    // Empty: the stored setting (kAudioOutputKey), else "Automatic".
    QString audioOutput;
    // Where the sound servers' sockets are looked for. Empty: $XDG_RUNTIME_DIR, else
    // /run/user/<uid>.
    QString soundRuntimeDirectory;
    // Empty: "mpd" from the PATH.
    QString program;
    int startTimeoutMs = 15000;
};

// The audio output named in the generated configuration. MPD's own guess tries outputs in an
// order of its own and may settle on one that cannot play, so the choice is ours.
enum class AudioOutput {
    Automatic, // PipeWire, else PulseAudio, else ALSA, by the sockets present
    PipeWire,
    PulseAudio,
    Alsa, // ALSA's default device
    None, // a silent output that keeps time
};

class PrivateMpd final {
public:
    // Told, on a thread of its own, that MPD exited while we did not ask it to.
    using ExitHandler = std::function<void(const QString &reason)>;

    // The settings key of the music folder the user chose.
    static inline const QString kMusicDirectoryKey = QStringLiteral("MPDMusicDirectory");
    // The settings key of the audio output the user chose: one of audioOutputNames().
    static inline const QString kAudioOutputKey = QStringLiteral("MPDAudioOutput");

    // The stored names of the choices, in AudioOutput's order: "Automatic", "PipeWire",
    // "PulseAudio", "ALSA", "none".
    [[nodiscard]] static const QStringList &audioOutputNames();
    // A stored or given name (case ignored; "null" is "none"); an unknown name is Automatic.
    [[nodiscard]] static AudioOutput audioOutputNamed(const QString &name);
    // The output for a choice: Automatic becomes PipeWire when its socket (pipewire-0) is in
    // `soundRuntimeDirectory`, else PulseAudio when its socket (pulse/native) is, else ALSA.
    [[nodiscard]] static AudioOutput chooseAudioOutput(AudioOutput choice,
                                                       const QString &soundRuntimeDirectory);
    // The audio_output block of MPD's configuration for an output other than Automatic.
    [[nodiscard]] static QString audioOutputConfig(AudioOutput output);
    // $XDG_RUNTIME_DIR, else /run/user/<uid>: where the sound servers put their sockets.
    [[nodiscard]] static QString defaultSoundRuntimeDirectory();
    // A short name for a music folder, the same on every run: it keeps the sockets and the
    // databases of private MPDs on different folders apart.
    [[nodiscard]] static QString musicDirectoryKey(const QString &musicDirectory);

    // `option` when given, else the stored setting, else the XDG music folder.
    [[nodiscard]] static QString musicDirectoryFor(const QString &option);
    // $XDG_RUNTIME_DIR/quiven, or <temp>/quiven-<uid> without XDG_RUNTIME_DIR.
    [[nodiscard]] static QString defaultRuntimeDirectory();
    // Makes `path` (and missing parents) and leaves it mode 0700. Refuses a folder that is a
    // symbolic link or belongs to another user: our socket must not be reachable by others.
    static bool preparePrivateDirectory(const QString &path, QString *error);
    // A value for MPD's configuration, quoted; nullopt for text that would break out of the
    // quotes or the line (a line break or other control character).
    [[nodiscard]] static std::optional<QString> configValue(const QString &text);
    // The database is missing or older than the music folder (or one of the folders right
    // inside it, where new albums usually land).
    [[nodiscard]] static bool databaseIsStale(const QString &databaseFile,
                                              const QString &musicDirectory);

    explicit PrivateMpd(PrivateMpdOptions options, ExitHandler onUnexpectedExit = {});
    ~PrivateMpd();
    PrivateMpd(const PrivateMpd &) = delete;
    PrivateMpd &operator=(const PrivateMpd &) = delete;

    // Writes the configuration, launches `mpd --no-daemon <config>` (an argument list, no
    // shell) and waits until it answers on its socket; then asks for a database update when
    // the database is stale. An MPD already answering on the socket of this music folder
    // (started by another Quiven, or the tool) is used as it is, once it says it serves this
    // very folder. The error is a sentence for the user, in our words or MPD's own.
    bool start(QString *error = nullptr);
    // Stops using MPD. The MPD is stopped (and waited for) only when no other program of
    // ours still uses it; otherwise it is left running for them.
    void stop();
    [[nodiscard]] bool isRunning() const;
    [[nodiscard]] bool wasStarted() const { return m_started; }
    // start() found the MPD running and used it.
    [[nodiscard]] bool wasAdopted() const { return m_adopted; }
    // The output the generated configuration names (never Automatic once decided).
    [[nodiscard]] AudioOutput audioOutput() const { return m_audioOutput; }
    [[nodiscard]] qint64 processId() const;
    // Why the last start() failed, as a sentence for the user; empty after a good start.
    // Any thread.
    [[nodiscard]] QString lastError() const;
    // Whether start() asked MPD to update its database.
    [[nodiscard]] bool updateRequested() const { return m_updateRequested; }

    // Blocks until MPD's database update has finished, posting progress on the main thread
    // every pollMs. Returns at once when no update runs. False when MPD stopped answering.
    bool waitForDatabase(int pollMs = 250);

    [[nodiscard]] ConnectionSettings settings() const;
    [[nodiscard]] const QString &musicDirectory() const { return m_musicDirectory; }
    [[nodiscard]] const QString &runtimeDirectory() const { return m_runtimeDirectory; }
    [[nodiscard]] const QString &dataDirectory() const { return m_dataDirectory; }
    [[nodiscard]] QString socketPath() const;
    [[nodiscard]] QString configPath() const;
    [[nodiscard]] QString databasePath() const;
    [[nodiscard]] QString logPath() const;
    // The generated configuration; nullopt when a path cannot be written into it safely.
    [[nodiscard]] std::optional<QString> configText() const;

private:
    struct Child;

    bool launch(const QString &program, QString *error);
    bool fail(QString *error, const QString &text);
    [[nodiscard]] QString errorTail() const;
    [[nodiscard]] QString runtimeFile(const QString &suffix) const;
    // Whether the MPD answering on `connection` serves our music folder.
    bool servesOurFolder(Connection &connection, QString *served);
    // The MPD we launched no longer answers on its socket and its exit follows (waited for,
    // briefly): it was killed a moment ago and the watcher has not seen it yet. Until then
    // it still counts as running, and a start would take it for a live one.
    bool isDying();
    void stopHoldingLock(bool serialised);
    void stopUnowned();

    const PrivateMpdOptions m_options;
    const ExitHandler m_onUnexpectedExit;
    QString m_musicDirectory;
    QString m_runtimeDirectory;
    QString m_dataDirectory;
    // The MPD we launched, watched by a thread of its own. The player's thread restarts and
    // stops it while other threads ask for its process, so the pointer is read and replaced
    // under its own lock.
    [[nodiscard]] std::shared_ptr<Child> child() const;
    void setChild(std::shared_ptr<Child> child);
    mutable std::mutex m_childMutex;
    std::shared_ptr<Child> m_child;
    // start() and stop() one at a time: the player's thread starts MPD again after it died,
    // while a request on another thread may find it gone and start it too.
    std::mutex m_lifeMutex;
    std::atomic<bool> m_started { false };
    std::atomic<bool> m_adopted { false };
    AudioOutput m_audioOutput = AudioOutput::Automatic;
    mutable std::mutex m_errorMutex;
    QString m_lastError;
    // Held (shared) for as long as we use the MPD: the last user to let go stops it.
    int m_usersFd = -1;
    // Read by the loading thread in waitForDatabase().
    std::atomic<bool> m_updateRequested { false };
    std::atomic<bool> m_updateReported { false };
};

} // namespace cadra::mpd
