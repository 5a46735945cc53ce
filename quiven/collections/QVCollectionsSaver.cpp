#include "QVCollectionsSaver.h"

#include "QVCollection.h"

#include <platform/MainThread.h>
#include <platform/UserDefaults.h>

#include <QDataStream>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QPointer>
#include <QSaveFile>
#include <QSettings>

#include <cstring>
#include <mutex>
#include <optional>

namespace {

// The collections' line of the settings file, made here as Qt's INI writer makes it, byte for
// byte (so the file reads back exactly as before). Qt escapes a stored value one character at
// a time with a small allocation for every escaped one; 2,000 entries are some 200 KB of
// mostly escaped binary, which made the escaping, not the disk, the bulk of a save.

// Appends an "@Variant(...)" text as Qt escapes it: control and non-ASCII bytes as "\xNN"
// (lower-case, no leading zero) or their C escape, NUL as "\0", a hexadecimal digit right
// after a numeric escape escaped as well (it would otherwise be read as part of that
// escape), and the whole in double quotes when it holds ';', ',' or '=' or starts or ends
// with a space.
void appendIniEscaped(QByteArrayView text, QByteArray &out)
{
    static constexpr char kHex[] = "0123456789abcdef";
    // Written through a pointer into room for the longest outcome ("\\xNN" for every byte and
    // the quotes): appending byte by byte costs a call and a capacity check each.
    const qsizetype start = out.size();
    out.resize(start + text.size() * 4 + 2);
    char *const first = out.data() + start + 1; // room for an opening quote
    char *p = first;
    bool needsQuotes = false;
    bool escapeNextIfDigit = false;
    const auto hex = [&p](unsigned ch) {
        *p++ = '\\';
        *p++ = 'x';
        if (ch >= 16)
            *p++ = kHex[ch >> 4];
        *p++ = kHex[ch & 15];
    };
    const auto escaped = [&p](char letter) {
        *p++ = '\\';
        *p++ = letter;
    };
    for (const char c : text) {
        const auto ch = static_cast<unsigned char>(c);
        if (ch == ';' || ch == ',' || ch == '=')
            needsQuotes = true;
        if (escapeNextIfDigit
            && ((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F'))) {
            hex(ch);
            continue;
        }
        escapeNextIfDigit = false;
        switch (ch) {
        case '\0':
            escaped('0');
            escapeNextIfDigit = true;
            break;
        case '\a':
            escaped('a');
            break;
        case '\b':
            escaped('b');
            break;
        case '\f':
            escaped('f');
            break;
        case '\n':
            escaped('n');
            break;
        case '\r':
            escaped('r');
            break;
        case '\t':
            escaped('t');
            break;
        case '\v':
            escaped('v');
            break;
        case '"':
        case '\\':
            escaped(char(ch));
            break;
        default:
            if (ch <= 0x1F || ch >= 0x7F) {
                hex(ch);
                escapeNextIfDigit = true;
            } else {
                *p++ = char(ch);
            }
        }
    }
    const qsizetype length = p - first;
    if (needsQuotes || (length > 0 && (first[0] == ' ' || p[-1] == ' '))) {
        first[-1] = '"';
        *p = '"';
        out.resize(start + length + 2);
    } else {
        std::memmove(first - 1, first, size_t(length));
        out.resize(start + length);
    }
}

// A value as Qt writes one it has no text form for: its data stream (Qt 4.0 format) in
// "@Variant(...)".
void appendVariantText(const QVariant &value, QByteArray &out)
{
    QByteArray text("@Variant(");
    {
        QDataStream stream(&text, QIODevice::WriteOnly | QIODevice::Append);
        stream.setVersion(QDataStream::Qt_4_0);
        stream << value;
    }
    text += ')';
    appendIniEscaped(text, out);
}

// The text after "COLLECTIONS_K=": an empty list as "@Invalid()", a list of one as one
// "@Variant" of the whole list, a longer one as its elements' "@Variant"s separated by ", ".
// Nothing when an element is not a collection's map (Qt writes other types differently).
std::optional<QByteArray> iniCollectionsValue(const QVariantList &collections)
{
    QByteArray out;
    if (collections.isEmpty())
        return QByteArray("@Invalid()");
    if (collections.size() == 1) {
        appendVariantText(QVariant(collections), out);
        return out;
    }
    out.reserve(collections.size() * 2048);
    for (qsizetype i = 0; i < collections.size(); ++i) {
        if (collections[i].metaType().id() != QMetaType::QVariantMap)
            return std::nullopt;
        if (i)
            out += ", ";
        appendVariantText(collections[i], out);
    }
    return out;
}

// Where the value of "COLLECTIONS_K=" lies in a settings file Qt wrote: in [General], on one
// line of its own that Qt's reader ends at its line feed (no quote left open, no escaped
// line break, no comment). Nothing for anything else: that file is left to QSettings.
std::optional<std::pair<qsizetype, qsizetype>> collectionsValueSpan(const QByteArray &data)
{
    static constexpr QByteArrayView kSection("[General]");
    static constexpr QByteArrayView kKey("COLLECTIONS_K=");
    // Line by line: a line feed is found with memchr, so the long value costs one pass.
    bool inSection = false;
    qsizetype found = -1;
    for (qsizetype line = 0; line < data.size();) {
        qsizetype next = data.indexOf('\n', line);
        next = next < 0 ? data.size() : next + 1;
        const QByteArrayView text = QByteArrayView(data).sliced(line, next - line);
        if (text.startsWith('[')) {
            inSection = text == kSection || text.chopped(1) == kSection;
        } else if (inSection && text.startsWith(kKey)) {
            if (found >= 0)
                return std::nullopt; // twice: not a file Qt wrote
            found = line;
        }
        line = next;
    }
    if (found < 0)
        return std::nullopt;
    const qsizetype begin = found + kKey.size();
    bool inQuotes = false;
    for (qsizetype i = begin; i < data.size(); ++i) {
        switch (data.at(i)) {
        case '\\':
            if (i + 1 >= data.size() || data.at(i + 1) == '\n' || data.at(i + 1) == '\r')
                return std::nullopt;
            ++i;
            break;
        case '"':
            inQuotes = !inQuotes;
            break;
        case ';':
        case '\r':
            if (!inQuotes)
                return std::nullopt;
            break;
        case '\n':
            if (inQuotes)
                return std::nullopt;
            return std::pair { begin, i };
        default:
            break;
        }
    }
    return std::nullopt;
}

// Replaces the collections' value in a settings file that already holds one, under the lock
// Qt's settings objects take and through the same atomic replacement (a temporary file,
// synced, renamed over the old one), keeping the file's permissions and every other line as
// it was. Nothing when the file is not in that shape: QSettings writes it then.
std::optional<bool> replaceCollectionsValue(const QString &settingsFile, const QByteArray &value)
{
    QLockFile lock(settingsFile + QStringLiteral(".lock"));
    if (!lock.lock())
        return false;
    QFile in(settingsFile);
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray data = in.readAll();
    in.close();
    const QFileInfo before(settingsFile);
    const auto span = collectionsValueSpan(data);
    if (!span)
        return std::nullopt;

    QSaveFile out(settingsFile);
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.setPermissions(before.permissions());
    const QByteArrayView whole(data);
    const QByteArrayView head = whole.first(span->first);
    const QByteArrayView tail = whole.sliced(span->second);
    if (out.write(head.data(), head.size()) != head.size() || out.write(value) != value.size()
        || out.write(tail.data(), tail.size()) != tail.size() || !out.commit())
        return false;

    // The program's own settings objects read the file again only when its size or time
    // stamp (to the millisecond) has changed since they last synced it; the same size
    // written within the same millisecond would leave them with the old collections, and
    // their next write would put those back. The time stamp moves forward at least a little.
    const QDateTime previous = before.lastModified();
    if (QFileInfo(settingsFile).lastModified() <= previous) {
        QFile stamped(settingsFile);
        if (stamped.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
            stamped.setFileTime(previous.addMSecs(1), QFileDevice::FileModificationTime);
    }
    return true;
}

} // namespace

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

std::optional<QByteArray> QVCollectionsSaver::storedText(const QVariantList &collections)
{
    return iniCollectionsValue(collections);
}

bool QVCollectionsSaver::writeCollections(const QString &settingsFile,
                                          const QVariantList &collections)
{
    if (const auto value = iniCollectionsValue(collections)) {
        if (const auto written = replaceCollectionsValue(settingsFile, *value)) {
            if (!*written)
                qWarning("The collections could not be written to %s", qPrintable(settingsFile));
            return *written;
        }
    }
    // A file without the collections' line yet (the first save), or one not in the shape Qt
    // writes: through a settings object, which places the key and rewrites the whole file.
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
