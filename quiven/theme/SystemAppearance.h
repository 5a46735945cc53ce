#pragma once

#include <optional>

class QPalette;

namespace quiven {

// What the desktop says about light and dark. The desktop portal's
// org.freedesktop.appearance color-scheme is the authority where a session bus has one; a
// machine without a session bus (a CI runner, a bare X server) is normal and falls back to
// how dark the palette's window colour is.
enum class ColorSchemePreference { NoPreference, Dark, Light };

// The portal's answer, or nothing when there is no session bus, no portal or no such setting.
// Waits at most timeoutMs for the portal, so a hung portal cannot stall the first paint.
[[nodiscard]] std::optional<ColorSchemePreference> portalColorScheme(int timeoutMs = 250);

// A window colour with HSL lightness below one half counts as dark.
[[nodiscard]] bool paletteLooksDark(const QPalette &palette);

// The portal's preference when it has one, else the application palette's lightness.
[[nodiscard]] bool systemAppearanceIsDark();

} // namespace quiven
