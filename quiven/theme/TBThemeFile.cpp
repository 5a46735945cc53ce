/*
 * Keeps one process-wide theme: a dictionary from constant name to value, read from a property
 * list, plus the appearance provider and the directory the file comes from, all held in a single
 * function-local ThemeState. Lookups go through ensureLoaded, which loads once on first use;
 * reload_currentThemeDict picks the file by appearance, reads it and keeps the result only when
 * its root is a dictionary. Stored values reach callers through colorFromThemeValue, which turns
 * number forms into colours. forgetThemeDict clears both the dictionary and the load flag, so the
 * next lookup reads the file again.
 */
#include "TBThemeFile.h"

#include "PropertyListReader.h"
#include "SystemAppearance.h"
#include "app/ApplicationResources.h"

#include <platform/NotificationCenter.h>
#include <platform/UserDefaults.h>

#include <QDebug>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
#include <optional>

namespace {

struct ThemeState {
    std::optional<QVariantMap> dict; // absent until the first lookup; nullopt after a failed load
    bool loaded = false; // a load was attempted (successful or not)
    // Left empty, currentThemePrefK asks the system appearance instead.
    std::function<bool()> isDark;
    QString directory = QStringLiteral(":/themes");
};

ThemeState &state()
{
    // Built on first call and shared by every TBThemeFile method, so the test setters and the
    // lookups see the same state.
    static ThemeState s;
    return s;
}

// Only these integer and floating types count: a bool, or a string such as "0.5", is no number
// here and passes through colorFromThemeValue unchanged.
bool isNumber(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Out-of-range components are held to 0 to 1: 1.4 becomes 1 and -0.2 becomes 0.
float component(const QVariant &v)
{
    return std::clamp(v.toFloat(), 0.0f, 1.0f);
}

// Tests the load flag rather than the dictionary, so a failed load is not tried again at every
// lookup.
void ensureLoaded()
{
    if (!state().loaded)
        TBThemeFile::reload_currentThemeDict();
}

} // namespace

// Traces: 0.25 gives opaque grey (0.25, 0.25, 0.25); [1, 0, 0] gives opaque red; [0.2, 0.5] gives
// grey 0.2 at half opacity; [1, "x", 0], a one-item list or a four-item list come back as stored.
QVariant TBThemeFile::colorFromThemeValue(const QVariant &value)
{
    if (isNumber(value)) {
        const float w = component(value);
        return QColor::fromRgbF(w, w, w, 1.0f);
    }
    if (value.metaType().id() == QMetaType::QVariantList) {
        const QVariantList list = value.toList();
        // An empty list passes this test but matches neither size below, so it is returned
        // unchanged.
        if (!std::all_of(list.cbegin(), list.cend(), isNumber))
            return value;
        if (list.size() == 3)
            return QColor::fromRgbF(component(list[0]), component(list[1]), component(list[2]),
                                    1.0f);
        if (list.size() == 2) {
            const float w = component(list[0]);
            return QColor::fromRgbF(w, w, w, component(list[1]));
        }
    }
    return value;
}

QVariant TBThemeFile::themeConstant_fromName(const QString &name)
{
    ensureLoaded();
    const auto &dict = state().dict;
    // After a failed load every name answers an invalid QVariant.
    if (!dict)
        return {};
    const auto it = dict->constFind(name);
    if (it == dict->cend())
        return {};
    return colorFromThemeValue(it.value());
}

QColor TBThemeFile::colorNamed(const QString &name)
{
    const QVariant value = themeConstant_fromName(name);
    // A stored value that is not a colour form, such as a string, also yields an invalid QColor.
    if (value.metaType().id() == QMetaType::QColor)
        return value.value<QColor>();
    return {};
}

QString TBThemeFile::currentThemePrefK()
{
    const auto &provider = state().isDark;
    // A provider set for tests wins over the system appearance.
    const bool dark = provider ? provider() : quiven::systemAppearanceIsDark();
    return dark ? TBNEXTBlackTheme2 : TBMacToolboxWhiteTheme2;
}

void TBThemeFile::reload_currentThemeDict()
{
    quiven::ensureApplicationResources();
    ThemeState &s = state();
    // Marked as attempted before reading, so a failed read still counts as a load. The old
    // dictionary is dropped first, so a failure leaves none rather than the previous theme.
    s.loaded = true;
    s.dict.reset();
    const QString name = currentThemePrefK();
    // For example ":/themes/TBNEXTBlackTheme2.plist" in the dark appearance with the default
    // directory.
    const QString path = s.directory + QLatin1Char('/') + name + QStringLiteral(".plist");
    QString error;
    const QVariant root = quiven::PropertyListReader::readFile(path, &error);
    if (root.metaType().id() != QMetaType::QVariantMap) {
        qWarning("theme %s could not be read: %s", qPrintable(name),
                 qPrintable(error.isEmpty() ? QStringLiteral("not a dictionary") : error));
        return;
    }
    s.dict = root.toMap();
}

void TBThemeFile::setThemePref(const QString &name)
{
    // The name is stored, then the theme is reloaded, then the notification is posted, so
    // observers reading colours on the notification already see the new dictionary.
    platform::UserDefaults::standardUserDefaults().setObject(name, TBThemePref_K);
    reload_currentThemeDict();
    platform::NotificationCenter::defaultCenter().post(QVThemeChanged_NotificationNameK);
}

bool TBThemeFile::hasThemeDict()
{
    return state().dict.has_value();
}

void TBThemeFile::setAppearanceIsDarkProvider(std::function<bool()> provider)
{
    state().isDark = std::move(provider);
}

void TBThemeFile::setThemeDirectory(const QString &directory)
{
    // An empty directory restores the default.
    state().directory = directory.isEmpty() ? QStringLiteral(":/themes") : directory;
}

void TBThemeFile::forgetThemeDict()
{
    // Both are cleared, so ensureLoaded loads again at the next lookup.
    state().dict.reset();
    state().loaded = false;
}
