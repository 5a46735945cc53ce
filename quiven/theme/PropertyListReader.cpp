/*
 * Turns an XML property list into nested QVariants by walking one shared QXmlStreamReader from the
 * top down. read enforces the byte limit and hands the bytes to a Parser, whose parseDocument
 * finds the single value inside <plist>. parseValue picks a branch by element name: parseDict and
 * parseArray recurse with depth plus one, and scalar elements read their text through leafText.
 * parseValue expects the reader on its start element and leaves it on the matching end element.
 * fail records only the first reason and returns an invalid QVariant, which every caller passes
 * upward unchanged.
 */
#include "PropertyListReader.h"

#include <QDateTime>
#include <QFile>
#include <QVariantList>
#include <QVariantMap>
#include <QXmlStreamReader>

#include <optional>

namespace quiven {

namespace {

class Parser {
public:
    explicit Parser(const QByteArray &xml)
        : m_xml(xml)
    {
    }

    QVariant parseDocument()
    {
        if (!nextStartElement())
            return fail(QStringLiteral("no root element"));
        if (m_xml.name() != QLatin1String("plist"))
            return fail(QStringLiteral("the root element is not <plist>"));
        if (!nextStartElement())
            return fail(QStringLiteral("<plist> holds no value"));
        QVariant root = parseValue(1);
        if (!root.isValid())
            return {};
        // Only the closing </plist> may follow the root value.
        while (!m_xml.atEnd()) {
            const auto token = m_xml.readNext();
            if (token == QXmlStreamReader::StartElement)
                return fail(QStringLiteral("more than one value in <plist>"));
            if (!checkToken(token))
                return {};
        }
        if (m_xml.hasError())
            return fail(m_xml.errorString());
        return root;
    }

    QString error() const { return m_error; }

private:
    // Only the first reason is kept, so the later fail(m_xml.errorString()) calls in parseDict and
    // parseArray cannot replace a more specific message. Returning an invalid QVariant lets
    // callers write "return fail(...)".
    QVariant fail(const QString &why)
    {
        if (m_error.isEmpty())
            m_error = QStringLiteral("line %1: %2").arg(m_xml.lineNumber()).arg(why);
        return {};
    }

    // Entities other than the five predefined ones would need a DTD we do not trust.
    bool checkToken(QXmlStreamReader::TokenType token)
    {
        if (token == QXmlStreamReader::EntityReference) {
            fail(QStringLiteral("entity references are not accepted"));
            return false;
        }
        // A DTD with no entity declarations is let through, so a plain doctype header still
        // parses.
        if (token == QXmlStreamReader::DTD && !m_xml.entityDeclarations().isEmpty()) {
            fail(QStringLiteral("entity declarations are not accepted"));
            return false;
        }
        return true;
    }

    // Moves to the next start element; false at the parent's end or the document's end.
    bool nextStartElement()
    {
        while (!m_xml.atEnd()) {
            const auto token = m_xml.readNext();
            if (!checkToken(token))
                return false;
            if (token == QXmlStreamReader::StartElement)
                return true;
            if (token == QXmlStreamReader::EndElement)
                return false;
            // Whitespace text, comments and processing instructions fall through the loop and are
            // skipped.
            if (token == QXmlStreamReader::Characters && !m_xml.isWhitespace()) {
                fail(QStringLiteral("unexpected text between elements"));
                return false;
            }
        }
        // A false return here means the end of the document. Callers tell that apart from a clean
        // parent end through m_error or the reader's error state.
        return false;
    }

    // The text of a leaf element; the reader stands on its end element afterwards.
    std::optional<QString> leafText()
    {
        QString text;
        while (!m_xml.atEnd()) {
            const auto token = m_xml.readNext();
            if (!checkToken(token))
                return std::nullopt;
            // Text reported as several Characters tokens, such as around a CDATA section, is
            // joined into one string.
            if (token == QXmlStreamReader::Characters)
                text += m_xml.text();
            else if (token == QXmlStreamReader::EndElement)
                return text;
            else if (token == QXmlStreamReader::StartElement) {
                fail(QStringLiteral("<%1> cannot hold elements").arg(m_xml.name()));
                return std::nullopt;
            }
        }
        // Running out of input before the end element means the document is cut short or
        // malformed.
        fail(m_xml.hasError() ? m_xml.errorString() : QStringLiteral("unexpected end"));
        return std::nullopt;
    }

