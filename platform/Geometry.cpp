/*
 * Layout math: a rounding that goes through single precision, a y-flip between bottom-left and
 * top-left frames, and autoresizing that shares a parent's size change among a child's flexible
 * margins and size on each axis.
 */
#include "Geometry.h"

#include <cmath>

namespace platform {

double R(double x)
{
    // Narrowing to float first means a double just below a half can become exactly .5 and then
    // round away; for example 2.5 gives 3 and -2.5 gives -3.
    const float f = static_cast<float>(x);
    return static_cast<double>(std::round(f));
}

QRectF flipRectY(const QRectF &rect, double parentHeight)
{
    // The new y is the distance of the rect's far edge from the other side; for y 1, height 57 and
    // parent 60 it gives 2.
    return QRectF(rect.x(), parentHeight - rect.y() - rect.height(), rect.width(),
                  rect.height());
}

namespace {

struct Axis
{
    double lead;  // margin before the child
    double size;  // the child's extent
    double trail; // margin after the child
};

Axis resizeAxis(Axis a, double delta, bool flexLead, bool flexSize, bool flexTrail)
{
    const double parts[3] = {flexLead ? a.lead : 0, flexSize ? a.size : 0,
                             flexTrail ? a.trail : 0};
    const bool flex[3] = {flexLead, flexSize, flexTrail};
    // With no flexible part the whole change goes to the trailing margin, so lead and size stay
    // fixed.
    const int count = int(flexLead) + int(flexSize) + int(flexTrail);
    if (count == 0) {
        a.trail += delta;
        return a;
    }
    const double total = parts[0] + parts[1] + parts[2];
    double share[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        if (!flex[i])
            continue;
        // Shares follow current sizes. For lead 10, size 30 and trail 60 with size and trail
        // flexible, a change of 45 over a total of 90 adds 15 to the size and 30 to the trail.
        share[i] = total > 0 ? delta * parts[i] / total : delta / count;
    }
    a.lead += share[0];
    // The size never drops below zero, however much the parent shrinks.
    a.size = std::max(0.0, a.size + share[1]);
    a.trail += share[2];
    return a;
}

} // namespace

QRectF autoresizedFrame(const QRectF &frame, const QSizeF &oldParent, const QSizeF &newParent,
                        AutoresizeMask mask)
{
    // The trailing margin comes from the old parent, since the change is measured from it.
    Axis h{frame.x(), frame.width(), oldParent.width() - frame.right()};
    Axis v{frame.y(), frame.height(), oldParent.height() - frame.bottom()};
    h = resizeAxis(h, newParent.width() - oldParent.width(),
                   mask.testFlag(Autoresize::FlexibleLeftMargin),
                   mask.testFlag(Autoresize::FlexibleWidth),
                   mask.testFlag(Autoresize::FlexibleRightMargin));
    v = resizeAxis(v, newParent.height() - oldParent.height(),
                   mask.testFlag(Autoresize::FlexibleTopMargin),
                   mask.testFlag(Autoresize::FlexibleHeight),
                   mask.testFlag(Autoresize::FlexibleBottomMargin));
    // Only lead and size make the frame; the trailing margin is only used to share the change.
    return QRectF(h.lead, v.lead, h.size, v.size);
}

} // namespace platform
