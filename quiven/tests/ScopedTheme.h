#pragma once

#include "theme/TBThemeFile.h"

#include <platform/UserDefaults.h>

#include <QTemporaryDir>

#include <memory>

// Loads the white or the black theme for the life of a test, with throw-away defaults, and
// leaves the theme unloaded afterwards.
class ScopedTheme {
public:
    explicit ScopedTheme(bool dark)
    {
        platform::UserDefaults::setStandardUserDefaults(std::make_unique<platform::UserDefaults>(
            m_dir.filePath(QStringLiteral("defaults.conf"))));
        TBThemeFile::setThemeDirectory({});
        TBThemeFile::setAppearanceIsDarkProvider([dark] { return dark; });
        TBThemeFile::reload_currentThemeDict();
    }
    ~ScopedTheme()
    {
        TBThemeFile::setAppearanceIsDarkProvider(nullptr);
        TBThemeFile::forgetThemeDict();
        platform::UserDefaults::setStandardUserDefaults(nullptr);
    }
    ScopedTheme(const ScopedTheme &) = delete;
    ScopedTheme &operator=(const ScopedTheme &) = delete;

    [[nodiscard]] bool loaded() const { return TBThemeFile::hasThemeDict(); }

private:
    QTemporaryDir m_dir;
};

// The theme names a test loops over.
inline constexpr bool kBothThemes[] = { false, true };
inline const char *themeLabel(bool dark)
{
    return dark ? "black theme" : "white theme";
}
