#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace quiven {

// Each item's prepared keys, kept across display orders, so that a reshuffle or a mode switch
// only looks its items up again. An entry is made again when the item's key text changed.
class TypeToSelectKeyStore final {
public:
    struct Entry {
        QString key;
        QList<uint> plain; // without accents, lower-cased, case-folded code points
        QList<uint> withoutArticle; // the same without a leading article
    };

    [[nodiscard]] const Entry &entryFor(const void *item, const QString &key);
    [[nodiscard]] std::size_t size() const { return m_entries.size(); }
    void clear() { m_entries.clear(); }

private:
    // Node-based: entries keep their addresses while others are added.
    std::unordered_map<const void *, Entry> m_entries;
};

// The keys typed text is matched against for one display order: each item's key (an album's
// title, an artist's name) lower-cased, and lower-cased without a leading article, both
// case-folded into code points. A key press then costs plain comparisons over the prepared
// keys rather than a lower-casing of the whole library.
class TypeToSelectKeys final {
public:
    TypeToSelectKeys() = default;
    // items identify the display order's elements (their addresses), keys their texts. The
    // store must outlive these keys.
    TypeToSelectKeys(std::vector<const void *> items, const QStringList &keys,
                     TypeToSelectKeyStore &store);

    [[nodiscard]] qsizetype size() const { return qsizetype(m_items.size()); }
    // Whether these keys were made for exactly this order of these items.
    [[nodiscard]] bool describes(const std::vector<const void *> &items) const
    {
        return items == m_items;
    }
    // Changes with every set of keys made, so a search knows its earlier matches refer to
    // another order.
    [[nodiscard]] std::uint64_t generation() const { return m_generation; }

    // The item's lower-cased key, or that key without a leading article, matches the
    // case-folded pattern.
    [[nodiscard]] bool matches(qsizetype index, const QList<uint> &foldedPattern) const;

private:
    std::vector<const void *> m_items;
    std::vector<const TypeToSelectKeyStore::Entry *> m_entries;
    std::uint64_t m_generation = 0;
};

// Text as type-to-select compares it: without accents, lower-cased and case-folded, as code
// points.
[[nodiscard]] QList<uint> foldForTypeToSelect(const QString &text);

// A prepared key (or the key without its leading article) matches the folded pattern.
[[nodiscard]] bool typeToSelectEntryMatches(const TypeToSelectKeyStore::Entry &entry,
                                            const QList<uint> &foldedPattern);

// What typed text searches for: the text followed by "*", folded as the keys are. The text's
// own "*" and "?" keep their wildcard meaning.
[[nodiscard]] QList<uint> typeToSelectPattern(const QString &typed);

// The typing state: the text typed since the last time-out, the text at the previous key and
// the matches of the previous key (indices into the display order, in display order).
class TypeToSelectSearch final {
public:
    [[nodiscard]] const QString &keyDownBuffer() const { return m_keyDownBuffer; }
    void setKeyDownBuffer(const QString &buffer) { m_keyDownBuffer = buffer; }
    [[nodiscard]] const QString &lastKeyDownBuffer() const { return m_lastKeyDownBuffer; }
    [[nodiscard]] const std::vector<qsizetype> &narrowingTypeToContent() const
    {
        return m_narrowing;
    }

    void appendCharacters(const QString &characters) { m_keyDownBuffer += characters; }

    // Matches the buffer: when the user typed on from the previous text, only the previous
    // matches are filtered; otherwise the whole display order is searched. Remembers the
    // buffer as the previous text. The first match's index, or -1 with none.
    qsizetype search(const TypeToSelectKeys &keys);

    // The end of typing: both texts dropped.
    void clear();

private:
    QString m_keyDownBuffer;
    QString m_lastKeyDownBuffer;
    std::vector<qsizetype> m_narrowing;
    std::uint64_t m_narrowingGeneration = 0;
};

// The delayed call that ends typing, as the records controller schedules it; tests give a
// timer of their own to fire it when they choose.
class TypeToSelectTimer {
public:
    virtual ~TypeToSelectTimer() = default;
    // Replaces any pending call with fire, seconds from now.
    virtual void start(double seconds, std::function<void()> fire) = 0;
    // Drops every pending call.
    virtual void cancel() = 0;

protected:
    TypeToSelectTimer() = default;
    TypeToSelectTimer(const TypeToSelectTimer &) = default;
    TypeToSelectTimer &operator=(const TypeToSelectTimer &) = default;
};

// The real timer: a cancellable delayed call on the main event loop.
class DelayedCallTypeToSelectTimer final : public TypeToSelectTimer {
public:
    DelayedCallTypeToSelectTimer();
    ~DelayedCallTypeToSelectTimer() override;
    DelayedCallTypeToSelectTimer(const DelayedCallTypeToSelectTimer &) = delete;
    DelayedCallTypeToSelectTimer &operator=(const DelayedCallTypeToSelectTimer &) = delete;

    void start(double seconds, std::function<void()> fire) override;
    void cancel() override;
    [[nodiscard]] bool isPending() const;
};

} // namespace quiven
