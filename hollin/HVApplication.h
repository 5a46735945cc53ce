#pragma once

#include <QApplication>
#include <QKeyCombination>
#include <QString>
#include <QVariantMap>

#include <optional>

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

// The application object: before a key with Ctrl (the Command key of other desktops) goes
// anywhere else, the custom menubar (HVCustomMenubar::sharedCustomMenubar) may take it as a
// menu shortcut; a key it takes reaches neither the shortcut map nor the focused widget.
// Escape closes the front floating panel, which never has the keyboard itself. Every other
// event is the plain application's.
class HVApplication : public QApplication {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HVApplication)

public:
    HVApplication(int &argc, char **argv);
    ~HVApplication() override;

    bool notify(QObject *receiver, QEvent *event) override;

    // The routing alone: true when the event was consumed before normal dispatch.
    bool routeEvent(QEvent *event);

private:
    // A key the menubar took at its shortcut-override stage: its key press that follows is
    // swallowed too.
    std::optional<QKeyCombination> m_taken;
};
