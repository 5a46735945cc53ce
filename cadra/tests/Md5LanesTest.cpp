/*
 * Checks cadra's MD5 code, which hashes up to kMd5Lanes messages side by side and returns the
 * first eight digest bytes of each as a 64-bit number. Every lane is compared with
 * QCryptographicHash, and with the one-message md5Prefix, over many lengths and batch sizes; known
 * digests are checked as well.
 */
#include "cadra/Md5Lanes.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// The first digest byte lands in the top eight bits, big-endian: digest bytes 01 02 … 08 give
// 0x0102030405060708.
std::uint64_t referencePrefix(QByteArrayView message)
{
    const QByteArray digest = QCryptographicHash::hash(message, QCryptographicHash::Md5);
    std::uint64_t prefix = 0;
    for (int i = 0; i < 8; ++i)
        prefix = (prefix << 8) | std::uint8_t(digest[i]);
    return prefix;
}

// Messages around every length where MD5's padding changes the number of blocks (55, 56,
// 63, 64, 119, 120...), lanes of unlike lengths side by side, and partly filled batches.
TEST(Md5Lanes, SideBySideDigestsAreThoseOfEachMessageAlone)
{
    // The fixed seed makes any failing length and lane repeatable.
    std::mt19937 random(7);
    std::vector<QByteArray> messages;
    for (int length = 0; length <= 260; ++length) {
        QByteArray message(length, Qt::Uninitialized);
        for (char &byte : message)
            byte = char(random());
        messages.push_back(message);
    }
    messages.push_back(QByteArray(5000, 'x'));
    messages.push_back(QByteArrayLiteral("Artist/Album (2001)/01 - Überschrift \xff\x00.flac"));
    // Shuffling puts messages of unlike lengths into the same batch.
    std::shuffle(messages.begin(), messages.end(), random);

    // For each batch size, consecutive groups of that size are hashed together. Messages left over
    // that cannot fill a last group are skipped for that size.
    for (std::size_t count = 1; count <= cadra::kMd5Lanes; ++count) {
        for (std::size_t first = 0; first + count <= messages.size(); first += count) {
            QByteArrayView views[cadra::kMd5Lanes];
            for (std::size_t l = 0; l < count; ++l)
                views[l] = messages[first + l];
            std::uint64_t prefixes[cadra::kMd5Lanes] = {};
            cadra::md5Prefixes(views, count, prefixes);
            for (std::size_t l = 0; l < count; ++l) {
                ASSERT_EQ(prefixes[l], referencePrefix(views[l]))
                    << "a message of " << views[l].size() << " bytes, lane " << l << " of "
                    << count;
                ASSERT_EQ(cadra::md5Prefix(views[l]), prefixes[l]);
            }
        }
    }
}

TEST(Md5Lanes, KnownDigests)
{
    // RFC 1321's test suite: the first eight bytes of each digest.
    const std::pair<QByteArrayView, std::uint64_t> cases[] = {
        { "", 0xd41d8cd98f00b204 },
        { "a", 0x0cc175b9c0f1b6a8 },
        { "abc", 0x900150983cd24fb0 },
        { "message digest", 0xf96b697d7cb7938d },
        { "abcdefghijklmnopqrstuvwxyz", 0xc3fcd3d76192e400 },
        { "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
          0x57edf4a22be3c955 },
    };
    QByteArrayView views[std::size(cases)];
    for (std::size_t i = 0; i < std::size(cases); ++i)
        views[i] = cases[i].first;
    std::uint64_t prefixes[std::size(cases)] = {};
    // All six cases are hashed in one batch.
    cadra::md5Prefixes(views, std::size(cases), prefixes);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(prefixes[i], cases[i].second) << cases[i].first.toByteArray().constData();
}

} // namespace
