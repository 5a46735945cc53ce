#pragma once

#include <QPainterPath>

#include <optional>

class HVBezierPath;

// The program's own conversion of a path handle into a drawing path: a new path of the
// caller's, element by element, closed at the end unless its last element already closes it;
// an empty path (or an empty handle) gives none. The closing itself is the toolkit's CGPath.
[[nodiscard]] std::optional<QPainterPath> CGPath(const HVBezierPath &path);
