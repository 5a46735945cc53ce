#pragma once

#include <QColor>
#include <QString>
#include <QVariant>

#include <functional>

// Posted (no object) after the user picks a theme; views re-read their colours on it.
inline const QString QVThemeChanged_NotificationNameK
    = QStringLiteral("QVThemeChanged_NotificationNameK");
// The defaults key under which the chosen theme's name is stored.
inline const QString TBThemePref_K = QStringLiteral("TBThemePref_K");

inline const QString TBMacToolboxWhiteTheme2 = QStringLiteral("TBMacToolboxWhiteTheme2");
inline const QString TBNEXTBlackTheme2 = QStringLiteral("TBNEXTBlackTheme2");

// The process-wide theme: one dictionary from constant name to value, read from the property
// list that matches the system's light or dark appearance. The dictionary is loaded at the
// first lookup and kept; only setThemePref reloads it, so an appearance change alone does not
// repaint the program half in one theme and half in the other. Main thread only.
class TBThemeFile final {
public:
    TBThemeFile() = delete;

    // The value under the name: numbers and the two kinds of number lists become colours (see
    // colorFromThemeValue), anything else comes back as it is stored; an invalid QVariant when
    // the name or the whole theme is missing.
    [[nodiscard]] static QVariant themeConstant_fromName(const QString &name);
    // The same as a colour; an invalid QColor when the value is missing or is no colour.
    // Painters must skip drawing with an invalid colour (Qt would paint it black).
    [[nodiscard]] static QColor colorNamed(const QString &name);

    // "TBNEXTBlackTheme2" when the system appearance is dark, else "TBMacToolboxWhiteTheme2".
    [[nodiscard]] static QString currentThemePrefK();
    // Loads the dictionary named by currentThemePrefK(); a missing or unreadable resource
    // leaves no dictionary, and every lookup then answers none.
    static void reload_currentThemeDict();
    // Stores the name under "TBThemePref_K", reloads, and posts the theme-changed notification.
    static void setThemePref(const QString &name);

    // Theme value forms: a number w is grey w; [r, g, b] is that colour; [w, a] is grey w at
    // opacity a (components 0 to 1). Anything else is returned unchanged.
    [[nodiscard]] static QVariant colorFromThemeValue(const QVariant &value);

    // Whether a dictionary is loaded (a failed load leaves none).
    [[nodiscard]] static bool hasThemeDict();

    // For tests and the control gallery: where the appearance comes from (null: the system,
    // see SystemAppearance.h), where theme files are looked up (default ":/themes"; the file
    // is "<name>.plist"), and forgetting the dictionary so that the next lookup loads again.
    static void setAppearanceIsDarkProvider(std::function<bool()> provider);
    static void setThemeDirectory(const QString &directory);
    static void forgetThemeDict();
};
