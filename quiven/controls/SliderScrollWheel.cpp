#include "SliderScrollWheel.h"

#include <QAbstractSlider>
#include <QCoreApplication>
#include <QDial>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace quiven {

namespace {

constexpr const char *kFloatValueProperty = "quivenSliderFloatValue";
constexpr const char *kFilterName = "quivenSliderScrollWheel";

class SliderWheelFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Wheel)
            return false;
        auto *slider = qobject_cast<QAbstractSlider *>(watched);
        if (!slider || qobject_cast<QScrollBar *>(watched) || !slider->isEnabled())
            return false;
        scrollWheel(slider, static_cast<QWheelEvent *>(event));
        event->accept();
        return true;
    }
};

} // namespace

float sliderValueAfterScroll(double minValue, double maxValue, float floatValue, double deltaY,
                             bool circular)
{
    const float minV = static_cast<float>(minValue);
    const float maxV = static_cast<float>(maxValue);
    const float range = static_cast<float>(maxValue - minValue);
    const float delta = static_cast<float>(deltaY) * range / -100.0f;
    float value = floatValue + delta;
    if (circular) {
        if (minV > value)
            value = maxV - std::fabs(delta);
        if (maxV < value)
            value = minV + std::fabs(delta);
    }
    return value;
}

bool isCircularSlider(const QAbstractSlider *slider)
{
    return qobject_cast<const QDial *>(slider) != nullptr;
}

float sliderFloatValue(const QAbstractSlider *slider)
{
    const QVariant kept = slider->property(kFloatValueProperty);
    if (kept.isValid()) {
        const float value = kept.toFloat();
        if (std::lround(value) == slider->value())
            return value;
    }
    return static_cast<float>(slider->value());
}

void setSliderFloatValue(QAbstractSlider *slider, float value)
{
    const float clamped = std::clamp(value, static_cast<float>(slider->minimum()),
                                     static_cast<float>(slider->maximum()));
    slider->setProperty(kFloatValueProperty, clamped);
    const int position = static_cast<int>(std::lround(clamped));
    // With tracking on, moving the position triggers the move action and the value change;
    // otherwise (or when it stays put) the action is sent here, as a drag's release would.
    const bool moves = slider->sliderPosition() != position;
    slider->setSliderPosition(position);
    if (!moves || !slider->hasTracking())
        slider->triggerAction(QAbstractSlider::SliderMove);
}

void scrollWheel(QAbstractSlider *slider, double deltaY)
{
    const float value
        = sliderValueAfterScroll(slider->minimum(), slider->maximum(), sliderFloatValue(slider),
                                 deltaY, isCircularSlider(slider));
    setSliderFloatValue(slider, value);
}

void scrollWheel(QAbstractSlider *slider, const QWheelEvent *event)
{
    // Qt counts a wheel notch as 120, positive when rolled up (away from the user); the delta
    // of a scroll event counts it as 1 and is negative for the same roll, and a roll up must
    // turn the slider up.
    scrollWheel(slider, -event->angleDelta().y() / 120.0);
}

void installSliderScrollWheel(QCoreApplication *application)
{
    if (!application
        || application->findChild<QObject *>(QString::fromLatin1(kFilterName),
                                             Qt::FindDirectChildrenOnly))
        return;
    auto *filter = new SliderWheelFilter(application);
    filter->setObjectName(QString::fromLatin1(kFilterName));
    application->installEventFilter(filter);
}

} // namespace quiven
