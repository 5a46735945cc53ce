/*
 * Holds the application-wide helpers and the key routing of HVApplication. The resource folder
 * lives in one mutex-guarded static, so appBundle and setAppBundle may be called from any thread,
 * and infoDictionary reads Info.plist from whatever folder is current at the call. showAbout keeps
 * a single box through a static QPointer and restyles it once, using its window title as the mark.
 * notify passes each event through routeEvent first, which lets the custom menubar claim Ctrl keys
 * at the shortcut-override stage and records the claimed combination in m_taken so the key press
 * that follows is swallowed too.
 */
#include "HVApplication.h"

#include "HVCustomMenubar.h"
#include "HVFonts.h"
#include "OSWindow.h"
#include "PropertyList.h"

#include <QKeyEvent>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>

#include <mutex>

namespace {

struct BundleState {
    std::mutex mutex;
    QString folder = QStringLiteral(":/");
};

BundleState &bundleState()
{
    // A function-local static is built on first use with thread-safe initialisation, so no other
    // static's construction order matters.
    static BundleState state;
    return state;
}

// The mark of a restyled about box.
const QString kRestyledTitle = QStringLiteral("  ");

} // namespace

QString appBundle()
{
    auto &state = bundleState();
    std::lock_guard lock(state.mutex);
    return state.folder;
}

void setAppBundle(const QString &resourceFolder)
{
    auto &state = bundleState();
    std::lock_guard lock(state.mutex);
    state.folder = resourceFolder;
}

QString appName()
{
    return QGuiApplication::applicationDisplayName();
}

QString bundleIdentifier()
{
    const QString desktop = QGuiApplication::desktopFileName();
    if (!desktop.isEmpty())
        return desktop;
    // Without a desktop file name the domain is reversed: domain "example.org" and name "quiven"
    // give "org.example.quiven"; SkipEmptyParts drops the empty pieces a doubled or trailing dot
    // would make.
    QStringList parts
        = QCoreApplication::organizationDomain().split(QLatin1Char('.'), Qt::SkipEmptyParts);
    std::reverse(parts.begin(), parts.end());
    parts << QCoreApplication::applicationName();
    return parts.join(QLatin1Char('.'));
}

QVariantMap infoDictionary()
{
    const QString path = QDir(appBundle()).filePath(QStringLiteral("Info.plist"));
    if (!QFile::exists(path))
        return {};
    return hollin::readPropertyListFile(path).toMap();
}

QMessageBox *showAbout(QWidget *sender)
{
    // The QPointer reads null once the box is destroyed, so a later call builds a fresh one.
    static QPointer<QMessageBox> panel;
    if (!panel) {
        panel = new QMessageBox(sender ? sender->window() : nullptr);
        // Closing only hides the box, so the next call shows the same one again.
        panel->setAttribute(Qt::WA_DeleteOnClose, false);
        panel->setWindowModality(Qt::NonModal);
        panel->setIconPixmap(QApplication::windowIcon().pixmap(64, 64));
        panel->setStandardButtons(QMessageBox::Ok);
    }
    // Name and version are HTML-escaped because the text carries rich-text markup.
    panel->setText(QStringLiteral("<b>%1</b>").arg(appName().toHtmlEscaped()));
    const QString version = QCoreApplication::applicationVersion();
    panel->setInformativeText(version.isEmpty()
                                  ? QString()
                                  : QCoreApplication::translate("HVApplication", "Version %1")
                                        .arg(version.toHtmlEscaped()));

    // Restyling (the flag, the connection, the fonts) runs once per box; a box built anew gets it
    // again.
    if (panel->windowTitle() != kRestyledTitle) {
        panel->setWindowTitle(kRestyledTitle);
        // Above ordinary windows, as a floating panel is.
        panel->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        // The box is the connection's context, so the connection ends when the box is destroyed.
        QObject::connect(qApp, &QGuiApplication::applicationStateChanged, panel,
                         [p = panel.data()](Qt::ApplicationState state) {
                             if (state != Qt::ApplicationActive)
                                 p->hide();
                         });
        const auto font = hollin::fontNamed(QStringLiteral("HelveticaNeue"), 13);
        if (font) {
            for (QLabel *label : panel->findChildren<QLabel *>())
                label->setFont(*font);
        }
    }
    panel->show();
    panel->raise();
    return panel;
}

// ---------------------------------------------------------------------------------------------

HVApplication::HVApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

HVApplication::~HVApplication() = default;

bool HVApplication::notify(QObject *receiver, QEvent *event)
{
    if (routeEvent(event))
        return true;
    return QApplication::notify(receiver, event);
}

bool HVApplication::routeEvent(QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // The keypad modifier is dropped so that the override and the press of one key compare equal.
    const QKeyCombination combination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key()));
    // Each override starts a new key, so a combination recorded for a press that never came is
    // dropped.
    if (type == QEvent::ShortcutOverride)
        m_taken.reset();
    if (type == QEvent::KeyPress && m_taken) {
        const bool same = *m_taken == combination;
        // Reset either way: at most one press is swallowed for each taken override.
        m_taken.reset();
        if (same)
            return true;
    }
    if (key->modifiers() & Qt::ControlModifier) {
        // Qt offers a key to the shortcut map (after a shortcut-override event) before it
        // delivers it: the menubar answers at the first of the two it sees.
        HVCustomMenubar *menubar = HVCustomMenubar::existingCustomMenubar();
        // Without a menubar, or when it declines, the Ctrl key goes on to normal dispatch; the
        // Escape check below is never reached for it.
        if (!menubar || !menubar->performKeyEquivalent(key))
            return false;
        if (type == QEvent::ShortcutOverride) {
            // Accepted, the override keeps the shortcut map out; the press that follows is
            // ours already.
            key->accept();
            m_taken = combination;
        }
        return true;
    }
    if (type == QEvent::KeyPress && key->key() == Qt::Key_Escape
        && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier)
        return HVOSPanel::closeFrontPanel();
    return false;
}
