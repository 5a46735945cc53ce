/*
 * Computes the first eight bytes of an MD5 digest as a big-endian 64-bit number, one message at a
 * time through QCryptographicHash or several at once with AVX2, one message per 32-bit lane.
 * md5Prefixes takes the vector path only for more than one message, on a CPU with AVX2 and when no
 * message is longer than kLongestSideBySide; otherwise it calls md5Prefix for each message. The
 * vector path pads every message into a per-thread scratch buffer, runs the rounds on all lanes
 * block by block, and keeps each lane's A and B words after that lane's own last block.
 */
#include "Md5Lanes.h"

#include <QCryptographicHash>

#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace cadra {

namespace {

std::uint64_t prefixOfDigest(QByteArrayView digest)
{
    // A digest starting 01 23 45 67 89 ab cd ef gives 0x0123456789abcdef.
    std::uint64_t prefix = 0;
    for (int i = 0; i < 8; ++i)
        prefix = (prefix << 8) | std::uint8_t(digest[i]);
    return prefix;
}

// Side by side only for messages of ordinary length: the lanes' offsets are 32-bit.
constexpr qsizetype kLongestSideBySide = qsizetype(1) << 20;

// The sine table, the rotations and each step's message word, as MD5 defines them.
constexpr std::uint32_t kSines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
// One row per round of 16 steps, and within a row the amount repeats every four steps.
constexpr int kRotations[4][4]
    = { { 7, 12, 17, 22 }, { 5, 9, 14, 20 }, { 4, 11, 16, 23 }, { 6, 10, 15, 21 } };
// Step 17 reads word (85 + 1) % 16 = 6, step 33 reads (99 + 5) % 16 = 8, and step 49 reads 343 %
// 16 = 7.
constexpr int wordOfStep(int step)
{
    switch (step / 16) {
    case 0:
        return step;
    case 1:
        return (5 * step + 1) % 16;
    case 2:
        return (3 * step + 5) % 16;
    default:
        return (7 * step) % 16;
    }
}

__attribute__((target("avx2"), always_inline)) inline __m256i rotateLeft(__m256i x, int bits)
{
    // Every rotation in the table lies between 4 and 23, so neither shift count is 0 or 32.
    return _mm256_or_si256(_mm256_slli_epi32(x, bits), _mm256_srli_epi32(x, 32 - bits));
}

// Each lane's message is laid out padded, one after another, in `scratch`; block by block
// the lanes are hashed together, and a lane's digest is taken after its own last block.
__attribute__((target("avx2"))) void md5SideBySide(const QByteArrayView *messages,
                                                   std::size_t count, std::uint64_t *prefixes)
{
    std::size_t blocks[kMd5Lanes] = {};
    std::size_t most = 1;
    for (std::size_t l = 0; l < count; ++l) {
        // The message, the 0x80 byte and the 64-bit length, in whole 64-byte blocks.
        blocks[l] = (std::size_t(messages[l].size()) + 8) / 64 + 1;
        most = std::max(most, blocks[l]);
    }
    const std::size_t laneWords = most * 16;
    // The buffer only grows. Words past a lane's padded end may be left from an earlier call, but
    // they only feed blocks after that lane's last block, whose results are not kept.
    thread_local std::vector<std::uint32_t> scratch;
    if (scratch.size() < kMd5Lanes * laneWords)
        scratch.resize(kMd5Lanes * laneWords);
    // _mm256_load_si256 below needs 32-byte alignment.
    alignas(32) std::int32_t laneStart[kMd5Lanes];
    alignas(32) std::int32_t lastBlock[kMd5Lanes];
    for (std::size_t l = 0; l < kMd5Lanes; ++l) {
        laneStart[l] = std::int32_t(l * laneWords);
        if (l >= count) {
            lastBlock[l] = -1; // an empty lane: hashed along, never read
            continue;
        }
        auto *lane = reinterpret_cast<unsigned char *>(scratch.data() + l * laneWords);
        const std::size_t size = std::size_t(messages[l].size());
        const std::size_t padded = blocks[l] * 64;
        // An empty view may have no data pointer, so nothing is copied for it.
        if (size > 0)
            std::memcpy(lane, messages[l].data(), size);
        lane[size] = 0x80;
        std::memset(lane + size + 1, 0, padded - 8 - size - 1);
        const std::uint64_t bits = std::uint64_t(size) * 8;
        // The bit count goes in least significant byte first: a 3-byte message puts 0x18 in the
        // first of the last eight bytes.
        for (int i = 0; i < 8; ++i)
            lane[padded - 8 + i] = std::uint8_t(bits >> (8 * i));
        lastBlock[l] = std::int32_t(blocks[l] - 1);
    }

    const __m256i starts = _mm256_load_si256(reinterpret_cast<const __m256i *>(laneStart));
    const __m256i lasts = _mm256_load_si256(reinterpret_cast<const __m256i *>(lastBlock));
    // On x86 each four bytes read as an int give MD5's little-endian message word directly.
    const auto *words = reinterpret_cast<const int *>(scratch.data());
    __m256i a = _mm256_set1_epi32(0x67452301);
    __m256i b = _mm256_set1_epi32(std::int32_t(0xefcdab89));
    __m256i c = _mm256_set1_epi32(std::int32_t(0x98badcfe));
    __m256i d = _mm256_set1_epi32(0x10325476);
    __m256i doneA = _mm256_setzero_si256();
    __m256i doneB = _mm256_setzero_si256();
    for (std::size_t block = 0; block < most; ++block) {
        __m256i x[16];
        for (int j = 0; j < 16; ++j) {
            // Lane 2, block 1, word 3 reads index 2 * laneWords + 19; the gather scales indexes by
            // 4 bytes.
            const __m256i at = _mm256_add_epi32(starts, _mm256_set1_epi32(int(block * 16) + j));
            x[j] = _mm256_i32gather_epi32(words, at, 4);
        }
        // Kept for the feed-forward addition after the 64 steps.
        const __m256i a0 = a, b0 = b, c0 = c, d0 = d;
#pragma GCC unroll 64
        for (int step = 0; step < 64; ++step) {
            __m256i f;
            switch (step / 16) {
            case 0: // d ^ (b & (c ^ d))
                f = _mm256_xor_si256(d, _mm256_and_si256(b, _mm256_xor_si256(c, d)));
                break;
            case 1: // c ^ (d & (b ^ c))
                f = _mm256_xor_si256(c, _mm256_and_si256(d, _mm256_xor_si256(b, c)));
                break;
            case 2:
                f = _mm256_xor_si256(_mm256_xor_si256(b, c), d);
                break;
            default: // c ^ (b | ~d)
                f = _mm256_xor_si256(
                    c, _mm256_or_si256(b, _mm256_xor_si256(d, _mm256_set1_epi32(-1))));
                break;
            }
            const __m256i sum
                = _mm256_add_epi32(_mm256_add_epi32(a, f),
                                   _mm256_add_epi32(_mm256_set1_epi32(std::int32_t(kSines[step])),
                                                    x[wordOfStep(step)]));
            // sum = a + F + the step's constant + the message word, rotated, then added to b.
            const __m256i next
                = _mm256_add_epi32(b, rotateLeft(sum, kRotations[step / 16][step % 4]));
            // The four words shift one place per step, as in scalar MD5.
            a = d;
            d = c;
            c = b;
            b = next;
        }
        a = _mm256_add_epi32(a, a0);
        b = _mm256_add_epi32(b, b0);
        c = _mm256_add_epi32(c, c0);
        d = _mm256_add_epi32(d, d0);
        // ends is all ones only in lanes whose last block is this one; blendv copies those lanes'
        // A and B into the kept words. Empty lanes with -1 never match.
        const __m256i ends = _mm256_cmpeq_epi32(lasts, _mm256_set1_epi32(int(block)));
        doneA = _mm256_blendv_epi8(doneA, a, ends);
        doneB = _mm256_blendv_epi8(doneB, b, ends);
    }
    alignas(32) std::uint32_t wordA[kMd5Lanes];
    alignas(32) std::uint32_t wordB[kMd5Lanes];
    _mm256_store_si256(reinterpret_cast<__m256i *>(wordA), doneA);
    _mm256_store_si256(reinterpret_cast<__m256i *>(wordB), doneB);
    // The digest's first bytes are A's then B's, each least significant byte first.
    for (std::size_t l = 0; l < count; ++l)
        prefixes[l]
            = (std::uint64_t(__builtin_bswap32(wordA[l])) << 32) | __builtin_bswap32(wordB[l]);
}

bool sideBySideAvailable()
{
    // A local static is set once, so the CPU is only asked on the first call.
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}

} // namespace

std::uint64_t md5Prefix(QByteArrayView message)
{
    // Each thread keeps one hash object and resets it, so calls on different threads do not share
    // state.
    thread_local QCryptographicHash md5(QCryptographicHash::Md5);
    md5.reset();
    md5.addData(message);
    return prefixOfDigest(md5.resultView());
}

void md5Prefixes(const QByteArrayView *messages, std::size_t count, std::uint64_t *prefixes)
{
    // Messages beyond kMd5Lanes are ignored and their prefix slots are not written.
    count = std::min(count, kMd5Lanes);
    bool sideBySide = count > 1 && sideBySideAvailable();
    for (std::size_t l = 0; sideBySide && l < count; ++l)
        sideBySide = messages[l].size() <= kLongestSideBySide;
    if (sideBySide) {
        md5SideBySide(messages, count, prefixes);
        return;
    }
    for (std::size_t l = 0; l < count; ++l)
        prefixes[l] = md5Prefix(messages[l]);
}

} // namespace cadra
