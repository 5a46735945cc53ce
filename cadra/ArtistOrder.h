#pragma once

#include <QString>

namespace cadra {

// The library's artist order: names that begin with a letter (or anything that is not a
// digit, punctuation or a symbol) come first; within each side names compare by their
// lower-case form without a leading article, ignoring letter case and diacritics.
struct ArtistSortKey {
    bool beginsInSymbols = false; // first UTF-16 code unit is punctuation, a digit or a symbol
    QString folded;

    [[nodiscard]] static ArtistSortKey forName(const QString &name);
    // <0, 0, >0
    [[nodiscard]] static int compare(const ArtistSortKey &a, const ArtistSortKey &b);
};

[[nodiscard]] bool beginsInPunctuationDigitsOrSymbols(const QString &name);
// Without diacritics (decomposed, combining marks dropped) and case-folded.
[[nodiscard]] QString foldedForComparison(const QString &text);

} // namespace cadra
