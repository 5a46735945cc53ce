/*
 * Reads and writes user settings. It registers fallback values from a settings bundle's property
 * list, converting "YES"/"NO" texts to booleans. It stores values as tagged QDataStream archives,
 * either in the user defaults or in a plain QVariantMap. It also offers typed getters and setters
 * that treat a QVariantMap like the defaults.
 */
#include "HVDefaultsExtensions.h"

#include "HVApplication.h"
#include "PropertyList.h"

#include <QDataStream>
#include <QDir>
#include <QIODevice>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcHollinDefaults, "quiven.defaults", QtInfoMsg)

namespace {

// Archives carry this tag and the stream version, so that data of another kind or from a
// later format is refused instead of misread.
constexpr quint32 kArchiveMagic = 0x48564b41; // "HVKA"
constexpr auto kStreamVersion = QDataStream::Qt_6_4;

// Builds a text such as "{a = 1; b = x}" for the debug log; values without a string form show as
// empty.
QString compact(const QVariantMap &map)
{
    QStringList parts;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        parts << it.key() + QStringLiteral(" = ") + it.value().toString();
    return QStringLiteral("{") + parts.join(QStringLiteral("; ")) + QStringLiteral("}");
}

} // namespace

QVariantMap registerDefaultsFromSettingsBundle(platform::UserDefaults &defaults,
                                               const QString &bundle)
{
    const QDir settings(QDir(bundle).filePath(QStringLiteral("Settings.bundle")));
    const QString root = settings.filePath(QStringLiteral("Root.plist"));
    if (!QFile::exists(root))
        return {};
    QString error;
    const QVariantMap plist = hollin::readPropertyListFile(root, &error).toMap();
    // A read error is only logged; the result of toMap is still used, so an unreadable file
    // registers nothing.
    if (!error.isEmpty())
        qCWarning(lcHollinDefaults, "Settings.bundle: %s", qPrintable(error));

    QVariantMap found;
    const QVariantList specifiers = plist.value(QStringLiteral("PreferenceSpecifiers")).toList();
    for (const QVariant &entry : specifiers) {
        const QVariantMap specifier = entry.toMap();
        const QString key = specifier.value(QStringLiteral("Key")).toString();
        const auto value = specifier.constFind(QStringLiteral("DefaultValue"));
        // Entries without a key or without a DefaultValue are skipped; a later entry with the same
        // key replaces an earlier one.
        if (key.isEmpty() || value == specifier.cend())
            continue;
        found.insert(key, defaultValueForSettingsBundleDefaultValue(*value));
    }
    // Defaults are registered only when at least one was found.
    if (!found.isEmpty()) {
        qCDebug(lcHollinDefaults, "register: %s", qPrintable(compact(found)));
        defaults.registerDefaults(found);
    }
    qCDebug(lcHollinDefaults, "registerDefaults");
    return found;
}

QVariantMap registerDefaultsFromSettingsBundle(platform::UserDefaults &defaults)
{
    return registerDefaultsFromSettingsBundle(defaults, appBundle());
}

QVariant defaultValueForSettingsBundleDefaultValue(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        // Only the exact, case-sensitive texts "YES" and "NO" are converted; any other value is
        // returned as it is.
        if (text == QLatin1String("YES"))
            return true;
        if (text == QLatin1String("NO"))
            return false;
    }
    return value;
}

QByteArray archivedDataWithRootObject(const QVariant &object)
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    // The reader sets the same stream version, so both sides encode the QVariant the same way.
    out.setVersion(kStreamVersion);
    out << kArchiveMagic << object;
    return data;
}

QVariant unarchiveObjectWithData(const QByteArray &data)
{
    if (data.isEmpty())
        return {};
    QDataStream in(data);
    in.setVersion(kStreamVersion);
    quint32 magic = 0;
    QVariant object;
    in >> magic;
    // The value is read only after the tag matches, so data of another kind is never decoded as a
    // QVariant.
    if (magic == kArchiveMagic)
        in >> object;
    // Both a wrong tag and a failed or short read give an invalid QVariant.
    if (magic != kArchiveMagic || in.status() != QDataStream::Ok) {
        qCWarning(lcHollinDefaults, "unreadable archive data ignored (%lld bytes)",
                  static_cast<long long>(data.size()));
        return {};
    }
    return object;
}

void archiveObject(platform::UserDefaults &defaults, const QVariant &object, const QString &key)
{
    defaults.setObject(archivedDataWithRootObject(object), key);
}

QVariant unarchiveObjectForKey(const platform::UserDefaults &defaults, const QString &key)
{
    // A missing key gives an empty byte array, which returns an invalid QVariant without logging.
    return unarchiveObjectWithData(defaults.objectForKey(key).toByteArray());
}

void archiveObject(QVariantMap &dictionary, const QVariant &object, const QString &key)
{
    dictionary.insert(key, archivedDataWithRootObject(object));
}

QVariant unarchiveObjectForKey(const QVariantMap &dictionary, const QString &key)
{
    return unarchiveObjectWithData(dictionary.value(key).toByteArray());
}

qint64 integerForKey(const QVariantMap &dictionary, const QString &key)
{
    return dictionary.value(key).toLongLong();
}

float floatForKey(const QVariantMap &dictionary, const QString &key)
{
    return dictionary.value(key).toFloat();
}

bool boolForKey(const QVariantMap &dictionary, const QString &key)
{
    const QVariant value = dictionary.value(key);
    // Strings are read loosely: "yes" and "TRUE" in any case are true, and so is any non-zero
    // integer text such as "7", while "no" is false.
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        return text.compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0
            || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
            || text.toLongLong() != 0;
    }
    return value.toBool();
}

QString stringForKey(const QVariantMap &dictionary, const QString &key)
{
    const QVariant value = dictionary.value(key);
    // A stored number gives an empty string rather than its text.
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

QVariantList arrayForKey(const QVariantMap &dictionary, const QString &key)
{
    const QVariant value = dictionary.value(key);
    const int type = value.typeId();
    // A QStringList is accepted and returned as a QVariantList of strings.
    return type == QMetaType::QVariantList || type == QMetaType::QStringList ? value.toList()
                                                                             : QVariantList();
}

void setInteger(QVariantMap &dictionary, qint64 value, const QString &key)
{
    // Stored as a qint64 QVariant, which integerForKey reads back with toLongLong.
    dictionary.insert(key, value);
}

void setFloat(QVariantMap &dictionary, float value, const QString &key)
{
    dictionary.insert(key, value);
}

void setBool(QVariantMap &dictionary, bool value, const QString &key)
{
    dictionary.insert(key, value);
}
