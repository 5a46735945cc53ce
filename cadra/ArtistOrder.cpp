/*
 * Builds a sort key for an artist name and compares two keys. The key has three parts: a flag for
 * names that start with a digit, punctuation or a symbol; a folded form with no leading article,
 * diacritics or case; and the plain lower-case name. compare checks them in that order, so every
 * flagged name sorts after every unflagged one, and the lower-case name only breaks ties between
 * equal folded forms.
 */
#include "ArtistOrder.h"

#include "cadra/Extensions.h"

namespace cadra {

bool beginsInPunctuationDigitsOrSymbols(const QString &name)
{
    if (name.isEmpty())
        return false;
    // The first UTF-16 code unit decides; half of a surrogate pair is in none of the sets.
    switch (name.at(0).category()) {
    case QChar::Number_DecimalDigit:
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
    case QChar::Symbol_Math:
    case QChar::Symbol_Currency:
    case QChar::Symbol_Modifier:
    case QChar::Symbol_Other:
        return true;
    default:
        return false;
    }
}

QString foldedForComparison(const QString &text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    // NFD first splits a letter such as É into E plus a combining accent, a non-spacing mark.
    // Dropping the marks keeps the base letter, so "Élan" becomes "Elan" and then "elan" after
    // case folding.
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            out += c;
    }
    return out.toCaseFolded();
}

ArtistSortKey ArtistSortKey::forName(const QString &name)
{
    return { beginsInPunctuationDigitsOrSymbols(name),
             foldedForComparison(lowercaseStringWithoutArticlePrefixes(name)), name.toLower() };
}

int ArtistSortKey::compare(const ArtistSortKey &a, const ArtistSortKey &b)
{
    // An unflagged name returns -1 against a flagged one, whatever the text of either.
    if (a.beginsInSymbols != b.beginsInSymbols)
        return a.beginsInSymbols ? 1 : -1;
    if (const int byFolded = QString::compare(a.folded, b.folded, Qt::CaseSensitive))
        return byFolded;
    return QString::compare(a.grouping, b.grouping, Qt::CaseSensitive);
}

} // namespace cadra
