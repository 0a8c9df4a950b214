#include "platform/qt/FlashInvokeXml.h"

#include <QJsonObject>
#include <QLocale>
#include <QXmlStreamReader>

namespace platform {

namespace {

// The player escapes all five XML specials in texts and attribute values.
QString Escaped(const QString& text) {
    QString out;
    out.reserve(text.size());
    // Works per UTF-16 unit and changes only the five ASCII specials, so "a<b" becomes "a&lt;b"
    // and surrogate pairs pass through untouched.
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&apos;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString Property(const QString& id, const QJsonValue& value) {
    return QLatin1String("<property id=\"") + Escaped(id) + QLatin1String("\">") + FlashValueXml(value) +
           QLatin1String("</property>");
}

QJsonValue ReadValue(QXmlStreamReader& xml);

// Reads the <property> children of the current <array> or <object>, up to its end tag.
template <typename Store> bool ReadProperties(QXmlStreamReader& xml, Store store) {
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("property"))
            return false;
        const QString id = xml.attributes().value(QLatin1String("id")).toString();
        // Moves onto the value element inside the property; an empty property stops the property
        // list here.
        if (!xml.readNextStartElement())
            return false;
        store(id, ReadValue(xml));
        if (xml.hasError())
            return false;
        // ReadValue ends on the value's end tag, so this moves past any further children to the
        // property's end tag.
        xml.skipCurrentElement(); // </property>
    }
    return !xml.hasError();
}

// Reads the value element the reader stands on, through its end tag.
QJsonValue ReadValue(QXmlStreamReader& xml) {
    const auto name = xml.name();
    if (name == QLatin1String("string"))
        return xml.readElementText();
    if (name == QLatin1String("number"))
        return xml.readElementText().trimmed().toDouble();
    if (name == QLatin1String("true") || name == QLatin1String("false")) {
        const bool value = name == QLatin1String("true");
        xml.skipCurrentElement();
        return value;
    }
    if (name == QLatin1String("array")) {
        QJsonArray array;
        ReadProperties(xml, [&](const QString& id, const QJsonValue& value) {
            // An id that is not a number reads as 0. Gaps fill with null, so ids 0 and 3 give [v0,
            // null, null, v3]. Negative ids and ids from 65536 up are dropped, which caps the
            // array at 65536 entries.
            const int index = id.toInt();
            while (array.size() <= index && index < 65536)
                array.append(QJsonValue::Null);
            if (index >= 0 && index < array.size())
                array[index] = value;
        });
        return array;
    }
    if (name == QLatin1String("object")) {
        QJsonObject object;
        ReadProperties(xml, [&](const QString& id, const QJsonValue& value) { object.insert(id, value); });
        return object;
    }
    xml.skipCurrentElement(); // null, undefined, and anything unknown
    return QJsonValue::Null;
}

} // namespace

QString FlashValueXml(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String:
        return QLatin1String("<string>") + Escaped(value.toString()) + QLatin1String("</string>");
    case QJsonValue::Double:
        return QLatin1String("<number>") +
               QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest) +
               QLatin1String("</number>");
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("<true/>") : QStringLiteral("<false/>");
    case QJsonValue::Array: {
        QString out = QStringLiteral("<array>");
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i)
            out += Property(QString::number(i), array[i]);
        return out + QLatin1String("</array>");
    }
    case QJsonValue::Object: {
        QString out = QStringLiteral("<object>");
        const QJsonObject object = value.toObject();
        // Keys come out in QJsonObject's order, which is sorted by key, not the order they were
        // inserted.
        for (auto it = object.begin(); it != object.end(); ++it)
            out += Property(it.key(), it.value());
        return out + QLatin1String("</object>");
    }
    default:
        return QStringLiteral("<null/>");
    }
}

QString BuildInvokeXml(const QString& name, const QJsonArray& arguments) {
    QString out =
        QLatin1String("<invoke name=\"") + Escaped(name) + QLatin1String("\" returntype=\"xml\"><arguments>");
    for (const QJsonValue& argument : arguments)
        out += FlashValueXml(argument);
    return out + QLatin1String("</arguments></invoke>");
}

bool ParseInvokeXml(const QString& text, QString* name, QJsonArray* arguments) {
    QXmlStreamReader xml(text);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("invoke"))
        return false;
    const auto attributes = xml.attributes();
    if (!attributes.hasAttribute(QLatin1String("name")))
        return false;
    *name = attributes.value(QLatin1String("name")).toString();
    *arguments = QJsonArray();
    // Children other than <arguments> are skipped, and values inside it are appended in order. On
    // a later failure, the outputs keep what was read so far.
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("arguments")) {
            xml.skipCurrentElement();
            continue;
        }
        while (xml.readNextStartElement()) {
            arguments->append(ReadValue(xml));
            if (xml.hasError())
                return false;
        }
    }
    return !xml.hasError();
}

} // namespace platform
