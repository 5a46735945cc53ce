#include "QVThemedPanel.h"

#include "controls/ControlDrawing.h"
#include "theme/TBThemeFile.h"

#include <hollin/LCImageView.h>
#include <hollin/PFThemeFrameView.h>
#include <platform/NotificationCenter.h>

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace quiven {

namespace {

QColor stripColor()
{
    // The tone of the table headers: a step off the window's own colour, in either theme.
    QColor color = themeColor("WINDOW_TABLEHEADERCOLOR");
    if (!color.isValid())
        color = themeColor("WINDOW_BACKGROUNDCOLOR");
    return color;
}

void colourStrip(PFThemeFrameView *strip)
{
    const QColor color = stripColor();
    strip->setBackgroundColor(color);
    strip->setDrawsBackground(color.isValid());
    if (LCImageView *picture = strip->minimalWidgetsView()) {
        picture->setBackgroundColor(color);
        picture->setDrawsBackground(color.isValid());
        picture->update();
    }
    strip->update();
}

} // namespace

PFThemeFrameView *wearThemeStrip(QWidget *panel)
{
    auto *strip = new PFThemeFrameView;
    strip->setTitlebarOverlay(true);
    strip->setTitlebarOverlayHeight(kThemeStripHeight);
    colourStrip(strip);
    // Set up as it moves into the panel: sized to the panel's top, its hover area below it.
    strip->setParent(panel);
    strip->show();
    platform::NotificationCenter::defaultCenter().addObserver(
        QVThemeChanged_NotificationNameK, nullptr, strip,
        [strip](const platform::Notification &) { colourStrip(strip); });
    return strip;
}

} // namespace quiven

QVThemedPanel::QVThemedPanel(QWidget *parent)
    : HVOSPanel(parent)
{
    applyThemePalette();
    platform::NotificationCenter::defaultCenter().addObserver(
        QVThemeChanged_NotificationNameK, nullptr, this, [this](const platform::Notification &) {
            applyThemePalette();
            update();
        });
}

void QVThemedPanel::applyThemePalette()
{
    // The panel's own text and background colours, which its contents inherit unless they
    // set their own.
    QPalette palette = QApplication::palette();
    const QColor background = quiven::themeColor("WINDOW_BACKGROUNDCOLOR");
    const QColor text = quiven::themeColor("WINDOW_TEXTCOLOR");
    if (background.isValid())
        palette.setColor(QPalette::Window, background);
    if (text.isValid())
        palette.setColor(QPalette::WindowText, text);
    setPalette(palette);
}

QVThemedPanel::~QVThemedPanel() = default;

void QVThemedPanel::_setup()
{
    if (!m_strip)
        m_strip = quiven::wearThemeStrip(this);
}

void QVThemedPanel::centreOnScreen()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        move(available.center() - QPoint(width() / 2, height() / 2));
    }
}

void QVThemedPanel::paintEvent(QPaintEvent *)
{
    const QColor background = quiven::themeColor("WINDOW_BACKGROUNDCOLOR");
    QPainter painter(this);
    painter.fillRect(rect(), background.isValid() ? background : palette().color(QPalette::Window));
    // A hairline edge: without the desktop's frame the panel would melt into a window of
    // its own colour.
    const QColor edge = quiven::themeColor("AQUATOOLBAR_BORDERCOLOR");
    if (edge.isValid()) {
        painter.setPen(edge);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}
