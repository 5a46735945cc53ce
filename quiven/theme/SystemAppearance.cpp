/*
 * Asks the desktop portal's Settings interface on the session bus for the appearance color-scheme
 * and maps the number to a ColorSchemePreference. It tries ReadOne first, then Read, and returns
 * nothing when neither answers. systemAppearanceIsDark uses the portal's answer when it is Dark or
 * Light, and otherwise judges by the application palette.
 */
#include "SystemAppearance.h"

#include <QColor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>

namespace quiven {

namespace {

// The portal wraps the value in one variant for ReadOne and in two for the older Read.
QVariant unwrap(QVariant value)
{
    // The loop peels off at most three nested QDBusVariant layers and stops at the first value
    // that is not one.
    for (int i = 0; i < 3 && value.canConvert<QDBusVariant>()
         && value.metaType() == QMetaType::fromType<QDBusVariant>();
         ++i)
        value = value.value<QDBusVariant>().variant();
    return value;
}

std::optional<QVariant> readPortalSetting(QDBusConnection &bus, const char *method, int timeoutMs)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"),
        QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QString::fromLatin1(method));
    call << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
    // The call blocks the calling thread for up to timeoutMs. An error reply, such as an unknown
    // method, yields nothing, which lets portalColorScheme retry with Read.
    const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return unwrap(reply.arguments().constFirst());
}

} // namespace

std::optional<ColorSchemePreference> portalColorScheme(int timeoutMs)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    auto value = readPortalSetting(bus, "ReadOne", timeoutMs);
    if (!value)
        value = readPortalSetting(bus, "Read", timeoutMs);
    if (!value)
        return std::nullopt;
    bool ok = false;
    const uint scheme = value->toUInt(&ok);
    // A value that is not numeric is treated the same as no answer.
    if (!ok)
        return std::nullopt;
    switch (scheme) {
    case 1:
        return ColorSchemePreference::Dark;
    case 2:
        return ColorSchemePreference::Light;
    // 0 and any value outside 1 and 2 count as no preference.
    default:
        return ColorSchemePreference::NoPreference;
    }
}

bool paletteLooksDark(const QPalette &palette)
{
    // A window colour with lightness 0.4 counts as dark, and one with 0.6 counts as light.
    return palette.color(QPalette::Active, QPalette::Window).lightnessF() < 0.5;
}

bool systemAppearanceIsDark()
{
    const auto scheme = portalColorScheme();
    if (scheme == ColorSchemePreference::Dark)
        return true;
    if (scheme == ColorSchemePreference::Light)
        return false;
    // Reached both when the portal gives no answer and when it reports no preference.
    return paletteLooksDark(QGuiApplication::palette());
}

} // namespace quiven
