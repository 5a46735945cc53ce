/*
 * Turns the theme constants into a QPalette and a control font for Qt's own widgets, and keeps
 * widgets in step with theme changes. themedPalette reads each colour by name and falls back to
 * the base palette's role, or to a blend of colours already chosen, when the theme has no usable
 * value. It fills the Active and Inactive groups alike, then builds Disabled from them with the
 * text faded towards its background. followTheme applies the palette once, and for a whole window
 * also the font and background, then repeats this on every theme-changed notification.
 */
#include "ThemedWidgets.h"

#include "theme/TBThemeFile.h"

#include <hollin/HVFonts.h>
#include <platform/NotificationCenter.h>

#include <QApplication>
#include <QWidget>

namespace quiven {

namespace {

// The fallback is used when the name is missing, its value is no colour form, or no theme is
// loaded.
QColor constant(const char *name, const QColor &fallback)
{
    const QColor c = TBThemeFile::colorNamed(QString::fromLatin1(name));
    return c.isValid() ? c : fallback;
}

// A per-channel linear blend: t = 0 gives a, t = 1 gives b, and mix(black, white, 0.5) is grey
// 0.5. Alpha is not blended, so the result is always opaque.
QColor mix(const QColor &a, const QColor &b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

} // namespace

QPalette themedPalette(const QPalette &base)
{
    QPalette p = base;
    const QColor window = constant("WINDOW_BACKGROUNDCOLOR", base.color(QPalette::Window));
    const QColor text = constant("WINDOW_TEXTCOLOR", base.color(QPalette::WindowText));
    // With no subtext colour, placeholders sit halfway between window and text.
    const QColor subtext = constant("WINDOW_SUBTEXT_TEXTCOLOR", mix(window, text, 0.5));
    const QColor field = constant("SEARCHFIELD_COLOR", base.color(QPalette::Base));
    const QColor fieldText = constant("SEARCHFIELD_TEXTCOLOR", text);
    const QColor button = constant("WINDOW_TABLEHEADERCOLOR", base.color(QPalette::Button));
    const QColor alternate = constant("WINDOWVIEW_ALTERNATEITEM_COLOR", field);
    const QColor accent = constant("TOOLBARITEM_ACTIVE_COLOR", base.color(QPalette::Highlight));
    // With no border colour, the border is 20% of the way from the window colour to the text
    // colour.
    const QColor border = constant("AQUATOOLBAR_BORDERCOLOR", mix(window, text, 0.2));
    // The bevel shades of the controls, between the button and the window's text: Fusion
    // draws frames, grooves and arrows with them.
    const bool dark = window.lightnessF() < 0.5;
    // Focused and unfocused windows get the same colours.
    for (const auto group : { QPalette::Active, QPalette::Inactive }) {
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, field);
        p.setColor(group, QPalette::AlternateBase, alternate);
        p.setColor(group, QPalette::Text, fieldText);
        p.setColor(group, QPalette::PlaceholderText, subtext);
        p.setColor(group, QPalette::Button, button);
        p.setColor(group, QPalette::ButtonText, text);
        // Chosen to contrast with the window: white on a dark window, black on a light one.
        p.setColor(group, QPalette::BrightText, dark ? QColor(Qt::white) : QColor(Qt::black));
        p.setColor(group, QPalette::Highlight, accent);
        p.setColor(group, QPalette::HighlightedText, Qt::white);
        p.setColor(group, QPalette::ToolTipBase, field);
        p.setColor(group, QPalette::ToolTipText, fieldText);
        p.setColor(group, QPalette::Link, accent);
        // Light and Midlight lift the button colour towards the text in a dark theme and towards
        // white in a light one. With button grey 0.2 and white text, Light = 0.2 + 0.8 × 0.25 =
        // 0.4.
        p.setColor(group, QPalette::Light, mix(button, dark ? text : QColor(Qt::white), 0.25));
        p.setColor(group, QPalette::Midlight, mix(button, dark ? text : QColor(Qt::white), 0.12));
        p.setColor(group, QPalette::Mid, mix(button, border, 0.8));
        p.setColor(group, QPalette::Dark, border);
        p.setColor(group, QPalette::Shadow, mix(border, Qt::black, 0.4));
    }
    // Disabled: the same surfaces, the text faded towards them.
    for (const auto role : { QPalette::Window, QPalette::Base, QPalette::AlternateBase,
                             QPalette::Button, QPalette::Light, QPalette::Midlight, QPalette::Mid,
                             QPalette::Dark, QPalette::Shadow, QPalette::Highlight }) {
        // Copied from Active, which the loop above has just filled.
        p.setColor(QPalette::Disabled, role, p.color(QPalette::Active, role));
    }
    // Text is moved 45% of the way from its background to its normal colour. With a white window
    // and black text this gives grey 0.55.
    p.setColor(QPalette::Disabled, QPalette::WindowText, mix(window, text, 0.45));
    p.setColor(QPalette::Disabled, QPalette::Text, mix(field, fieldText, 0.45));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, mix(button, text, 0.45));
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, mix(accent, Qt::white, 0.5));
    return p;
}

QFont themedControlFont()
{
    // Falls back to the system font at 13 points when that face cannot be had.
    return hollin::fontNamed(QStringLiteral("HelveticaNeue"), 13)
        .value_or(hollin::systemFontOfSize(13));
}

namespace {

void followTheme(QWidget *widget, bool wholeWindow)
{
    // A null widget is ignored; nothing is registered for it.
    if (!widget)
        return;
    // Each time, the palette is built over the application palette rather than the widget's own,
    // so successive themes do not layer over one another.
    const auto apply = [widget, wholeWindow] {
        widget->setPalette(themedPalette(QApplication::palette()));
        if (wholeWindow) {
            widget->setFont(themedControlFont());
            // The window's own background comes from its palette.
            widget->setAutoFillBackground(true);
        }
        widget->update();
    };
    apply();
    // The same apply runs again on every theme-changed post, so the widget picks up the theme
    // loaded at that moment.
    platform::NotificationCenter::defaultCenter().addObserver(
        QVThemeChanged_NotificationNameK, nullptr, widget,
        [apply](const platform::Notification &) { apply(); });
}

} // namespace

void wearTheme(QWidget *window)
{
    followTheme(window, true);
}

void followThemePalette(QWidget *control)
{
    followTheme(control, false);
}

} // namespace quiven
