/*
 * Builds artwork options from the user defaults. Each of the two settings overrides its default
 * only when it is present and within range; a present value out of range keeps the default and
 * logs a warning.
 */
#include "ArtworkOptions.h"

#include "platform/UserDefaults.h"

#include <QStandardPaths>
#include <QtDebug>

namespace cadra {

QString ArtworkOptions::defaultCacheDirectory()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    // With no writable cache location the directory is empty, so scaled covers are not kept
    // between launches.
    return base.isEmpty() ? QString() : base + QStringLiteral("/covers");
}

ArtworkOptions ArtworkOptions::fromUserDefaults(const platform::UserDefaults &defaults)
{
    ArtworkOptions options;
    // Covers smaller than a grid cell look blurred; bigger than a 4K screen's cell is waste.
    if (defaults.objectForKey(LCArtworkDisplayLongEdgeKey).isValid()) {
        const qint64 edge = defaults.integerForKey(LCArtworkDisplayLongEdgeKey);
        if (edge >= 64 && edge <= 4096)
            options.displayLongEdge = int(edge);
        else
            qWarning("artwork: ignoring %s = %lld (64 to 4096)",
                     qUtf8Printable(LCArtworkDisplayLongEdgeKey), static_cast<long long>(edge));
    }
    // An absent key is skipped silently, so only a stored value that is out of range produces a
    // warning.
    if (defaults.objectForKey(LCArtworkMemoryBudgetMBKey).isValid()) {
        const qint64 mb = defaults.integerForKey(LCArtworkMemoryBudgetMBKey);
        if (mb >= 16 && mb <= 65536)
            options.memoryBudgetBytes = mb << 20;
        else
            qWarning("artwork: ignoring %s = %lld (16 to 65536)",
                     qUtf8Printable(LCArtworkMemoryBudgetMBKey), static_cast<long long>(mb));
    }
    return options;
}

} // namespace cadra
