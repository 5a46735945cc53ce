#pragma once

#include <mutex>
#include <utility>

namespace cadra::detail {

// Records are read on the main thread while the loader and the artwork workers write them.
// Each record field is read and written whole under a lock taken from a small shared table,
// picked by the record's address: a hundred thousand track records then cost no mutex each,
// and no caller ever holds one of these locks while calling out.
[[nodiscard]] std::mutex &fieldLock(const void *record);

// Changes a field that readers take copies of. Qt containers share storage between copies,
// and a reader drops its copy on its own thread whenever it likes; Qt decides whether the
// storage is still shared with a relaxed load, so growing the stored container in place after
// such a drop is not ordered against the reader's last reads. The change is made on a copy,
// which always detaches into new storage, and the copy is stored whole. Call it under the
// field's lock; meant for the short lists records keep, not for large maps.
template <class Container, class Change>
void changeOnCopy(Container &field, Change &&change)
{
    Container next = field;
    change(next);
    field = std::move(next);
}

// Stores a new value in a field that readers copy. Qt's strings and byte arrays count their
// references in inline code but drop an assigned-over value inside the Qt library; the value
// is copied and swapped in here instead, so the old one is released by the same inline code
// that every reader uses, and the thread sanitizer sees the whole exchange.
template <class T>
void storeField(T &field, T value)
{
    using std::swap;
    swap(field, value);
}

} // namespace cadra::detail
