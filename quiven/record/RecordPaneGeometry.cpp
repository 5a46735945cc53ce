/*
 * Computes the record pane's and lyrics mode's frames and a row's text centring offset from plain
 * sizes, rounding through platform::R.
 */
#include "RecordPaneGeometry.h"

#include <platform/Geometry.h>

using platform::R;

RecordPaneGeometry recordPaneGeometry(double width, double height, bool legacyScrollers)
{
    RecordPaneGeometry g;
    // Example: width 1000 gives a cover 620 wide and a sleeve at x 620, 380 wide; with legacy
    // scrollers the track list is 365 wide.
    const double coverWidth = R(0.62 * width);
    g.cover = QRectF(0, 0, coverWidth, height);
    g.sleeve = QRectF(coverWidth, 0, width - coverWidth, height);
    g.scrollView = QRectF(0, 0, g.sleeve.width(), g.sleeve.height());
    const double s = legacyScrollers ? kLegacyScrollerWidth : 0.0;
    g.trackList = QRectF(g.scrollView.x(), g.scrollView.y(), g.scrollView.width() - s,
                         g.scrollView.height());
    return g;
}

double centredTextOriginY(double rowHeight, double offsetH, double textHeight)
{
    return R((rowHeight + offsetH) * 0.5 - textHeight * 0.5);
}

LyricsGeometry lyricsGeometry(const QRectF &coverBounds, bool legacyScrollers)
{
    LyricsGeometry g;
    const double w = coverBounds.width();
    const double h = coverBounds.height();
    g.panel = coverBounds;
    // Example: w 500 gives a scroll view 380 wide at x R(250 - 190) = 60.
    g.scrollView = QRectF(R(w * 0.5 - 0.76 * w * 0.5), coverBounds.y(), 0.76 * w, h);
    const double s = legacyScrollers ? kLegacyScrollerWidth : 0.0;
    g.textView = QRectF(0, 0, g.scrollView.width() - s, g.scrollView.height());
    return g;
}
