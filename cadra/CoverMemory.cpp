/*
 * Keeps ids in a list from least to most recently used, beside a map giving each id its size and
 * list position, so every call reaches and moves its entry without a search.
 */
#include "CoverMemory.h"

namespace cadra {

std::vector<CoverMemory::Id> CoverMemory::admit(Id id, qint64 bytes)
{
    auto found = m_entries.find(id);
    if (found == m_entries.end()) {
        m_order.push_back(id);
        found = m_entries.emplace(id, Entry { 0, std::prev(m_order.end()) }).first;
    } else {
        m_order.splice(m_order.end(), m_order, found->second.position);
    }
    // A new entry starts at 0 bytes, so the total grows by all of it; a known one changes by the
    // difference, 300 to 200 taking 100 off.
    m_total += bytes - found->second.bytes;
    found->second.bytes = bytes;

    std::vector<Id> dropped;
    // Stops once within budget; skipping `id` and pinned covers can leave the total above it.
    for (auto it = m_order.begin(); m_total > m_budget && it != m_order.end();) {
        const Id candidate = *it;
        if (candidate == id || isPinned(candidate)) {
            ++it;
            continue;
        }
        it = m_order.erase(it);
        const auto entry = m_entries.find(candidate);
        m_total -= entry->second.bytes;
        m_entries.erase(entry);
        dropped.push_back(candidate);
    }
    return dropped;
}

void CoverMemory::touch(Id id)
{
    const auto found = m_entries.find(id);
    if (found != m_entries.end())
        m_order.splice(m_order.end(), m_order, found->second.position);
}

void CoverMemory::remove(Id id)
{
    const auto found = m_entries.find(id);
    if (found == m_entries.end())
        return;
    m_total -= found->second.bytes;
    m_order.erase(found->second.position);
    m_entries.erase(found);
}

} // namespace cadra
