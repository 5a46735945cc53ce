#pragma once

#include <QString>
#include <QVariantMap>

class QMessageBox;
class QWidget;

// The application's own resource folder ("bundle"): a Qt resource prefix or a directory.
// Code inside the libraries finds the application's resources through it. ":/" until the
// application sets its own.
[[nodiscard]] QString appBundle();
void setAppBundle(const QString &resourceFolder);

// The application's display name (its localised name).
[[nodiscard]] QString appName();
// The application's identifier: its desktop file name, else its organisation domain
// reversed and its name ("org.example.quiven").
[[nodiscard]] QString bundleIdentifier();
// "Info.plist" of appBundle(), empty when there is none.
[[nodiscard]] QVariantMap infoDictionary();

// Shows the standard about box: the application's icon, name and version, no legal-notice
// line. The box is made once and restyled once (it carries a title of two spaces from then
// on): it stays above other windows, hides when the application is deactivated, and its
// texts are set in the interface font. Showing it again brings the same box forward.
QMessageBox *showAbout(QWidget *sender = nullptr);
