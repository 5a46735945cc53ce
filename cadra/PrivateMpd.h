#pragma once

// Our own MPD, so that a user needs to know nothing about MPD: launched with a generated
// configuration, reached only through a unix socket in a private folder, stopped when the
// program ends.

#include "cadra/MpdConnection.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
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
    // Empty: MPD finds the audio output itself. "null": a silent output that keeps time,
    // with a software mixer (tests, machines without sound).
    QString audioOutput;
    // Empty: "mpd" from the PATH.
    QString program;
    int startTimeoutMs = 15000;
};

class PrivateMpd final {
public:
    // Told, on a thread of its own, that MPD exited while we did not ask it to.
    using ExitHandler = std::function<void(const QString &reason)>;

    // The settings key of the music folder the user chose.
    static inline const QString kMusicDirectoryKey = QStringLiteral("MPDMusicDirectory");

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
    // the database is stale. An MPD already answering on our socket (another window of
    // ours) is used as it is.
    bool start(QString *error = nullptr);
    // Stops the MPD we launched and waits for it to exit.
    void stop();
    [[nodiscard]] bool isRunning() const;
    [[nodiscard]] bool wasStarted() const { return m_started; }
    [[nodiscard]] qint64 processId() const;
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

    const PrivateMpdOptions m_options;
    const ExitHandler m_onUnexpectedExit;
    QString m_musicDirectory;
    QString m_runtimeDirectory;
    QString m_dataDirectory;
    std::shared_ptr<Child> m_child; // the MPD we launched, watched by a thread of its own
    bool m_started = false;
    // Read by the loading thread in waitForDatabase().
    std::atomic<bool> m_updateRequested { false };
    std::atomic<bool> m_updateReported { false };
};

} // namespace cadra::mpd
