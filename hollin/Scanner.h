#pragma once

#include <QString>

namespace hollin {

// A scanner over a text: a scan location that moves as texts are found. Before each scan,
// characters to be skipped (white space and line ends unless set otherwise) are passed
// over. Matching ignores case unless made case-sensitive.
class Scanner final {
public:
    explicit Scanner(QString text);

    [[nodiscard]] const QString &string() const { return m_text; }
    [[nodiscard]] qsizetype scanLocation() const { return m_location; }
    void setScanLocation(qsizetype location);
    [[nodiscard]] bool isAtEnd() const;

    [[nodiscard]] bool caseSensitive() const { return m_caseSensitive; }
    void setCaseSensitive(bool sensitive) { m_caseSensitive = sensitive; }
    // Every character of skipped is passed over; an empty text skips nothing.
    void setCharactersToBeSkipped(const QString &skipped);

    // Passes over text when it comes next; false (and no move) otherwise.
    bool scanString(const QString &text, QString *into = nullptr);
    // Scans up to text or to the end; false when nothing was scanned (text comes next, or
    // the end was already reached).
    bool scanUpToString(const QString &text, QString *into = nullptr);
    // Up to text and past it; false when the end comes first.
    bool scanUpToAndPastString(const QString &text);
    // Moves back to the nearest earlier place where text starts; false (and no move) when
    // there is none.
    bool scanBackToString(const QString &text);

private:
    void skip();
    [[nodiscard]] Qt::CaseSensitivity sensitivity() const;

    QString m_text;
    QString m_skipped;
    qsizetype m_location = 0;
    bool m_caseSensitive = false;
    bool m_skipWhitespace = true;
};

} // namespace hollin
