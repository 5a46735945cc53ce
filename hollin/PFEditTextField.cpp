#include "PFEditTextField.h"

#include <QTimer>

PFEditTextField::PFEditTextField(QWidget *parent)
    : QLineEdit(parent)
{
}

PFEditTextField::~PFEditTextField() = default;

void PFEditTextField::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // On the next pass of the event loop: a mouse press that brought the focus places the
    // cursor after this handler, and would undo a selection made now.
    QTimer::singleShot(0, this, &QLineEdit::selectAll);
}
