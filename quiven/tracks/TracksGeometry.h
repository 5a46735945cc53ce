#pragma once

#include <QRectF>

// The tracks list's numbers, kept out of the widgets so that they can be checked directly.
namespace quiven::tracks {

struct ColumnWidths {
    double track = 0;
    double artist = 0;
    double album = 0;
};

// The plain list's first widths for a view `viewWidth` wide: the golden section's 0.382 for
// the track title, half of that for each of artist and album.
[[nodiscard]] ColumnWidths columnWidthsFor(double viewWidth);

// The cover square of the selected track, in the view's upward coordinates: a side of 0.24 of
// the view's width at the bottom right, kept 15 points clear of an always-visible scroller.
[[nodiscard]] QRectF coverSquareFrame(double viewWidth, bool legacyScroller);

// Where a finished scroll gesture snaps the plain list when paging is on. y: the top of the
// visible part (growing downwards), pageHeight: the visible height, lastTarget: where the
// previous snap went. The answer is never negative.
//
// Downwards (or no move): past 0.14 of a page beyond the last snap the list moves on to the
// page top below y; short of that it goes back to the page top at or above y.
// Upwards, the mirror image: past 0.14 of a page above the last snap the list goes on to the
// page top at or above y; short of that it goes back to the page top at or below y, which is
// the page the gesture began on.
[[nodiscard]] double pageSnapTarget(double y, double pageHeight, double lastTarget);

// The large rows' parts for a row frame (flipped: y down): the cover square at the left and
// the three text lines beside it.
struct LargeRowLayout {
    QRectF cover;
    QRectF title;
    QRectF artist;
    QRectF album;
};
[[nodiscard]] LargeRowLayout largeRowLayout(const QRectF &frame);

} // namespace quiven::tracks
