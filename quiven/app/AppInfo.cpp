/*
 * Gives the program's name as users see it, as a fixed string.
 */
#include "AppInfo.h"

namespace quiven {

QString applicationDisplayName()
{
    return QStringLiteral("Quiven");
}

} // namespace quiven