    QVariant parseValue(int depth)
    {
        // The value inside <plist> is depth 1. A 65th nested level is refused before recursing,
        // which bounds the stack.
        if (depth > PropertyListReader::kMaxDepth)
            return fail(QStringLiteral("nested too deeply"));
        const QString name = m_xml.name().toString();
        if (name == QLatin1String("dict"))
            return parseDict(depth);
        if (name == QLatin1String("array"))
            return parseArray(depth);
        if (name == QLatin1String("true") || name == QLatin1String("false")) {
            const auto text = leafText();
            if (!text)
                return {};
            // Whitespace is allowed, so "<true> </true>" reads as true, but any other text is an
            // error.
            if (!text->trimmed().isEmpty())
                return fail(QStringLiteral("<%1/> must be empty").arg(name));
            return QVariant(name == QLatin1String("true"));
        }
        const auto text = leafText();
        if (!text)
            return {};
        if (name == QLatin1String("string"))
            return *text;
        if (name == QLatin1String("integer")) {
            bool ok = false;
            // Surrounding whitespace is trimmed and the rest is parsed as decimal, so " 42 " gives
            // 42. "0x2A" and values beyond the qint64 range set ok to false.
            const qint64 v = text->trimmed().toLongLong(&ok);
            if (!ok)
                return fail(QStringLiteral("bad <integer> \"%1\"").arg(*text));
            return QVariant(v);
        }
        if (name == QLatin1String("real")) {
            bool ok = false;
            const double v = text->trimmed().toDouble(&ok);
            if (!ok)
                return fail(QStringLiteral("bad <real> \"%1\"").arg(*text));
            return QVariant(v);
        }
        if (name == QLatin1String("date")) {
            QDateTime d = QDateTime::fromString(text->trimmed(), Qt::ISODate);
            if (!d.isValid())
                return fail(QStringLiteral("bad <date> \"%1\"").arg(*text));
            // An offset written in the text is folded into the stored UTC time.
            return QVariant(d.toUTC());
        }
        if (name == QLatin1String("data")) {
            // Line-wrapped base64 is common, so spaces, tabs and line breaks are removed first.
            // Strict decoding then rejects any other stray character.
            QByteArray compact = text->toLatin1();
            compact.replace(' ', "").replace('\n', "").replace('\t', "").replace('\r', "");
            auto decoded
                = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                return fail(QStringLiteral("bad base64 in <data>"));
            return QVariant(*decoded);
        }
        return fail(QStringLiteral("unknown element <%1>").arg(name));
    }

    QVariant parseDict(int depth)
    {
        QVariantMap map;
        // The loop ends when nextStartElement reaches </dict>. If a key repeats, the later value
        // replaces the earlier one in the map.
        while (nextStartElement()) {
            if (m_xml.name() != QLatin1String("key"))
                return fail(QStringLiteral("<dict> expects <key>, got <%1>").arg(m_xml.name()));
            const auto key = leafText();
            if (!key)
                return {};
            // Reaching </dict> straight after a key means the key has no value.
            if (!nextStartElement())
                return fail(QStringLiteral("<key>%1</key> has no value").arg(*key));
            QVariant value = parseValue(depth + 1);
            if (!value.isValid())
                return {};
            map.insert(*key, value);
        }
        // nextStartElement returns false on errors as well as at </dict>, so an error must be
        // checked before the map can be trusted.
        if (!m_error.isEmpty() || m_xml.hasError())
            return fail(m_xml.errorString());
        return map;
    }

    QVariant parseArray(int depth)
    {
        QVariantList list;
        while (nextStartElement()) {
            QVariant value = parseValue(depth + 1);
            if (!value.isValid())
                return {};
            list.append(value);
        }
        if (!m_error.isEmpty() || m_xml.hasError())
            return fail(m_xml.errorString());
        return list;
    }

    QXmlStreamReader m_xml;
    QString m_error;
};

} // namespace

// The size is checked before any parsing. On success *error is cleared, so a stale message never
// survives a good read.
QVariant PropertyListReader::read(const QByteArray &xml, QString *error)
{
    if (xml.size() > kMaxBytes) {
        if (error)
            *error = QStringLiteral("property list larger than %1 bytes").arg(kMaxBytes);
        return {};
    }
    Parser parser(xml);
    QVariant value = parser.parseDocument();
    if (error)
        *error = value.isValid() ? QString() : parser.error();
    return value;
}

QVariant PropertyListReader::readFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return {};
    }
    if (file.size() > kMaxBytes) {
        if (error)
            *error = QStringLiteral("property list larger than %1 bytes").arg(kMaxBytes);
        return {};
    }
    // Reading at most kMaxBytes + 1 means a file that grew after the size check still fails read's
    // limit instead of being silently truncated.
    return read(file.read(kMaxBytes + 1), error);
}

} // namespace quiven
