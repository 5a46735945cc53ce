/*
 * Fills the view with the theme's window background colour and repaints it on each theme-change
 * notification, whichever object posts it.
 */
#include "QVEmptyModeView.h"

#include "controls/ControlDrawing.h"
#include "theme/TBThemeFile.h"

#include <platform/NotificationCenter.h>

QVEmptyModeView::QVEmptyModeView(QWidget *parent)
    : PFBackgroundColorView(parent)
{
    // Set once here, because the observer only reacts to theme changes made later.
    applyThemeColors();
    platform::NotificationCenter::defaultCenter().addObserver(
        QVThemeChanged_NotificationNameK, nullptr, this,
        [this](const platform::Notification &) { applyThemeColors(); });
}

void QVEmptyModeView::applyThemeColors()
{
    setBackgroundColor(quiven::themeColor("WINDOW_BACKGROUNDCOLOR"));
    update();
}
