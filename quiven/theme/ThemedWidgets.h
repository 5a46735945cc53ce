#pragma once

#include <QFont>
#include <QPalette>

class QWidget;

namespace quiven {

// The program's theme for Qt's own controls (check boxes, pop-ups, fields, push buttons,
// labels): a palette made from the theme constants and the program's type. Set on a window,
// both reach every control in it, also ones added later, since a widget takes its parent's
// palette and font unless it sets its own.

// The palette of the theme on screen, over base for the roles the theme does not name.
[[nodiscard]] QPalette themedPalette(const QPalette &base);
// The program's type for controls: "HelveticaNeue" (Inter) at 13 points.
[[nodiscard]] QFont themedControlFont();

// Gives a window the themed palette, background and font now and again at every theme
// change, for as long as it lives.
void wearTheme(QWidget *window);
// The same for the palette alone, for a control inside a window of its own colours (a
// plain Qt button in the toolbar): its type and background stay its own.
void followThemePalette(QWidget *control);

} // namespace quiven
