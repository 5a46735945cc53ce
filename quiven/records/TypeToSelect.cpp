#include "TypeToSelect.h"

#include <cadra/Extensions.h>
#include <platform/MainThread.h>

#include <algorithm>
#include <atomic>

namespace quiven {

namespace {

std::atomic<std::uint64_t> g_keysGeneration { 0 };

const QString kTimeoutKey = QStringLiteral("typeToSelectTimeout");

} // namespace

const TypeToSelectKeyStore::Entry &TypeToSelectKeyStore::entryFor(const void *item,
                                                                 const QString &key)
{
    Entry &entry = m_entries[item];
    if (entry.key != key || (entry.plain.isEmpty() && !key.isEmpty())) {
        entry.key = key;
        entry.plain = key.toLower().toCaseFolded().toUcs4();
        entry.withoutArticle = lowercaseStringWithoutArticlePrefixes(key).toCaseFolded().toUcs4();
    }
    return entry;
}

TypeToSelectKeys::TypeToSelectKeys(std::vector<const void *> items, const QStringList &keys,
                                   TypeToSelectKeyStore &store)
    : m_items(std::move(items))
    , m_generation(++g_keysGeneration)
{
    m_entries.reserve(m_items.size());
    for (std::size_t i = 0; i < m_items.size(); ++i)
        m_entries.push_back(&store.entryFor(m_items[i], keys.value(qsizetype(i))));
}

bool TypeToSelectKeys::matches(qsizetype index, const QList<uint> &foldedPattern) const
{
    const TypeToSelectKeyStore::Entry &entry = *m_entries[std::size_t(index)];
    return likeMatchFolded(entry.plain, foldedPattern)
        || likeMatchFolded(entry.withoutArticle, foldedPattern);
}

QList<uint> typeToSelectPattern(const QString &typed)
{
    return QString(typed + QLatin1Char('*')).toCaseFolded().toUcs4();
}

qsizetype TypeToSelectSearch::search(const TypeToSelectKeys &keys)
{
    const QList<uint> pattern = typeToSelectPattern(m_keyDownBuffer);
    const bool typedOn = !m_lastKeyDownBuffer.isEmpty()
        && m_keyDownBuffer.startsWith(m_lastKeyDownBuffer)
        && m_narrowingGeneration == keys.generation();
    if (typedOn) {
        std::erase_if(m_narrowing, [&](qsizetype i) { return !keys.matches(i, pattern); });
    } else {
        m_narrowing.clear();
        for (qsizetype i = 0; i < keys.size(); ++i)
            if (keys.matches(i, pattern))
                m_narrowing.push_back(i);
        m_narrowingGeneration = keys.generation();
    }
    m_lastKeyDownBuffer = m_keyDownBuffer;
    return m_narrowing.empty() ? -1 : m_narrowing.front();
}

void TypeToSelectSearch::clear()
{
    m_keyDownBuffer.clear();
    m_lastKeyDownBuffer.clear();
}

DelayedCallTypeToSelectTimer::DelayedCallTypeToSelectTimer() = default;

DelayedCallTypeToSelectTimer::~DelayedCallTypeToSelectTimer()
{
    platform::cancelAllPerforms(this);
}

void DelayedCallTypeToSelectTimer::start(double seconds, std::function<void()> fire)
{
    platform::performAfterDelay(this, kTimeoutKey, seconds, std::move(fire));
}

void DelayedCallTypeToSelectTimer::cancel()
{
    platform::cancelPreviousPerform(this, kTimeoutKey);
}

bool DelayedCallTypeToSelectTimer::isPending() const
{
    return platform::hasPendingPerform(this, kTimeoutKey);
}

} // namespace quiven
