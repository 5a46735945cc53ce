#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// Writes the collections to the settings file soon after every change, so that a crash, a
// kill or a power cut loses at most the last moment's changes. Changes within the delay
// (a second) are written together; the write itself runs on a worker thread, so the window
// never waits for the disk. The settings file is replaced as a whole (written to a temporary
// file, synced, renamed over the old one): a reader finds the complete old or the complete
// new file, never part of one.
class QVCollectionsSaver final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QVCollectionsSaver)

public:
    // Makes the stored form of every collection; called on the main thread when a write is due.
    using Snapshot = std::function<QVariantList()>;

    explicit QVCollectionsSaver(Snapshot snapshot, QObject *parent = nullptr);
    // Waits for a write in flight; writes nothing more.
    ~QVCollectionsSaver() override;

    static constexpr int kDefaultDelayMs = 1000;
    void setDelay(int ms) { m_timer.setInterval(ms); }

    // Something changed: a write follows within the delay.
    void changed();
    // Writes at once on the calling thread (termination), after any write in flight; true
    // when the settings file was written.
    bool saveNow();
    // A change is waiting for its write (scheduled or in flight).
    [[nodiscard]] bool pending() const { return m_timer.isActive() || m_inFlight > 0; }

    // Writes the stored form to "COLLECTIONS_K" of that settings file and syncs it; true on
    // success. Any thread. A file that already holds the collections gets that one line
    // replaced (the rest stays byte for byte, its time stamp moves on, so the program's
    // settings objects read it again at their next sync); the first save goes through a
    // settings object of its own.
    static bool writeCollections(const QString &settingsFile, const QVariantList &collections);
    // The text of that line after "COLLECTIONS_K=", exactly as Qt's settings file writer
    // makes it; nothing for a list whose elements are not all collections' maps.
    [[nodiscard]] static std::optional<QByteArray> storedText(const QVariantList &collections);

Q_SIGNALS:
    // A background write ended (main thread); ok is false when the file could not be written.
    void saved(bool ok);

private:
    struct Writer;
    void writeSoon();

    Snapshot m_snapshot;
    QTimer m_timer;
    int m_inFlight = 0;
    std::shared_ptr<Writer> m_writer;
};
