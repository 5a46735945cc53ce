#pragma once

#include "platform/UserDefaults.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

// Registers as fallback values the "DefaultValue" of every "PreferenceSpecifiers" entry of
// "Settings.bundle/Root.plist" in bundle (the application's own by default), each under its
// "Key". Nothing happens without that file. Answers the values it registered.
QVariantMap registerDefaultsFromSettingsBundle(platform::UserDefaults &defaults,
                                               const QString &bundle);
QVariantMap registerDefaultsFromSettingsBundle(platform::UserDefaults &defaults);

// Settings files write booleans as the texts "YES" and "NO".
[[nodiscard]] QVariant defaultValueForSettingsBundleDefaultValue(const QVariant &value);

// Keyed archiving: the value is stored as archive data (a versioned QDataStream) under the
// key, and read back from it. Data that does not read back gives an invalid QVariant and a
// log line; it never disturbs other values.
void archiveObject(platform::UserDefaults &defaults, const QVariant &object, const QString &key);
[[nodiscard]] QVariant unarchiveObjectForKey(const platform::UserDefaults &defaults,
                                             const QString &key);
void archiveObject(QVariantMap &dictionary, const QVariant &object, const QString &key);
[[nodiscard]] QVariant unarchiveObjectForKey(const QVariantMap &dictionary, const QString &key);

[[nodiscard]] QByteArray archivedDataWithRootObject(const QVariant &object);
[[nodiscard]] QVariant unarchiveObjectWithData(const QByteArray &data);

// A dictionary read and written like the user defaults. The string and array forms answer
// only a stored string or list (no conversion); a missing key reads as 0, false or empty.
[[nodiscard]] qint64 integerForKey(const QVariantMap &dictionary, const QString &key);
[[nodiscard]] float floatForKey(const QVariantMap &dictionary, const QString &key);
[[nodiscard]] bool boolForKey(const QVariantMap &dictionary, const QString &key);
[[nodiscard]] QString stringForKey(const QVariantMap &dictionary, const QString &key);
[[nodiscard]] QVariantList arrayForKey(const QVariantMap &dictionary, const QString &key);
void setInteger(QVariantMap &dictionary, qint64 value, const QString &key);
void setFloat(QVariantMap &dictionary, float value, const QString &key);
void setBool(QVariantMap &dictionary, bool value, const QString &key);
