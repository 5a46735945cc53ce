#include <QApplication>
#include <QCommandLineParser>
#include <QLabel>
#include <QMainWindow>
#include <QRegularExpression>

#include "app/AppInfo.h"
#include "controls/SliderScrollWheel.h"
#include "varnel/HVFont.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quiven"));
    QApplication::setOrganizationName(QStringLiteral("Quiven"));
    QApplication::setApplicationVersion(QStringLiteral(QUIVEN_VERSION));
    // Every slider of the program scrolls by the program's wheel rule.
    quiven::installSliderScrollWheel(&app);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("An album-centred music player over MPD."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption musicDir(QStringLiteral("music-dir"),
                                      QStringLiteral("Music folder for Quiven's own MPD."),
                                      QStringLiteral("dir"));
    const QCommandLineOption geometry(QStringLiteral("geometry"),
                                      QStringLiteral("Initial window size, WIDTHxHEIGHT."),
                                      QStringLiteral("size"));
    parser.addOption(musicDir);
    parser.addOption(geometry);
    parser.process(app);

    QMainWindow window;
    window.setWindowTitle(quiven::applicationDisplayName());
    window.resize(849, 582);
    // Until the library and its views arrive, the window shows the name set in the
    // interface font: a quick look tells whether the toolkit, the fonts and the display work.
    auto *placeholder = new QLabel(quiven::applicationDisplayName(), &window);
    placeholder->setAlignment(Qt::AlignCenter);
    if (const auto font = HVFont::makeFont(QStringLiteral("HelveticaNeue-UltraLight"), 48))
        placeholder->setFont(*font);
    window.setCentralWidget(placeholder);
    const auto size = QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)$"))
                          .match(parser.value(geometry));
    if (size.hasMatch())
        window.resize(size.captured(1).toInt(), size.captured(2).toInt());
    window.show();
    return app.exec();
}
