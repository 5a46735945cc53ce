#pragma once

// The numbers of the artist grid and of the artist albums pane, as pure functions: the
// widgets call these, and tests feed them the numbers of the worked examples directly.

#include "cadra/LCiTunesAlbum.h"

#include <QList>

#include <cstdint>

namespace quiven::artists {

// Artist i sits in column i mod columns, row i div columns.
struct GridPlace {
    std::int64_t column = 0;
    std::int64_t row = 0;
    friend bool operator==(const GridPlace &, const GridPlace &) = default;
};

// Rows every column reports: 0 for no artists, else count / columns rounded up (the last row
// may have empty places on the right).
[[nodiscard]] std::int64_t numberOfRows(std::int64_t artistCount, std::int64_t columns);
[[nodiscard]] GridPlace placeOfArtist(std::int64_t index, std::int64_t columns);
// The artist index of a place; -1 for a place past the end of the list.
[[nodiscard]] std::int64_t artistIndexAt(std::int64_t column, std::int64_t row,
                                         std::int64_t columns, std::int64_t artistCount);

// The set-up column width: a legacy (always shown) scroller takes 15 points off the width.
[[nodiscard]] double columnWidthForBounds(double boundsWidth, bool legacyScroller,
                                          std::int64_t columns = 4);
// After a resize every column is a quarter of the container, rounded; the columns stand side
// by side from x 0.
struct ColumnFrame {
    double x = 0;
    double width = 0;
};
[[nodiscard]] QList<ColumnFrame> relaidColumns(double containerWidth, std::int64_t columns = 4);

// The large artist-image edge: a third of a column of the browse frame's width.
[[nodiscard]] double bigRowHeightForBrowseWidth(double browseWidth, std::int64_t columns = 4);

// The keyboard cursor after an arrow step. rowsInColumn(c) is the number of rows column c
// reports (all columns report the same). `select` is false when the cursor ends outside the
// grid (an empty grid), in which case nothing is selected.
struct ArrowStep {
    std::int64_t column = 0;
    std::int64_t row = 0;
    bool select = false;
};
// With itemCount given (the number of artists), a step that ends on an empty place of the
// last row lands on the last artist instead: an empty place has nothing to open, and a
// selection there would leave Return opening the artist selected before.
[[nodiscard]] ArrowStep arrowKeyStep(std::int64_t column, std::int64_t row, std::int64_t dc,
                                     std::int64_t dr, std::int64_t columns,
                                     std::int64_t rowsPerColumn, std::int64_t itemCount = -1);

// The scroll offset (y down) that puts a row rectangle's middle in the middle of a visible
// height, kept within the document.
[[nodiscard]] double centringScrollOffset(double rowMidY, double visibleHeight,
                                          double documentHeight);

// Whether a selection made `elapsed` seconds ago still counts as being made: under 0.38 s.
// Never-made selections (changedAt 0) are not.
inline constexpr double kSelectingArtistInterval = 0.38;
[[nodiscard]] bool isSelectingArtist(double changedAt, double now);

// The albums pane: albums by release year, yearless ones last, equal years keeping their
// order.
[[nodiscard]] LCiTunesAlbumList albumsSortedByReleaseYear(const LCiTunesAlbumList &albums);
// The albums pane's item edge for a visible width: floor((width - 140) / 4), in single
// precision; never negative.
[[nodiscard]] double artistAlbumItemEdge(double visibleWidth);
inline constexpr double kArtistAlbumSpacing = 28;

} // namespace quiven::artists
