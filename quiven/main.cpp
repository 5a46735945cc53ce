#include <QApplication>
#include <QMainWindow>

#include "app/AppInfo.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quiven"));
    QApplication::setOrganizationName(QStringLiteral("Quiven"));
    QApplication::setApplicationVersion(QStringLiteral(QUIVEN_VERSION));

    QMainWindow window;
    window.setWindowTitle(quiven::applicationDisplayName());
    window.resize(849, 582);
    window.show();
    return app.exec();
}
