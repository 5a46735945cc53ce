/*
 * Turns key presses on the browsing root view into calls on two handler interfaces. keyPressEvent
 * asks keyDown, which reads the key through firstCharacter and lets keys that type nothing go on
 * to the parent. It then dispatches Escape and an unbuffered Space to the application handler, and
 * arrows and typed text to the type-to-select handler. Handlers set on this view win; otherwise
 * the process-wide pair from setSharedKeyHandlers is used.
 */
#include "LCView.h"

#include <QKeyEvent>

namespace {

// Plain pointers, not owned: a registered controller stays in use until it is replaced or cleared
// with null.
LCTypeToSelectKeyHandler *g_sharedTypeToSelect = nullptr;
LCApplicationKeyHandler *g_sharedApplication = nullptr;

} // namespace

LCView::LCView(QWidget *parent)
    : PFBackgroundColorView(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void LCView::setSharedKeyHandlers(LCTypeToSelectKeyHandler *typeToSelect,
                                  LCApplicationKeyHandler *application)
{
    g_sharedTypeToSelect = typeToSelect;
    g_sharedApplication = application;
}

void LCView::setKeyHandlers(LCTypeToSelectKeyHandler *typeToSelect,
                            LCApplicationKeyHandler *application)
{
    m_typeToSelect = typeToSelect;
    m_application = application;
}

LCTypeToSelectKeyHandler *LCView::typeToSelectHandler() const
{
    // A per-view handler wins; null falls back to the shared one, which may itself be null.
    return m_typeToSelect ? m_typeToSelect : g_sharedTypeToSelect;
}

LCApplicationKeyHandler *LCView::applicationHandler() const
{
    return m_application ? m_application : g_sharedApplication;
}

char16_t LCView::firstCharacter(const QKeyEvent &event)
{
    switch (event.key()) {
    case Qt::Key_Up:
        return kUpArrow;
    case Qt::Key_Down:
        return kDownArrow;
    case Qt::Key_Left:
        return kLeftArrow;
    case Qt::Key_Right:
        return kRightArrow;
    case Qt::Key_Escape:
        return kEscape;
    default:
        break;
    }
    const QString text = event.text();
    // Only the first UTF-16 unit counts, so a key that types several characters is read by its
    // first.
    return text.isEmpty() ? char16_t(0) : text.front().unicode();
}

bool LCView::keyDown(QKeyEvent *event)
{
    const char16_t c = firstCharacter(*event);
    int column = 0;
    int row = 0;
    switch (c) {
    case kUpArrow:
        row = -1;
        break;
    case kDownArrow:
        row = 1;
        break;
    case kLeftArrow:
        column = -1;
        break;
    case kRightArrow:
        column = 1;
        break;
    default:
        break;
    }
    const bool arrow = column != 0 || row != 0;
    // Keys that type nothing visible (Return, Tab, Backspace, control combinations) are not
    // search text: they go on to the parent and leave the search and its time-out alone.
    if (!arrow && c != kEscape && (c == 0 || QChar(c).category() == QChar::Other_Control))
        return false;

    LCTypeToSelectKeyHandler *typeToSelect = typeToSelectHandler();
    LCApplicationKeyHandler *application = applicationHandler();
    // Every handled key, Escape and Space included, stops the pending time-out first.
    if (typeToSelect)
        typeToSelect->cancelTypeToSelectTimeout();
    if (c == kEscape) {
        if (application)
            application->tappedBack__closeFrontSelectedItemWindPane();
        return true;
    }
    // Space while a search is pending counts as search text: with "ab" buffered, Space extends the
    // search instead of toggling play.
    if (c == kSpace && (!typeToSelect || typeToSelect->keyDownBuffer().isEmpty())) {
        if (application)
            application->playPause();
        return true;
    }
    // Without a type-to-select handler, arrows and text are still consumed rather than passed to
    // the parent.
    if (!typeToSelect)
        return true;
    typeToSelect->beginTypeToSelectTimeout();
    if (arrow)
        typeToSelect->arrowKeyIncrementCol(column, row, event);
    else
        typeToSelect->moreCharactersForTypeToSelect(event->text());
    return true;
}

void LCView::keyPressEvent(QKeyEvent *event)
{
    if (keyDown(event))
        event->accept();
    else
        PFBackgroundColorView::keyPressEvent(event);
}
