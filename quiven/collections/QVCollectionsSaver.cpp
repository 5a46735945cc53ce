#include "QVCollectionsSaver.h"

#include "QVCollection.h"

#include <platform/MainThread.h>
#include <platform/UserDefaults.h>

#include <QPointer>
#include <QSettings>

#include <mutex>
#include <optional>

// Writes run one at a time, each taking the newest stored form waiting: an older form is never
// written after a newer one.
struct QVCollectionsSaver::Writer {
    struct Job {
        QString file;
        QVariantList collections;
    };
    std::mutex queueMutex;
    std::optional<Job> waiting;
    std::mutex writeMutex;

    // Runs the waiting job, if any is left, and reports (still holding the writer, so that
    // the saver, whose destructor waits for it, is alive while the report is posted).
    void drain(const std::function<void(std::optional<bool> ok)> &report)
    {
        std::lock_guard write(writeMutex);
        std::optional<Job> job;
        {
            std::lock_guard queue(queueMutex);
            job.swap(waiting);
        }
        report(job ? std::optional<bool>(writeCollections(job->file, job->collections))
                   : std::nullopt);
    }
};

QVCollectionsSaver::QVCollectionsSaver(Snapshot snapshot, QObject *parent)
    : QObject(parent)
    , m_snapshot(std::move(snapshot))
    , m_writer(std::make_shared<Writer>())
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kDefaultDelayMs);
    connect(&m_timer, &QTimer::timeout, this, &QVCollectionsSaver::writeSoon);
}

QVCollectionsSaver::~QVCollectionsSaver()
{
    // A worker still writing holds the writer; the file must not be left to it half-way
    // through a test's or the program's teardown.
    std::lock_guard write(m_writer->writeMutex);
}

void QVCollectionsSaver::changed()
{
    // The first change starts the delay; later ones ride along with it.
    if (!m_timer.isActive())
        m_timer.start();
}

void QVCollectionsSaver::writeSoon()
{
    if (!m_snapshot)
        return;
    {
        std::lock_guard queue(m_writer->queueMutex);
        m_writer->waiting = Writer::Job { platform::UserDefaults::standardUserDefaults().filePath(),
                                          m_snapshot() };
    }
    ++m_inFlight;
    QPointer<QVCollectionsSaver> self(this);
    platform::runInBackground([writer = m_writer, self] {
        writer->drain([&self](std::optional<bool> ok) {
            platform::runOnMainThread([self, ok] {
                if (!self)
                    return;
                --self->m_inFlight;
                if (ok)
                    Q_EMIT self->saved(*ok);
            });
        });
    });
}

bool QVCollectionsSaver::saveNow()
{
    m_timer.stop();
    if (!m_snapshot)
        return false;
    Writer::Job job { platform::UserDefaults::standardUserDefaults().filePath(), m_snapshot() };
    std::lock_guard write(m_writer->writeMutex);
    {
        // Whatever waited is older than this.
        std::lock_guard queue(m_writer->queueMutex);
        m_writer->waiting.reset();
    }
    return writeCollections(job.file, job.collections);
}

bool QVCollectionsSaver::writeCollections(const QString &settingsFile,
                                          const QVariantList &collections)
{
    QSettings settings(settingsFile, QSettings::IniFormat);
    // Replace the file as a whole, never in place.
    settings.setAtomicSyncRequired(true);
    settings.setValue(COLLECTIONS_K, collections);
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        qWarning("The collections could not be written to %s", qPrintable(settingsFile));
        return false;
    }
    return true;
}
