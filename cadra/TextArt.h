#pragma once

// Text-art covers: an album's title on a black square, for albums without artwork, and the
// two process-wide attribute sets album titles are drawn with where there is no cover.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QSizeF>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

// How lines of a paragraph break.
enum class LCLineBreakMode {
    WordWrapping = 0, // at word boundaries, as the platform's default paragraph style does
    Clipping = 2, // one line, cut at the edge
};

// A small set of text attributes: a font, a foreground colour and an optional paragraph
// style. Shared and mutable: the album art view adds a word-wrapping paragraph style when it
// is first used, while artwork workers draw with the attributes, so every field is read and
// written under a lock and drawing takes a snapshot.
class LCTextAttributes final {
public:
    struct Values {
        std::optional<QFont> font;
        QColor foregroundColor;
        // Absent: the platform's default paragraph style, which wraps at words.
        std::optional<LCLineBreakMode> paragraphLineBreakMode;

        [[nodiscard]] bool wrapsWords() const
        {
            return paragraphLineBreakMode.value_or(LCLineBreakMode::WordWrapping)
                == LCLineBreakMode::WordWrapping;
        }
    };

    LCTextAttributes() = default;
    explicit LCTextAttributes(Values values)
        : m_values(std::move(values))
    {
    }
    LCTextAttributes(const LCTextAttributes &) = delete;
    LCTextAttributes &operator=(const LCTextAttributes &) = delete;

    [[nodiscard]] Values values() const;
    [[nodiscard]] std::optional<QFont> font() const;
    void setFont(const QFont &font);
    [[nodiscard]] QColor foregroundColor() const;
    void setForegroundColor(const QColor &color);
    [[nodiscard]] std::optional<LCLineBreakMode> paragraphLineBreakMode() const;
    void setParagraphLineBreakMode(LCLineBreakMode mode);
    void removeParagraphStyle();

    // An independent set with the same values; later changes to either stay apart.
    [[nodiscard]] std::unique_ptr<LCTextAttributes> mutableCopy() const;

private:
    mutable std::mutex m_mutex;
    Values m_values;
};

// Foreground grey 0.09, and a word-wrapping paragraph style when the process-wide library's
// `createTextArt` was true when the set was made (the first time the album type is used).
// The album art view draws titles with it.
[[nodiscard]] LCTextAttributes &LCAlbumNoImageTextAttributes();
// A copy of the first, made with it, with "HelveticaNeue-UltraLight" at 24 points added.
// Text-art covers are drawn with it.
[[nodiscard]] LCTextAttributes &LCAlbumNoImageTextAttributesForRecordsView();

namespace cadra {

// The margin between a text-art cover's edge and its title on each side: R(w × 0.38³).
[[nodiscard]] double textArtInset(double width);

// The font a design name such as "HelveticaNeue-UltraLight" stands for, at `points`
// (points are device-independent pixels here).
[[nodiscard]] QFont fontForDesignName(const QString &designName, double points);

// A w × h image filled with black, `title` drawn inside it inset on each side by
// textArtInset(w), with `attributes`. Null when the size is empty. Safe on any thread.
[[nodiscard]] QImage drawTextArt(const QString &title, const QSizeF &size,
                                 const LCTextAttributes::Values &attributes);

} // namespace cadra
