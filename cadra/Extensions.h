#pragma once

// Small operations the records and the views share: names without a leading article, the
// case-insensitive LIKE match, MD5 digests of bytes and images, and an unbiased shuffle.

#include <QByteArray>
#include <QImage>
#include <QRandomGenerator>
#include <QString>

#include <utility>

// The name without a leading "a " or "the " (after trimming), for sorting and searching.
// Names shorter than 5 characters are never stripped. With `lowercase` the result is the
// lower-case trimmed form; without, the name keeps its letter case.
[[nodiscard]] QString stringWithoutArticlePrefixes(const QString &string, bool lowercase);
[[nodiscard]] QString stringWithoutArticlePrefixes(const QString &string);
[[nodiscard]] QString lowercaseStringWithoutArticlePrefixes(const QString &string);

// Case-insensitive whole-text match where `*` in the pattern stands for any run of
// characters and `?` for exactly one.
[[nodiscard]] bool likeMatch(const QString &text, const QString &pattern);
// The same match over a text and a pattern already case-folded into code points
// (`toCaseFolded().toUcs4()`), for matching one pattern against many prepared texts.
[[nodiscard]] bool likeMatchFolded(const QList<uint> &foldedText, const QList<uint> &foldedPattern);

// The MD5 digest of the bytes as 32 upper-case hexadecimal digits.
[[nodiscard]] QString hashStr(const QByteArray &data);
[[nodiscard]] bool hashEqualToData(const QByteArray &data, const QByteArray &other);

// An image's bytes for comparing images: a lossless PNG encoding of its pixels.
[[nodiscard]] QByteArray data(const QImage &image);
[[nodiscard]] bool hashEqualToImageData(const QImage &image, const QByteArray &data);
[[nodiscard]] bool hashEqualToImage(const QImage &image, const QImage &other);

// Puts the elements in uniformly random order, in place: element i is exchanged with one
// drawn uniformly from i to the end (an unbiased Fisher-Yates pass).
template<typename List> void shuffle(List &list)
{
    const auto n = static_cast<quint32>(list.size());
    for (quint32 i = 0; i + 1 < n; ++i) {
        const quint32 r = QRandomGenerator::global()->bounded(n - i);
        if (r != 0) {
            using std::swap;
            swap(list[i], list[i + r]);
        }
    }
}
