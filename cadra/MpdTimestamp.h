#pragma once

#include <QByteArrayView>

#include <cstdint>

namespace cadra {

// MPD's timestamps ("Last-Modified: 2024-01-31T12:00:05Z", ISO 8601 in UTC) as seconds
// since the epoch. Anything else, a missing value included, gives 0: the value only keys a
// cache, and a wrong key costs one more read from MPD, never a wrong cover.
[[nodiscard]] std::int64_t mpdTimestampSeconds(QByteArrayView text);

} // namespace cadra
