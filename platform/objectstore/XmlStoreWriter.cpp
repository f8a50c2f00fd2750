#include "XmlStoreWriter.h"

#include "AttributeValue.h"
#include "StoreFieldEscaping.h"

#include <QSaveFile>
#include <QStringList>

#include <charconv>
#include <cerrno>
#include <cstring>
#include <map>

namespace platform::objectstore {

namespace {

QString columnKeys(const EntityDescription& entity) {
    QStringList keys{QStringLiteral("_id")};
    for (const AttributeDescription& attribute : entity.attributes()) keys.append(attribute.name);
    for (std::size_t i = 0; i < entity.relationships().size(); ++i)
        if (entity.isStoredSide(static_cast<int>(i))) keys.append(entity.relationships()[i].name);
    return keys.join(QLatin1Char(' '));
}

// Text and attribute values of the document: '&', '<', '>' and '"' as references.
void appendXmlEscaped(QString& out, QStringView text) {
    qsizetype clean = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit > u'>') continue;
        const char* reference = unit == u'&' ? "&amp;" : unit == u'<' ? "&lt;" : unit == u'>' ? "&gt;" : unit == u'"' ? "&quot;" : nullptr;
        if (!reference) continue;
        out += text.mid(clean, i - clean);
        out += QLatin1String(reference);
        clean = i + 1;
    }
    out += text.mid(clean);
}

template <typename Integer>
void appendNumber(QString& out, Integer number) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    out += QLatin1String(digits, static_cast<qsizetype>(end - digits));
}

// Builds the tables straight into the document, escaping each string field once.
class DocumentBuilder {
public:
    explicit DocumentBuilder(qsizetype expectedSize) { document_.reserve(expectedSize); }

    void appendAttribute(const char* name, QStringView value) {
        document_ += QLatin1Char(' ') + QLatin1String(name) + QLatin1String("=\"");
        appendXmlEscaped(document_, value);
        document_ += QLatin1Char('"');
    }

    void appendMarkup(QLatin1String markup) { document_ += markup; }

    void appendTable(const EntityDescription& entity, const std::vector<const StoredObject*>& objects) {
        document_ += QLatin1String(" <entity");
        appendAttribute("name", entity.name());
        appendAttribute("keys", columnKeys(entity));
        document_ += QLatin1String(">\n");
        for (const StoredObject* object : objects) appendRecord(*object);
        document_ += QLatin1String("</entity>\n");
    }

    QByteArray utf8() const { return document_.toUtf8(); }

private:
    void appendRecord(const StoredObject& object) {
        appendNumber(document_, object.number);
        const auto& attributes = object.entity->attributes();
        for (std::size_t i = 0; i < attributes.size(); ++i) {
            document_ += QLatin1Char('\t');
            appendField(object.attributes[i], attributes[i].type);
        }
        for (std::size_t i = 0; i < object.relations.size(); ++i) {
            if (!object.entity->isStoredSide(static_cast<int>(i))) continue;
            document_ += QLatin1Char('\t');
            for (std::size_t n = 0; n < object.relations[i].size(); ++n) {
                if (n > 0) document_ += QLatin1Char(' ');
                appendNumber(document_, object.relations[i][n]);
            }
        }
        document_ += QLatin1Char('\n');
    }

    void appendField(const QVariant& value, AttributeType type) {
        if (!value.isValid()) {
            document_ += QLatin1String("\\-");
        } else if (type == AttributeType::String) {
            scratch_.clear();
            appendEscapedField(scratch_, value.toString());
            appendXmlEscaped(document_, scratch_);
        } else if (type == AttributeType::Integer32 || type == AttributeType::Integer64) {
            appendNumber(document_, value.toLongLong());
        } else {
            document_ += attributeText(value, type);
        }
    }

    QString document_;
    QString scratch_;
};

}  // namespace

// Written by hand rather than with QXmlStreamWriter: the tables are most of the file, and
// building them in one pass is several times faster.
QByteArray XmlStoreWriter::serialize(const StoreSnapshot& snapshot) {
    std::map<const EntityDescription*, std::vector<const StoredObject*>> tables;
    for (const StoredObject& object : snapshot.objects) tables[object.entity].push_back(&object);
    DocumentBuilder document(static_cast<qsizetype>(snapshot.objects.size()) * 160 + 1024);
    document.appendMarkup(QLatin1String("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<objectstore"));
    document.appendAttribute("format", QString::number(formatVersion));
    document.appendAttribute("storeIdentifier", snapshot.storeIdentifier);
    document.appendAttribute("nextNumber", QString::number(snapshot.nextNumber));
    document.appendMarkup(QLatin1String(">\n"));
    for (const auto& [entity, objects] : tables) document.appendTable(*entity, objects);
    document.appendMarkup(QLatin1String("</objectstore>\n"));
    return document.utf8();
}

bool XmlStoreWriter::writeFile(const QString& path, const StoreSnapshot& snapshot, QString* error) {
    const QByteArray bytes = serialize(snapshot);
    QSaveFile file(path);
    errno = 0;
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush() && file.commit()) return true;
    // Qt reports some failed writes as "Unknown error"; the system's reason goes with it.
    QString reason = file.errorString();
    const QString systemReason = errno != 0 ? QString::fromLocal8Bit(std::strerror(errno)) : QString();
    if (!systemReason.isEmpty() && !reason.contains(systemReason)) reason += QStringLiteral(" (%1)").arg(systemReason);
    if (error) *error = QStringLiteral("The store \"%1\" could not be written: %2").arg(path, reason);
    file.cancelWriting();
    return false;
}

}  // namespace platform::objectstore
