/*
 * A background view that reports itself flipped and opaque and fills its background by copy from
 * the start.
 */
#include "PFFlippedView.h"

PFFlippedView::PFFlippedView(QWidget *parent)
    : PFBackgroundColorView(parent)
{
    setOpaqueBackground(true);
    setDrawsBackground(true);
}

PFFlippedView::~PFFlippedView() = default;

bool PFFlippedView::isOpaque() const
{
    return true;
}

bool PFFlippedView::isFlipped() const
{
    return true;
}
