/*
 * Parses an XML property list with a recursive Reader over a QXmlStreamReader. read() expects a
 * plist root, then readValue picks a branch by element name: dict and array go to readDict and
 * readArray, which call readValue again one level deeper. A failure raised by the parse functions
 * goes through fail() onto the stream reader. After each child, every level checks hasError() and
 * returns an empty QVariant, so one error unwinds the whole parse. readPropertyListFile checks the
 * file size against maxBytes before parsing.
 */
#include "PropertyList.h"

#include <QDateTime>
#include <QFile>
#include <QVariantList>
#include <QVariantMap>
#include <QXmlStreamReader>

namespace hollin {

namespace {

// Deeper nesting than any settings or theme file needs; it keeps a hostile file from
// exhausting the stack.
constexpr int kMaxDepth = 64;

class Reader {
public:
    explicit Reader(const QByteArray &xml)
        : m_xml(xml)
    {
    }

    QVariant read(QString *error)
    {
        QVariant result;
        // A stream reader error met while looking for the root is kept as it is; "no plist
        // element" is raised only when the XML itself read cleanly.
        if (nextElement() && m_xml.name() == QLatin1String("plist")) {
            if (nextElement())
                result = readValue(0);
            else
                fail(QStringLiteral("empty plist"));
        } else if (!m_xml.hasError()) {
            fail(QStringLiteral("no plist element"));
        }
        if (m_xml.hasError() && error)
            *error = m_xml.errorString();
        // A result built before a later error is thrown away, so a caller sees either a whole
        // value or none.
        return m_xml.hasError() ? QVariant() : result;
    }

private:
    // Moves to the next start element; false at an end element or the end of input.
    bool nextElement()
    {
        while (!m_xml.atEnd()) {
            const auto token = m_xml.readNext();
            if (token == QXmlStreamReader::StartElement)
                return true;
            if (token == QXmlStreamReader::EndElement)
                return false;
            // White space between elements is allowed. Other text between elements is an error.
            // Comments and processing instructions fall through the loop and are passed over.
            if (token == QXmlStreamReader::Characters && !m_xml.isWhitespace()) {
                fail(QStringLiteral("unexpected text"));
                return false;
            }
        }
        return false;
    }

    void fail(const QString &why)
    {
        // Only the first reason is kept, so the message names the earliest failure rather than one
        // raised while unwinding.
        if (!m_xml.hasError())
            m_xml.raiseError(why);
    }

    // Reads the element the reader is on, up to and including its end.
    QVariant readValue(int depth)
    {
        // The root value is depth 0 and each dict or array adds one. Arrays nested 65 deep (depths
        // 0 to 64) are read; an element inside the innermost one is at depth 65 and fails.
        if (depth > kMaxDepth) {
            fail(QStringLiteral("nested too deeply"));
            return {};
        }
        const auto name = m_xml.name();
        if (name == QLatin1String("dict"))
            return readDict(depth);
        if (name == QLatin1String("array"))
            return readArray(depth);
        if (name == QLatin1String("true") || name == QLatin1String("false")) {
            const bool value = name == QLatin1String("true");
            // Consumes the end tag, and anything inside, so this branch leaves the reader past the
            // element like the others do.
            m_xml.skipCurrentElement();
            return value;
        }
        const bool isString = name == QLatin1String("string");
        const bool isInteger = name == QLatin1String("integer");
        const bool isReal = name == QLatin1String("real");
        const bool isDate = name == QLatin1String("date");
        const bool isData = name == QLatin1String("data");
        if (!(isString || isInteger || isReal || isDate || isData)) {
            fail(QStringLiteral("unknown element ") + name.toString());
            return {};
        }
        // Reads up to and including the end tag; a child element inside a scalar raises an error
        // instead of being flattened into text.
        const QString text = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (m_xml.hasError())
            return {};
        if (isString)
            return text;
        bool ok = false;
        if (isInteger) {
            // Surrounding white space is ignored, so " 42 " gives 42. A value outside the qint64
            // range leaves ok false and falls through to the failure below.
            const qint64 value = text.trimmed().toLongLong(&ok);
            if (ok)
                return value;
        } else if (isReal) {
            const double value = text.trimmed().toDouble(&ok);
            if (ok)
                return value;
        } else if (isDate) {
            // A time with an offset is converted, so 10:00+02:00 is stored as 08:00 UTC.
            QDateTime date = QDateTime::fromString(text.trimmed(), Qt::ISODate);
            if (date.isValid())
                return date.toUTC();
        } else {
            // Base64 in a plist is often broken across lines. simplified() collapses each run of
            // white space into one space and replace() removes those spaces, so the decoder sees
            // one unbroken run.
            const auto decoded = QByteArray::fromBase64Encoding(
                text.toLatin1().simplified().replace(' ', QByteArray()),
                QByteArray::AbortOnBase64DecodingErrors);
            if (decoded)
                return *decoded;
        }
        // Reached when a scalar's text does not convert. Only the first 40 characters are quoted,
        // to keep the message short.
        fail(QStringLiteral("bad value: ") + text.left(40));
        return {};
    }

    QVariant readDict(int depth)
    {
        QVariantMap map;
        while (nextElement()) {
            // A dict alternates key and value elements; any other element in the key position ends
            // the parse.
            if (m_xml.name() != QLatin1String("key")) {
                fail(QStringLiteral("dict entry without key"));
                return {};
            }
            const QString key = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            if (m_xml.hasError())
                return {};
            // A key followed directly by the dict's end tag has no value and is an error.
            if (!nextElement()) {
                fail(QStringLiteral("key without value: ") + key);
                return {};
            }
            QVariant value = readValue(depth + 1);
            if (m_xml.hasError())
                return {};
            // For a duplicate key, insert replaces the earlier value, so the last one in the file
            // wins.
            map.insert(key, value);
        }
        // The loop stops when nextElement meets the dict's own end tag (consuming it) or when an
        // error is raised.
        return m_xml.hasError() ? QVariant() : QVariant(map);
    }

    QVariant readArray(int depth)
    {
        QVariantList list;
        while (nextElement()) {
            QVariant value = readValue(depth + 1);
            if (m_xml.hasError())
                return {};
            list.append(value);
        }
        return m_xml.hasError() ? QVariant() : QVariant(list);
    }

    QXmlStreamReader m_xml;
};

} // namespace

// Each call uses its own Reader, so calls share no parser state.
QVariant readPropertyList(const QByteArray &xml, QString *error)
{
    return Reader(xml).read(error);
}

QVariant readPropertyListFile(const QString &path, QString *error, qint64 maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return {};
    }
    // The size is checked before anything is read. read(maxBytes) also caps what is read when
    // size() reports less than the device delivers.
    if (file.size() > maxBytes) {
        if (error)
            *error = QStringLiteral("file too large");
        return {};
    }
    return readPropertyList(file.read(maxBytes), error);
}

} // namespace hollin
