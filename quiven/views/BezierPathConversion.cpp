/*
 * Turns a path handle into an optional drawing path, giving none when the handle's path has no
 * elements.
 */
#include "BezierPathConversion.h"

#include <hollin/HVPathExtensions.h>
#include <varnel/HVBezierPath.h>

std::optional<QPainterPath> CGPath(const HVBezierPath &path)
{
    const QPainterPath source = path.objRef();
    if (source.elementCount() == 0)
        return std::nullopt;
    return CGPath(source);
}
