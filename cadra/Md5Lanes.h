#pragma once

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>

namespace cadra {

// The most messages md5Prefixes hashes side by side.
inline constexpr std::size_t kMd5Lanes = 8;

// For each of `count` messages (at most kMd5Lanes), the first eight bytes of its MD5 digest
// read as a big-endian number: a track's persistent identifier is that of its path. Where
// the processor has AVX2 the messages are hashed side by side, one in each 32-bit lane, for
// about the price of one; elsewhere one after another.
void md5Prefixes(const QByteArrayView *messages, std::size_t count, std::uint64_t *prefixes);

// The same, one message at a time, never side by side.
std::uint64_t md5Prefix(QByteArrayView message);

} // namespace cadra
