/*
 * Picks one of 64 shared mutexes for a record address.
 */
#include "FieldLock.h"

#include <array>
#include <cstdint>

namespace cadra::detail {

std::mutex &fieldLock(const void *record)
{
    static std::array<std::mutex, 64> locks;
    auto bits = reinterpret_cast<std::uintptr_t>(record);
    bits ^= bits >> 17;
    bits *= 0x9E3779B97F4A7C15ull;
    // The product's top six bits choose the lock.
    return locks[(bits >> 58) & 63];
}

} // namespace cadra::detail
