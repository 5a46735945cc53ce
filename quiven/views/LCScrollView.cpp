/*
 * Only passes the parent to QScrollArea; everything else is inline.
 */
#include "LCScrollView.h"

LCScrollView::LCScrollView(QWidget *parent)
    : QScrollArea(parent)
{
}
