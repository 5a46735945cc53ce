/*
 * Pure arithmetic for the artist grid and the artist albums pane: it maps artist indices to
 * column/row places and back, and works out column widths and row heights. It also moves the
 * arrow-key cursor, centres a row by scrolling, times a selection and orders albums by year. No
 * function keeps state; each takes all of its inputs as arguments.
 */
#include "ArtistGridLayout.h"

#include <platform/Geometry.h>

#include <algorithm>
#include <cmath>

namespace quiven::artists {

std::int64_t numberOfRows(std::int64_t artistCount, std::int64_t columns)
{
    if (artistCount <= 0 || columns <= 0)
        return 0;
    // The division is in single precision and then rounded up: 9 artists in 4 columns give 2.25,
    // hence 3 rows.
    return std::int64_t(std::ceil(float(artistCount) / float(columns)));
}

GridPlace placeOfArtist(std::int64_t index, std::int64_t columns)
{
    if (columns <= 0 || index < 0)
        return {};
    const std::int64_t row = index / columns;
    // Index 9 in 4 columns is row 2, column 1. A negative index or no columns gives place (0, 0).
    return { index - row * columns, row };
}

std::int64_t artistIndexAt(std::int64_t column, std::int64_t row, std::int64_t columns,
                           std::int64_t artistCount)
{
    if (column < 0 || row < 0 || column >= columns)
        return -1;
    const std::int64_t index = column + columns * row;
    // With 9 artists in 4 columns, place (1, 2) is index 9 and so past the end: -1.
    return index < artistCount ? index : -1;
}

double columnWidthForBounds(double boundsWidth, bool legacyScroller, std::int64_t columns)
{
    // The 15 points come off before dividing: 815 points with a legacy scroller give 800 / 4 =
    // 200.
    const double usable = legacyScroller ? boundsWidth - 15 : boundsWidth;
    if (columns <= 0)
        return 0;
    return std::max(0.0, double(std::floor(float(usable) / float(columns))));
}

QList<ColumnFrame> relaidColumns(double containerWidth, std::int64_t columns)
{
    QList<ColumnFrame> frames;
    // The width is a quarter of the container whatever columns is, and each frame starts where the
    // one before ended.
    const double width = std::max(0.0, platform::R(0.25 * containerWidth));
    double x = 0;
    for (std::int64_t k = 0; k < columns; ++k) {
        frames.append({ x, width });
        x += width;
    }
    return frames;
}

double bigRowHeightForBrowseWidth(double browseWidth, std::int64_t columns)
{
    if (columns <= 0)
        return 0;
    // A 1200-point browse width in 4 columns gives 100 before platform::R.
    return platform::R(browseWidth / double(columns) / 3.0);
}

ArrowStep arrowKeyStep(std::int64_t column, std::int64_t row, std::int64_t dc, std::int64_t dr,
                       std::int64_t columns, std::int64_t rowsPerColumn, std::int64_t itemCount)
{
    // The steps run in order: wrap left, clamp the row to 0, wrap right, clamp to the last row,
    // then pull back from empty places. Going left from (0, 2) lands on (3, 1) in 4 columns; going
    // left from (0, 0) stays put; going up from row 0 stays on row 0.
    std::int64_t col = column + dc;
    std::int64_t r = row + dr;
    if (col < 0) {
        // The first place stays put; elsewhere the cursor wraps to the previous row's end.
        if (r == 0) {
            col = 0;
        } else {
            col = columns - 1;
            r -= 1;
        }
    }
    if (r < 0)
        r = 0;
    if (col >= columns) {
        col = 0;
        r += 1;
        // Stepping right past the last row keeps the cursor in the last column.
        if (r >= rowsPerColumn)
            col = columns - 1;
    }
    if (r >= rowsPerColumn)
        r = rowsPerColumn - 1;
    // With 9 artists in 4 columns, going down from (2, 1) reaches index 10, so the cursor moves to
    // the last artist, (0, 2). The default itemCount of -1 skips this step.
    if (itemCount > 0 && columns > 0 && r * columns + col >= itemCount) {
        col = (itemCount - 1) % columns;
        r = (itemCount - 1) / columns;
    }
    // With rowsPerColumn 0 the row has been clamped to -1, so nothing is selected.
    const bool select = col >= 0 && col < columns && r >= 0 && r < rowsPerColumn;
    return { col, r, select };
}

double centringScrollOffset(double rowMidY, double visibleHeight, double documentHeight)
{
    const double wanted = rowMidY - 0.5 * visibleHeight;
    // When the document is shorter than the visible height, the upper bound is 0 and the offset is
    // always 0.
    return std::clamp(wanted, 0.0, std::max(0.0, documentHeight - visibleHeight));
}

bool isSelectingArtist(double changedAt, double now)
{
    if (changedAt == 0)
        return false;
    return now - changedAt < kSelectingArtistInterval;
}

LCiTunesAlbumList albumsSortedByReleaseYear(const LCiTunesAlbumList &albums)
{
    struct Keyed {
        std::int64_t year;
        std::shared_ptr<LCiTunesAlbum> album;
    };
    // The year is read once per album: releaseYear asks the tracks again while it is 0.
    QList<Keyed> keyed;
    keyed.reserve(albums.size());
    for (const auto &album : albums)
        keyed.append({ album ? album->releaseYear() : 0, album });
    // A yearless album is never less than anything, and a dated one is less than any yearless one.
    // Two yearless albums are equivalent, so the stable sort keeps their order. Null albums count
    // as yearless.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        if (a.year == 0 || b.year == 0)
            return a.year != 0 && b.year == 0;
        return a.year < b.year;
    });
    LCiTunesAlbumList sorted;
    sorted.reserve(keyed.size());
    for (const auto &k : keyed)
        sorted.append(k.album);
    return sorted;
}

double artistAlbumItemEdge(double visibleWidth)
{
    // A visible width of 940 gives 800 * 0.25 = 200. Widths under 140 give 0.
    return std::max(0.0, double(std::floor(float(visibleWidth - 140) * 0.25f)));
}

} // namespace quiven::artists
