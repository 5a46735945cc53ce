/*
 * Prepares and matches the keys for type-to-select. Each item's key text is folded once into code
 * points and cached in the store under the item's address, and a display order's key set holds
 * pointers to those cached entries. A search folds the typed text into a wildcard pattern and
 * filters the order by it. When the user typed on within the same key set, it filters only the
 * previous matches. A global generation counter tells a search whether the key set it narrowed has
 * since been replaced. The timer wraps a cancellable delayed call that is scheduled under the
 * timer object and one fixed key.
 */
#include "TypeToSelect.h"

#include <cadra/Extensions.h>
#include <platform/MainThread.h>

#include <algorithm>
#include <atomic>

namespace quiven {

namespace {

// Shared by all key sets: each one built takes the next value, and being atomic it stays distinct
// even when key sets are built on several threads.
std::atomic<std::uint64_t> g_keysGeneration { 0 };

const QString kTimeoutKey = QStringLiteral("typeToSelectTimeout");

} // namespace

QList<uint> foldForTypeToSelect(const QString &text)
{
    // Accents go (the letters are decomposed and their combining marks dropped), so "bjo"
    // finds "Björk" and "elan" finds "Élan" on a keyboard without those letters.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString bare;
    bare.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const QChar::Category category = c.category();
        if (category != QChar::Mark_NonSpacing && category != QChar::Mark_SpacingCombining
            && category != QChar::Mark_Enclosing)
            bare.append(c);
    }
    return bare.toLower().toCaseFolded().toUcs4();
}

bool typeToSelectEntryMatches(const TypeToSelectKeyStore::Entry &entry,
                              const QList<uint> &foldedPattern)
{
    // When both lists share data the key had no article, so the second comparison would only
    // repeat the first and is skipped.
    return likeMatchFolded(entry.plain, foldedPattern)
        || (!entry.withoutArticle.isSharedWith(entry.plain)
            && likeMatchFolded(entry.withoutArticle, foldedPattern));
}

const TypeToSelectKeyStore::Entry &TypeToSelectKeyStore::entryFor(const void *item,
                                                                  const QString &key)
{
    Entry &entry = m_entries[item];
    // A fresh map entry has an empty key, so any non-empty key gets folded on first use; an empty
    // key keeps its empty lists.
    if (entry.key != key || (entry.plain.isEmpty() && !key.isEmpty())) {
        entry.key = key;
        entry.plain = foldForTypeToSelect(key);
        QList<uint> withoutArticle
            = foldForTypeToSelect(lowercaseStringWithoutArticlePrefixes(key));
        // Most keys have no article: then both forms share one list (an entry is kept for
        // every album of the library).
        entry.withoutArticle
            = withoutArticle == entry.plain ? entry.plain : std::move(withoutArticle);
    }
    return entry;
}

// QStringList::value gives an empty string for an index past the end, so items without a key text
// get an empty key.
TypeToSelectKeys::TypeToSelectKeys(std::vector<const void *> items, const QStringList &keys,
                                   TypeToSelectKeyStore &store)
    : m_items(std::move(items))
    , m_generation(++g_keysGeneration)
{
    m_entries.reserve(m_items.size());
    // The pointers reach into the store's node-based map, so they stay valid while later items add
    // entries, but only until the store is cleared or destroyed.
    for (std::size_t i = 0; i < m_items.size(); ++i)
        m_entries.push_back(&store.entryFor(m_items[i], keys.value(qsizetype(i))));
}

bool TypeToSelectKeys::matches(qsizetype index, const QList<uint> &foldedPattern) const
{
    return typeToSelectEntryMatches(*m_entries[std::size_t(index)], foldedPattern);
}

QList<uint> typeToSelectPattern(const QString &typed)
{
    // The trailing "*" turns the typed text into a prefix match: "bjo" becomes the folded "bjo*",
    // which matches the folded "björk".
    return foldForTypeToSelect(typed + QLatin1Char('*'));
}

qsizetype TypeToSelectSearch::search(const TypeToSelectKeys &keys)
{
    const QList<uint> pattern = typeToSelectPattern(m_keyDownBuffer);
    // Going from "be" to "bea" on the same key set only narrows, because anything matching "bea*"
    // already matched "be*". A backspace, a first key or a rebuilt order starts a full search.
    const bool typedOn = !m_lastKeyDownBuffer.isEmpty()
        && m_keyDownBuffer.startsWith(m_lastKeyDownBuffer)
        && m_narrowingGeneration == keys.generation();
    if (typedOn) {
        // erase_if keeps the survivors in display order, so the front is still the first match.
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

// The matches and their generation stay, but with the previous text empty the next search is
// always a full one.
void TypeToSelectSearch::clear()
{
    m_keyDownBuffer.clear();
    m_lastKeyDownBuffer.clear();
}

DelayedCallTypeToSelectTimer::DelayedCallTypeToSelectTimer() = default;

DelayedCallTypeToSelectTimer::~DelayedCallTypeToSelectTimer()
{
    // Drops any call still scheduled for this object, so fire does not run after the timer is
    // gone.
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
