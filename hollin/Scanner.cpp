/*
 * Keeps a text and a scan location. Each forward scan first passes over skippable characters, then
 * matches; on failure it puts the location back, so a failed scan has no effect. By default white
 * space is skipped. setCharactersToBeSkipped replaces that with a fixed set and turns the white
 * space rule off.
 */
#include "Scanner.h"

#include <algorithm>

namespace hollin {

Scanner::Scanner(QString text)
    : m_text(std::move(text))
{
}

void Scanner::setScanLocation(qsizetype location)
{
    // Keeps the location inside [0, size]: 100 on a 10-character text becomes 10, and -3 becomes
    // 0.
    m_location = std::clamp<qsizetype>(location, 0, m_text.size());
}

bool Scanner::isAtEnd() const
{
    qsizetype at = m_location;
    // Looks ahead without moving, so a text ending in skippable characters counts as at its end.
    while (at < m_text.size()
           && ((m_skipWhitespace && m_text.at(at).isSpace()) || m_skipped.contains(m_text.at(at))))
        ++at;
    return at >= m_text.size();
}

void Scanner::setCharactersToBeSkipped(const QString &skipped)
{
    m_skipWhitespace = false;
    m_skipped = skipped;
}

void Scanner::skip()
{
    while (m_location < m_text.size()
           && ((m_skipWhitespace && m_text.at(m_location).isSpace())
               || m_skipped.contains(m_text.at(m_location))))
        ++m_location;
}

Qt::CaseSensitivity Scanner::sensitivity() const
{
    return m_caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
}

bool Scanner::scanString(const QString &text, QString *into)
{
    const qsizetype start = m_location;
    skip();
    if (text.isEmpty()
        || QStringView(m_text).mid(m_location).startsWith(text, sensitivity()) == false) {
        m_location = start;
        return false;
    }
    if (into)
        *into = m_text.mid(m_location, text.size());
    m_location += text.size();
    return true;
}

bool Scanner::scanUpToString(const QString &text, QString *into)
{
    const qsizetype start = m_location;
    skip();
    if (m_location >= m_text.size()) {
        m_location = start;
        return false;
    }
    // With an empty or absent text the scan runs to the end of the text.
    qsizetype found = text.isEmpty() ? -1 : m_text.indexOf(text, m_location, sensitivity());
    if (found < 0)
        found = m_text.size();
    // After skipping, the text starts right here, so nothing lies before it and the scan reports
    // failure.
    if (found == m_location) {
        m_location = start;
        return false;
    }
    if (into)
        *into = m_text.mid(m_location, found - m_location);
    m_location = found;
    return true;
}

bool Scanner::scanUpToAndPastString(const QString &text)
{
    scanUpToString(text);
    // The result of scanUpToString is ignored: when the text comes next, scanString still passes
    // it and the whole call succeeds.
    return scanString(text);
}

bool Scanner::scanBackToString(const QString &text)
{
    if (text.isEmpty())
        return false;
    // Starts one before the location, so a match beginning exactly here is not found; no
    // characters are skipped going back.
    for (qsizetype at = m_location - 1; at >= 0; --at) {
        if (QStringView(m_text).mid(at).startsWith(text, sensitivity())) {
            m_location = at;
            return true;
        }
    }
    return false;
}

} // namespace hollin
