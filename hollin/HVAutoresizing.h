#pragma once

#include "platform/Geometry.h"

class QWidget;

// Views built in code follow their parent's size by autoresizing rules: each child carries a
// mask (flexible margins, width, height) and is moved or resized whenever its parent is.
// Children without a mask are left alone.
namespace HVAutoresizing {

void setMask(QWidget *child, platform::AutoresizeMask mask);
[[nodiscard]] platform::AutoresizeMask mask(const QWidget *child);

// Makes parent apply its children's masks on every resize (idempotent).
void install(QWidget *parent);

} // namespace HVAutoresizing
