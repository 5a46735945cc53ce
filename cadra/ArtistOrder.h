#pragma once

#include <QString>

namespace cadra {

// The library's artist order: names that begin with a letter (or anything that is not a
// digit, punctuation or a symbol) come first; within each side names compare by their
// lower-case form without a leading article, ignoring letter case and diacritics. Names
// that fold alike but group apart ("Élan" and "Elan", "The Lanterns" and "Lanterns") are then
// ordered by their grouping form, the plain lower-case name, so that each spelling stands in
// one run: interleaved, each run was held to the six-item minimum on its own and an artist
// could vanish.
struct ArtistSortKey {
    bool beginsInSymbols = false; // first UTF-16 code unit is punctuation, a digit or a symbol
    QString folded;
    QString grouping; // what the grouping compares: the name in lower case

    [[nodiscard]] static ArtistSortKey forName(const QString &name);
    // <0, 0, >0
    [[nodiscard]] static int compare(const ArtistSortKey &a, const ArtistSortKey &b);
};

[[nodiscard]] bool beginsInPunctuationDigitsOrSymbols(const QString &name);
// Without diacritics (decomposed, combining marks dropped) and case-folded.
[[nodiscard]] QString foldedForComparison(const QString &text);

} // namespace cadra
