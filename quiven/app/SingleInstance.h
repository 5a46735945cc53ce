#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;

namespace quiven {

// One Quiven per settings file. The first launch holds a lock in the runtime folder and
// listens on a local socket beside it; a second launch on the same settings finds the lock
// taken, asks the first to show its window, and ends. Two windows on one settings file would
// overwrite each other's settings and start two MPDs on one database.
class SingleInstance final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)

public:
    enum class Role {
        First, // this launch holds the lock and answers later launches
        Second, // another Quiven holds it and was asked to show its window
        Unguarded, // the lock could not be made (the runtime folder refused): runs anyway
        Silent, // another Quiven holds it but did not answer
    };

    SingleInstance(const QString &settingsFile, const QString &runtimeDirectory,
                   QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock, or asks the Quiven that holds it to show its window (trying for up to
    // waitMs while that one is still starting). `error` says why for Unguarded and Silent.
    Role claim(QString *error = nullptr, int waitMs = 15000);
    // Called when a later launch asks for the window; a request that came before a handler
    // was set is passed on when it is set.
    void setShowWindowHandler(std::function<void()> handler);
    // Lets go of the lock and the socket (before the program starts itself again).
    void release();

    [[nodiscard]] QString lockPath() const { return m_lockPath; }
    [[nodiscard]] QString socketPath() const { return m_socketPath; }

private:
    void answer();

    QString m_runtimeDirectory;
    QString m_lockPath;
    QString m_socketPath;
    int m_lockFd = -1;
    QLocalServer *m_server = nullptr;
    std::function<void()> m_showWindow;
    bool m_pending = false;
};

} // namespace quiven
