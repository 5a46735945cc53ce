#include "LCRecordsViewController.h"

#include <platform/MainThread.h>

namespace {

const QString kTypeToSelectTimeoutKey = QStringLiteral("typeToSelectTimeout");

} // namespace

void LCRecordsViewController::cancelTypeToSelectTimeout()
{
    platform::cancelPreviousPerform(this, kTypeToSelectTimeoutKey);
}

void LCRecordsViewController::beginTypeToSelectTimeout()
{
    platform::performAfterDelay(this, kTypeToSelectTimeoutKey, 1.4,
                                [this] { typeToSelectTimeout(); });
}

void LCRecordsViewController::arrowKeyIncrementCol(int column, int row, QKeyEvent *)
{
    if (m_recordsViewMode == Artists) {
        artistsArrowKey(column, row);
        return;
    }
    // Albums: the records grid moves its selection on the key; Artists: the artist columns.
    // Neither is here yet, and the other modes ignore arrow keys.
}

void LCRecordsViewController::moreCharactersForTypeToSelect(const QString &characters)
{
    m_keyDownBuffer += characters;
    // Matching the typed text against the display order comes with the type-to-select field.
}

void LCRecordsViewController::typeToSelectTimeout()
{
    m_keyDownBuffer.clear();
    m_lastKeyDownBuffer.clear();
    if (m_typeToSelectedNew) {
        m_typeToSelectedNew = false;
        popupSelected();
    }
}
