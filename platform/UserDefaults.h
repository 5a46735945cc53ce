#pragma once

#include <QRectF>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <mutex>

class QSettings;

namespace platform {

// Settings by string key, stored through QSettings. Registered defaults form a fallback
// layer that is never written to disk: a stored value always beats them.
class UserDefaults final
{
public:
    // Uses a settings file at that path (tests pass a temporary one).
    explicit UserDefaults(const QString &filePath);
    ~UserDefaults();
    UserDefaults(const UserDefaults &) = delete;
    UserDefaults &operator=(const UserDefaults &) = delete;

    // The program's settings, in quiven/quiven.conf under the XDG config folder.
    static UserDefaults &standardUserDefaults();
    // Replaces the standard instance (tests, or a --settings option); null restores the
    // default file.
    static void setStandardUserDefaults(std::unique_ptr<UserDefaults> defaults);

    void registerDefaults(const QVariantMap &defaults);
    [[nodiscard]] QVariantMap registeredDefaults() const;

    // The stored value, else the registered one, else an invalid QVariant.
    [[nodiscard]] QVariant objectForKey(const QString &key) const;
    [[nodiscard]] bool hasStoredValue(const QString &key) const;

    [[nodiscard]] bool boolForKey(const QString &key) const;
    [[nodiscard]] qint64 integerForKey(const QString &key) const;
    [[nodiscard]] float floatForKey(const QString &key) const;
    [[nodiscard]] double doubleForKey(const QString &key) const;
    [[nodiscard]] QString stringForKey(const QString &key) const;
    [[nodiscard]] QVariantList arrayForKey(const QString &key) const;
    [[nodiscard]] QVariantMap dictionaryForKey(const QString &key) const;
    [[nodiscard]] QRectF rectForKey(const QString &key) const;

    void setObject(const QVariant &value, const QString &key);
    void setBool(bool value, const QString &key);
    void setInteger(qint64 value, const QString &key);
    void setFloat(float value, const QString &key);
    void setDouble(double value, const QString &key);
    void setRect(const QRectF &rect, const QString &key);
    void removeObjectForKey(const QString &key);

    // Writes pending changes to disk; true when the file is in a good state.
    bool synchronize();
    [[nodiscard]] QString filePath() const;

    // "{{x, y}, {w, h}}"; a string that does not parse gives the zero rectangle.
    [[nodiscard]] static QString stringFromRect(const QRectF &rect);
    [[nodiscard]] static QRectF rectFromString(const QString &text);

private:
    mutable std::mutex m_mutex;
    std::unique_ptr<QSettings> m_settings;
    QVariantMap m_registered;
};

} // namespace platform
