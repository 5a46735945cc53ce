#pragma once

#include <QString>
#include <QtGlobal>

namespace platform {
class UserDefaults;
}

namespace cadra {

// User-default keys of artwork loading.
inline const QString LCArtworkDisplayLongEdgeKey = QStringLiteral("LCArtworkDisplayLongEdge");
inline const QString LCArtworkMemoryBudgetMBKey = QStringLiteral("LCArtworkMemoryBudgetMB");

struct ArtworkOptions {
    static constexpr int kDefaultLongEdge = 512;
    static constexpr int kDefaultBudgetMB = 256;

    // Covers are kept at most this many pixels on their long edge; the opened record asks
    // for its one full-size cover separately.
    int displayLongEdge = kDefaultLongEdge;
    // All decoded covers together. 5,000 albums of 1000 × 1000 covers would need 20 GB at
    // full size; at display size and within this budget they never outgrow the machine.
    qint64 memoryBudgetBytes = qint64(kDefaultBudgetMB) << 20;
    // Where scaled covers are kept between launches; empty: nowhere.
    QString cacheDirectory = defaultCacheDirectory();

    // "covers" under the XDG cache folder (QStandardPaths::CacheLocation).
    [[nodiscard]] static QString defaultCacheDirectory();
    // The defaults above, with the two settings when they hold sensible values (a value out
    // of range is ignored with a log line).
    [[nodiscard]] static ArtworkOptions fromUserDefaults(const platform::UserDefaults &defaults);
};

struct ArtworkStatistics {
    qint64 residentBytes = 0; // decoded covers held now
    qint64 residentCovers = 0;
    qint64 droppedCovers = 0; // dropped to stay within the budget, since the start
    qint64 diskCacheHits = 0;
    qint64 mpdReads = 0; // covers read from MPD
    qint64 failures = 0; // pictures that could not be read or decoded
};

} // namespace cadra
