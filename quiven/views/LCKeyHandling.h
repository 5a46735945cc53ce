#pragma once

#include <QString>

class QKeyEvent;

// What the browsing screens' key handling (LCView) calls into. The records view controller
// implements the first, the application controller the second; each registers itself with
// LCView::setSharedKeyHandlers when it is made.

// Type-to-select and arrow-key navigation of the records view.
class LCTypeToSelectKeyHandler {
public:
    virtual ~LCTypeToSelectKeyHandler() = default;

    virtual void cancelTypeToSelectTimeout() = 0;
    virtual void beginTypeToSelectTimeout() = 0;
    // The text typed since the last time-out; empty when nothing is pending.
    [[nodiscard]] virtual QString keyDownBuffer() const = 0;
    // Column and row steps of an arrow key (-1, 0 or +1), with the key event itself.
    virtual void arrowKeyIncrementCol(int column, int row, QKeyEvent *event) = 0;
    virtual void moreCharactersForTypeToSelect(const QString &characters) = 0;

protected:
    LCTypeToSelectKeyHandler() = default;
    LCTypeToSelectKeyHandler(const LCTypeToSelectKeyHandler &) = default;
    LCTypeToSelectKeyHandler &operator=(const LCTypeToSelectKeyHandler &) = default;
};

// The few keys that act on the whole program.
class LCApplicationKeyHandler {
public:
    virtual ~LCApplicationKeyHandler() = default;

    // Escape: close the front item pane.
    virtual void tappedBack__closeFrontSelectedItemWindPane() = 0;
    // Space with nothing typed: play or pause.
    virtual void playPause() = 0;

protected:
    LCApplicationKeyHandler() = default;
    LCApplicationKeyHandler(const LCApplicationKeyHandler &) = default;
    LCApplicationKeyHandler &operator=(const LCApplicationKeyHandler &) = default;
};
