#include "HVApplication.h"

#include "HVFonts.h"
#include "PropertyList.h"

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
    static QPointer<QMessageBox> panel;
    if (!panel) {
        panel = new QMessageBox(sender ? sender->window() : nullptr);
        panel->setAttribute(Qt::WA_DeleteOnClose, false);
        panel->setWindowModality(Qt::NonModal);
        panel->setIconPixmap(QApplication::windowIcon().pixmap(64, 64));
        panel->setStandardButtons(QMessageBox::Ok);
    }
    panel->setText(QStringLiteral("<b>%1</b>").arg(appName().toHtmlEscaped()));
    const QString version = QCoreApplication::applicationVersion();
    panel->setInformativeText(version.isEmpty()
                                  ? QString()
                                  : QCoreApplication::translate("HVApplication", "Version %1")
                                        .arg(version.toHtmlEscaped()));

    if (panel->windowTitle() != kRestyledTitle) {
        panel->setWindowTitle(kRestyledTitle);
        // Above ordinary windows, as a floating panel is.
        panel->setWindowFlag(Qt::WindowStaysOnTopHint, true);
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
