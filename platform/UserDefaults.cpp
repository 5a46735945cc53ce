/*
 * Wraps a QSettings INI file together with a table of registered defaults. A read returns the
 * stored value if there is one, else the registered one. The typed getters convert loosely, since
 * the file holds scalars as text. Writes go to QSettings, and the file is kept owner-only before
 * the first write and after each synchronize. One process-wide instance is made lazily and can be
 * replaced; one mutex guards the settings and the table.
 */
#include "UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QtDebug>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::unique_ptr<UserDefaults> &standardInstance()
{
    // setStandardUserDefaults replaces this pointer, which destroys the previous instance, and
    // that syncs its file.
    static std::unique_ptr<UserDefaults> instance;
    return instance;
}

QString defaultSettingsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/quiven/quiven.conf");
}

} // namespace

namespace {

// The settings may hold the password of the user's MPD: the file is its owner's alone. Made
// before the first write, so the atomic rewrites that follow keep its mode.
void keepPrivate(const QString &filePath)
{
    const QByteArray path = QFile::encodeName(filePath);
    // O_CREAT with mode 0600 creates a missing file owner-only; an existing file's mode is left
    // alone here.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    struct stat st { };
    // For example, 0644 & 0077 gives 044, which is nonzero, so the mode becomes 0644 & 0700, which
    // is 0600. The & 0700 also drops the file-type bits.
    if (::stat(path.constData(), &st) == 0 && (st.st_mode & 0077) != 0)
        ::chmod(path.constData(), st.st_mode & 0700);
}

} // namespace

UserDefaults::UserDefaults(const QString &filePath)
{
    // The directory must exist before keepPrivate can create the file in it.
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    keepPrivate(filePath);
    m_settings = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
    // Only a warning: construction goes on, and reads fall back to the registered defaults where
    // nothing is stored.
    if (m_settings->status() == QSettings::FormatError)
        qWarning("Settings file %s is damaged; starting from the defaults", qPrintable(filePath));
}

UserDefaults::~UserDefaults()
{
    if (m_settings)
        m_settings->sync();
}

UserDefaults &UserDefaults::standardUserDefaults()
{
    auto &instance = standardInstance();
    if (!instance)
        instance = std::make_unique<UserDefaults>(defaultSettingsPath());
    return *instance;
}

void UserDefaults::setStandardUserDefaults(std::unique_ptr<UserDefaults> defaults)
{
    standardInstance() = std::move(defaults);
}

void UserDefaults::registerDefaults(const QVariantMap &defaults)
{
    std::lock_guard lock(m_mutex);
    // insert overwrites, so a later registration of the same key wins. Registered values are never
    // written to the file.
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        m_registered.insert(it.key(), it.value());
}

QVariantMap UserDefaults::registeredDefaults() const
{
    std::lock_guard lock(m_mutex);
    return m_registered;
}

QVariant UserDefaults::objectForKey(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    // A missing key gives an invalid QVariant, so the registered value is tried next. If neither
    // exists, the result is an invalid QVariant.
    const QVariant stored = m_settings->value(key);
    if (stored.isValid())
        return stored;
    return m_registered.value(key);
}

bool UserDefaults::hasStoredValue(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    return m_settings->contains(key);
}

bool UserDefaults::boolForKey(const QString &key) const
{
    const QVariant v = objectForKey(key);
    // The settings file holds every scalar as text.
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        if (s == QLatin1String("true") || s == QLatin1String("yes"))
            return true;
        bool ok = false;
        const double d = s.toDouble(&ok);
        return ok && d != 0;
    }
    return v.toBool();
}

qint64 UserDefaults::integerForKey(const QString &key) const
{
    const QVariant v = objectForKey(key);
    bool ok = false;
    const qint64 i = v.toLongLong(&ok);
    if (ok)
        return i;
    const double d = v.toDouble(&ok);
    return ok ? static_cast<qint64>(d) : 0;
}

