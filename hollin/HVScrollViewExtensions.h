#pragma once

#include <QRectF>
#include <QWidget>

#include <functional>

class QAbstractScrollArea;

// Scroll positions of any QAbstractScrollArea, measured in its scroll bars' units (pixels
// for a QScrollArea and for per-pixel item views): the document is as tall as the scroll
// range plus one page, and the visible part is one page from the scroll bar's value.

// mid-y of the visible part / mid-y of the document: about 0 at the top, 1 in the middle
// and nearly 2 at the bottom; 1 for a document that fits. 0 for an empty document.
[[nodiscard]] double scrollPortionY(const QAbstractScrollArea *area);
// Scrolls so that y = document mid-y * portion - visible height / 2 (x 0): the inverse.
void setScrollPortionY(QAbstractScrollArea *area, double portion);

[[nodiscard]] QRectF visibleDocumentRect(const QAbstractScrollArea *area);
void scrollToTop(QAbstractScrollArea *area);
void scrollToBottom(QAbstractScrollArea *area);
// The style's width of a vertical scroll bar.
[[nodiscard]] double scrollerWidth(const QAbstractScrollArea *area);

// Called once scrolling has paused for didScrollDelay seconds (0.38 s when that is 0),
// with scrollPortionY. Scrolling re-arms the wait (timeoutToBlock on the area).
void setDidScrollBlock(QAbstractScrollArea *area, std::function<void(double)> block);
[[nodiscard]] std::function<void(double)> didScrollBlock(const QAbstractScrollArea *area);
// Called on every scroll, and on every resize of the visible part, with the visible
// document rectangle.
void setScrollingBlock(QAbstractScrollArea *area, std::function<void(QRectF)> block);
[[nodiscard]] std::function<void(QRectF)> scrollingBlock(const QAbstractScrollArea *area);

[[nodiscard]] float didScrollDelay(const QAbstractScrollArea *area);
void setDidScrollDelay(QAbstractScrollArea *area, float delay);
