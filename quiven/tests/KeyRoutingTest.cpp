/*
 * Checks how an LCView turns key presses into calls on its two handler interfaces. One
 * RecordingHandlers object implements both and logs each call as a short string, so a test can
 * compare the exact order of calls with an expected list. The press helper clears that log, sends
 * one key press that starts unaccepted, and returns the log with whether the view accepted it. The
 * tests cover the key-to-call table and the choice between a view's own handlers and the handlers
 * shared by all views.
 */
#include "views/LCView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Stands in for the records view controller and the application controller, which are built
// elsewhere: it writes down every call in order.
class RecordingHandlers final : public LCTypeToSelectKeyHandler, public LCApplicationKeyHandler {
public:
    // Every call in arrival order, in the form the cases expect, e.g. "arrow 0 -1 event" for Up.
    QStringList calls;
    // What keyDownBuffer reports; the cases set it to tell space as play/pause (nothing typed yet)
    // from space as more typed text ("mil").
    QString buffer;

    void cancelTypeToSelectTimeout() override { calls << QStringLiteral("cancel"); }
    void beginTypeToSelectTimeout() override { calls << QStringLiteral("begin"); }
    QString keyDownBuffer() const override { return buffer; }
    void arrowKeyIncrementCol(int column, int row, QKeyEvent *event) override
    {
        // Logs "none" for a null event, so the log shows whether the view passed its event along.
        calls
            << QStringLiteral("arrow %1 %2 %3").arg(column).arg(row).arg(event ? "event" : "none");
    }
    void moreCharactersForTypeToSelect(const QString &characters) override
    {
        calls << QStringLiteral("type [%1]").arg(characters);
    }
    void tappedBack__closeFrontSelectedItemWindPane() override { calls << QStringLiteral("close"); }
    void playPause() override { calls << QStringLiteral("playPause"); }
};

struct Sent {
    QStringList calls;
    bool accepted;
};

Sent press(LCView &view, RecordingHandlers &handlers, int key, const QString &text,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    handlers.calls.clear();
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    // Starts unaccepted, because Qt events are accepted when built; the result then reflects only
    // what the view did.
    event.setAccepted(false);
    QApplication::sendEvent(&view, &event);
    // Copies the log now, since the next press clears it.
    return { handlers.calls, event.isAccepted() };
}

} // namespace

TEST(LCView, KeysBecomeNavigationSearchPaneClosingAndPlayPause)
{
    LCView view;
    RecordingHandlers handlers;
    view.setKeyHandlers(&handlers, &handlers);
    EXPECT_EQ(view.focusPolicy(), Qt::StrongFocus);

    // buffer is the typed text the view sees before deciding, expected is the whole call log, and
    // accepted is whether the view took the key.
    struct Case {
        const char *what;
        int key;
        QString text;
        const char *buffer;
        QStringList expected;
        bool accepted;
    };
    const QString none;
    const Case cases[] = {
        { "up", Qt::Key_Up, none, "", { "cancel", "begin", "arrow 0 -1 event" }, true },
        { "down", Qt::Key_Down, none, "", { "cancel", "begin", "arrow 0 1 event" }, true },
        { "left", Qt::Key_Left, none, "ab", { "cancel", "begin", "arrow -1 0 event" }, true },
        { "right", Qt::Key_Right, none, "", { "cancel", "begin", "arrow 1 0 event" }, true },
        { "escape", Qt::Key_Escape, QStringLiteral("\x1b"), "ab", { "cancel", "close" }, true },
        { "space, nothing typed",
          Qt::Key_Space,
          QStringLiteral(" "),
          "",
          { "cancel", "playPause" },
          true },
        { "space after typing",
          Qt::Key_Space,
          QStringLiteral(" "),
          "mil",
          { "cancel", "begin", "type [ ]" },
          true },
        { "a letter", Qt::Key_M, QStringLiteral("m"), "", { "cancel", "begin", "type [m]" }, true },
        { "an accented letter",
          Qt::Key_unknown,
          QStringLiteral("é"),
          "b",
          { "cancel", "begin", "type [é]" },
          true },
        { "return types nothing", Qt::Key_Return, QStringLiteral("\r"), "ab", {}, false },
        { "backspace types nothing", Qt::Key_Backspace, QStringLiteral("\b"), "ab", {}, false },
        { "a lone modifier", Qt::Key_Shift, none, "", {}, false },
        { "a function key", Qt::Key_F5, none, "", {}, false },
    };
    for (const Case &c : cases) {
        handlers.buffer = QString::fromUtf8(c.buffer);
        const Sent sent = press(view, handlers, c.key, c.text);
        EXPECT_EQ(sent.calls, c.expected) << c.what << ": " << qPrintable(sent.calls.join(u','));
        EXPECT_EQ(sent.accepted, c.accepted) << c.what;
    }
}

TEST(LCView, UsesTheSharedHandlersUnlessGivenItsOwn)
{
    RecordingHandlers shared;
    RecordingHandlers own;
    LCView::setSharedKeyHandlers(&shared, &shared);
    LCView plain;
    LCView special;
    special.setKeyHandlers(&own, &own);

    // press clears only the shared log, so this checks that the plain view reaches the shared
    // handlers.
    EXPECT_EQ(press(plain, shared, Qt::Key_Space, QStringLiteral(" ")).calls,
              (QStringList { "cancel", "playPause" }));
    own.calls.clear();
    shared.calls.clear();
    // Sent directly rather than through press, so both logs can be checked after clearing them by
    // hand.
    QKeyEvent x(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(&special, &x);
    EXPECT_EQ(own.calls, (QStringList { "cancel", "begin", "type [x]" }));
    EXPECT_TRUE(shared.calls.isEmpty());

    // With no controller registered, keys are taken but lead nowhere.
    LCView::setSharedKeyHandlers(nullptr, nullptr);
    // The plain view's calls would land in the shared log; it staying empty shows the unregistered
    // handlers are no longer called.
    QKeyEvent y(QEvent::KeyPress, Qt::Key_Y, Qt::NoModifier, QStringLiteral("y"));
    QApplication::sendEvent(&plain, &y);
    EXPECT_TRUE(shared.calls.isEmpty());
}
