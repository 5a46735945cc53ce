/*
 * A horizontal slider whose palette is filled from the theme at construction and again on every
 * theme-change notification. The wheel is handled by the program's shared scrollWheel routine.
 */
#include "LCMonochromeSlider.h"

#include "ControlDrawing.h"
#include "SliderScrollWheel.h"
#include "theme/TBThemeFile.h"

#include <platform/NotificationCenter.h>

#include <hollin/HVPathExtensions.h>

#include <QPainter>
#include <QWheelEvent>

LCMonochromeSlider::LCMonochromeSlider(QWidget *parent)
    : QSlider(Qt::Horizontal, parent)
{
    applyThemeColors();
    platform::NotificationCenter::defaultCenter().addObserver(
        QVThemeChanged_NotificationNameK, nullptr, this,
        [this](const platform::Notification &) { applyThemeColors(); });
}

void LCMonochromeSlider::applyThemeColors()
{
    // The filled part of the groove in the icon colour, the rest and the knob in the
    // window's quiet grey: one hue, light or dark with the theme.
    QPalette pal = palette();
    // A default-constructed palette, used only as the source of fallback colours.
    const QPalette plain;
    // Sets one role for the active and inactive groups, and for the disabled group only when
    // asked. A colour the theme lacks falls back to the default palette's colour for that group
    // and role.
    auto set = [&pal, &plain](QPalette::ColorRole role, const char *constant, bool disabledToo) {
        const QColor color = quiven::themeColor(constant);
        for (auto group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
            if (group == QPalette::Disabled && !disabledToo)
                continue;
            pal.setColor(group, role, color.isValid() ? color : plain.color(group, role));
        }
    };
    set(QPalette::Highlight, "TOOLBARITEM_ICON_COLOR", false);
    set(QPalette::Button, "METALWINDOW_INACTIVECOLOR", true);
    setPalette(pal);
    update();
}

void LCMonochromeSlider::drawBarInside(QPainter &painter, const QRectF &rect, bool)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(bezierPathWithRoundedRect(rect, 2.5), Qt::white);
    painter.restore();
}

void LCMonochromeSlider::wheelEvent(QWheelEvent *event)
{
    // A disabled slider ignores the wheel, so the event goes on to the parent.
    if (!isEnabled()) {
        event->ignore();
        return;
    }
    quiven::scrollWheel(this, event);
    event->accept();
}