float UserDefaults::floatForKey(const QString &key) const
{
    return static_cast<float>(doubleForKey(key));
}

double UserDefaults::doubleForKey(const QString &key) const
{
    bool ok = false;
    const double d = objectForKey(key).toDouble(&ok);
    // Non-numeric or missing values give 0.
    return ok ? d : 0.0;
}

QString UserDefaults::stringForKey(const QString &key) const
{
    const QVariant v = objectForKey(key);
    // A missing value, or one with no string form such as a map, gives an empty string.
    if (!v.isValid() || !v.canConvert<QString>())
        return QString();
    return v.toString();
}

QVariantList UserDefaults::arrayForKey(const QString &key) const
{
    const QVariant v = objectForKey(key);
    // Only list types qualify: a single string is not wrapped into a one-item list.
    if (v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QStringList)
        return v.toList();
    return {};
}

QVariantMap UserDefaults::dictionaryForKey(const QString &key) const
{
    const QVariant v = objectForKey(key);
    if (v.typeId() == QMetaType::QVariantMap)
        return v.toMap();
    return {};
}

QRectF UserDefaults::rectForKey(const QString &key) const
{
    return rectFromString(stringForKey(key));
}

void UserDefaults::setObject(const QVariant &value, const QString &key)
{
    // An invalid QVariant means removal, so setObject(QVariant(), key) deletes the stored value
    // and reads fall back to the default.
    if (!value.isValid()) {
        removeObjectForKey(key);
        return;
    }
    std::lock_guard lock(m_mutex);
    m_settings->setValue(key, value);
}

void UserDefaults::setBool(bool value, const QString &key)
{
    setObject(value, key);
}

void UserDefaults::setInteger(qint64 value, const QString &key)
{
    setObject(value, key);
}

void UserDefaults::setFloat(float value, const QString &key)
{
    // Stored as a double, so a float round-trips through doubleForKey.
    setObject(static_cast<double>(value), key);
}

void UserDefaults::setDouble(double value, const QString &key)
{
    setObject(value, key);
}

void UserDefaults::setRect(const QRectF &rect, const QString &key)
{
    // Stored in the text form that rectForKey parses.
    setObject(stringFromRect(rect), key);
}

void UserDefaults::removeObjectForKey(const QString &key)
{
    std::lock_guard lock(m_mutex);
    m_settings->remove(key);
}

bool UserDefaults::synchronize()
{
    std::lock_guard lock(m_mutex);
    m_settings->sync();
    // Re-applies the owner-only mode after sync has written the file. The result is true only when
    // the status is NoError.
    keepPrivate(m_settings->fileName());
    return m_settings->status() == QSettings::NoError;
}

QString UserDefaults::filePath() const
{
    return m_settings->fileName();
}

QString UserDefaults::stringFromRect(const QRectF &rect)
{
    // The shortest text that reads back to the same double: 0.1 gives "0.1" and 100 gives "100".
    const auto n = [](double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); };
    // For example, the rect (10, 20, 300.5, 40) gives "{{10, 20}, {300.5, 40}}".
    return QStringLiteral("{{%1, %2}, {%3, %4}}")
        .arg(n(rect.x()), n(rect.y()), n(rect.width()), n(rect.height()));
}

QRectF UserDefaults::rectFromString(const QString &text)
{
    // An optional sign, digits with an optional fraction or a leading-dot fraction, an optional
    // exponent, and spaces on either side.
    static const QString number
        = QStringLiteral(R"(\s*([-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?)\s*)");
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*\{\s*\{%1,%1\}\s*,\s*\{%1,%1\}\s*\}\s*$)").arg(number));
    const auto m = re.match(text);
    // Text that does not match, an empty string included, gives a null QRectF with all four values
    // 0.
    if (!m.hasMatch())
        return QRectF();
    return QRectF(m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                  m.captured(4).toDouble());
}

} // namespace platform
