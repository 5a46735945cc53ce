#pragma once

#include <mutex>

namespace cadra::detail {

// Records are read on the main thread while the loader and the artwork workers write them.
// Each record field is read and written whole under a lock taken from a small shared table,
// picked by the record's address: a hundred thousand track records then cost no mutex each,
// and no caller ever holds one of these locks while calling out.
[[nodiscard]] std::mutex &fieldLock(const void *record);

} // namespace cadra::detail
