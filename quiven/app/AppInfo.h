#pragma once

#include <QString>

namespace quiven {

// The program's name as users see it.
[[nodiscard]] QString applicationDisplayName();

} // namespace quiven
