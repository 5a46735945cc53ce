#pragma once

#include <QRectF>

class QPainter;

namespace quiven {

// The small round play badge on the cover of the album that plays (the records grid, an
// artist's albums): a play triangle while it plays, two bars while it is paused.
// Where it goes on a cover: in its bottom-left corner, sized to the cover within bounds.
[[nodiscard]] QRectF nowPlayingBadgeRect(const QRectF &cover);
void drawNowPlayingBadge(QPainter &painter, const QRectF &cover, bool paused);

} // namespace quiven
