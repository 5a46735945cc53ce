#pragma once

class QAbstractSlider;
class QCoreApplication;
class QWheelEvent;

namespace quiven {

// The wheel on a slider: a whole range in 100 steps of scroll, upwards for a negative delta.
// Worked in single precision: delta = deltaY x (max - min) / -100, new value = value + delta.
// A circular slider wraps: below its minimum it goes to max - |delta|, above its maximum to
// min + |delta|. A linear one gets the computed value as it is (the slider clamps it).
[[nodiscard]] float sliderValueAfterScroll(double minValue, double maxValue, float floatValue,
                                           double deltaY, bool circular);

// A dial counts as circular; every other slider as linear.
[[nodiscard]] bool isCircularSlider(const QAbstractSlider *slider);

// Qt sliders hold whole numbers; the wheel's small steps are kept as a fractional value on
// the slider, so that slow scrolling still adds up. A value set by other means wins.
[[nodiscard]] float sliderFloatValue(const QAbstractSlider *slider);
void setSliderFloatValue(QAbstractSlider *slider, float value);

// The scrollWheel behaviour: the new value, then the slider's action exactly as a drag sends
// it (actionTriggered, then valueChanged when the value moved).
void scrollWheel(QAbstractSlider *slider, const QWheelEvent *event);
// The same with a delta in scroll lines (one wheel notch is 1).
void scrollWheel(QAbstractSlider *slider, double deltaY);

// Gives every slider of the application (not scroll bars) this wheel behaviour in place of
// Qt's own. Idempotent.
void installSliderScrollWheel(QCoreApplication *application);

} // namespace quiven
