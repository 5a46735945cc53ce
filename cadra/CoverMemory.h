#pragma once

#include <QtGlobal>

#include <list>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace cadra {

// Which decoded covers stay in memory. Covers are counted by their bytes; when the total
// passes the budget, the least recently used covers that are not on screen are chosen to be
// dropped. Covers on screen are never chosen, so a screen that needs more than the budget
// keeps what it shows and the total stays above the budget until it scrolls on.
// Not thread-safe: its owner serialises the calls.
class CoverMemory final {
public:
    using Id = const void *;

    explicit CoverMemory(qint64 budgetBytes)
        : m_budget(budgetBytes)
    {
    }

    [[nodiscard]] qint64 budget() const { return m_budget; }
    void setBudget(qint64 bytes) { m_budget = bytes; }

    // The cover `id` now holds `bytes` (a new cover, or a new size for a known one) and is
    // the most recently used. Answers the covers to drop to get back within the budget,
    // least recently used first; they are already forgotten here. `id` itself is never
    // among them.
    [[nodiscard]] std::vector<Id> admit(Id id, qint64 bytes);
    // Marks the cover as just used; unknown ids are ignored.
    void touch(Id id);
    // Forgets a cover (dropped, or its album gone).
    void remove(Id id);
    // Covers that must not be dropped while they stay on screen.
    void setPinned(std::unordered_set<Id> pinned) { m_pinned = std::move(pinned); }
    [[nodiscard]] bool isPinned(Id id) const { return m_pinned.count(id) != 0; }

    [[nodiscard]] bool contains(Id id) const { return m_entries.count(id) != 0; }
    [[nodiscard]] qint64 totalBytes() const { return m_total; }
    [[nodiscard]] std::size_t count() const { return m_entries.size(); }

private:
    struct Entry {
        qint64 bytes = 0;
        std::list<Id>::iterator position; // in m_order
    };

    qint64 m_budget;
    qint64 m_total = 0;
    std::list<Id> m_order; // least recently used first
    std::unordered_map<Id, Entry> m_entries;
    std::unordered_set<Id> m_pinned;
};

} // namespace cadra
