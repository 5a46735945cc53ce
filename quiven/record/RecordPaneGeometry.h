#pragma once

#include <QRectF>

// The record pane's frames for a content area of W x H, in the y-up sense of the pane's
// content view: the cover on the left at 0.62 of the width, the sleeve filling the rest, and
// the track list inside the sleeve, narrowed by the scroller's width when scrollers take
// room of their own (legacy scrollers) rather than float over the content.
struct RecordPaneGeometry {
    QRectF cover;
    QRectF sleeve;
    // In the sleeve's own coordinates.
    QRectF scrollView;
    QRectF trackList;
};

// A legacy scroller's width: what the list gives up to it.
inline constexpr double kLegacyScrollerWidth = 15.0;

[[nodiscard]] RecordPaneGeometry recordPaneGeometry(double width, double height,
                                                    bool legacyScrollers);

// The y origin (y-up) that centres a rendered row of textHeight in a row of rowHeight, with
// offsetH added to the row: round((rowHeight + offsetH) * 0.5 - textHeight * 0.5).
[[nodiscard]] double centredTextOriginY(double rowHeight, double offsetH, double textHeight);

// The lyrics mode's frames over a cover of bounds (x, y, w, h), y-up: the tinted panel on the
// cover's bounds, the scroll view 0.76 of the cover wide, centred, and the text view filling
// the scroll view less a legacy scroller's width.
struct LyricsGeometry {
    QRectF panel;
    QRectF scrollView;
    QRectF textView; // in the scroll view's coordinates
};
[[nodiscard]] LyricsGeometry lyricsGeometry(const QRectF &coverBounds, bool legacyScrollers);
