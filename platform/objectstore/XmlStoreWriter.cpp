/*
 * Turns a StoreSnapshot into the XML store document and writes it to disk. serialize groups the
 * snapshot's objects into one table per entity. A DocumentBuilder then appends, into a single
 * reserved UTF-8 QByteArray, the root element with its format, store identifier and next number,
 * one entity element per table, and one tab-separated line per object. All text passes through
 * appendText, which writes XML references for the four markup characters and, for string fields,
 * the store's field escapes; the runs in between go to a stateless UTF-8 encoder. writeFile
 * serializes first and then replaces the file through QSaveFile, putting the failure reason into
 * `error`.
 */
#include "XmlStoreWriter.h"

#include "StoreFieldEscaping.h"

#include <QDateTime>
#include <QSaveFile>
#include <QStringEncoder>
#include <QStringList>

#include <charconv>
#include <cerrno>
#include <cstring>
#include <map>

namespace platform::objectstore {

namespace {

// Builds the keys attribute: "_id", then each attribute name, then each relationship kept on its
// stored side, joined by spaces. The loops follow the same order in which appendRecord writes the
// fields, so the two must change together. For example, attributes title and size plus one stored
// relationship lists give "_id title size lists".
QString columnKeys(const EntityDescription& entity) {
    QStringList keys{QStringLiteral("_id")};
    for (const AttributeDescription& attribute : entity.attributes()) keys.append(attribute.name);
    for (std::size_t i = 0; i < entity.relationships().size(); ++i)
        if (entity.isStoredSide(static_cast<int>(i))) keys.append(entity.relationships()[i].name);
    return keys.join(QLatin1Char(' '));
}

// The document is built as UTF-8 bytes in one buffer: no intermediate UTF-16 copy of a
// file that is mostly plain characters, and no allocation per field.
class DocumentBuilder {
public:
    // The size is only an estimate; the QByteArray grows beyond it when needed.
    explicit DocumentBuilder(qsizetype expectedSize) { document_.reserve(expectedSize); }

    // Writes ` name="value"` with XML references only and no field escapes, since an attribute
    // value is not a table field.
    void appendAttribute(const char* name, QStringView value) {
        document_ += ' ';
        document_ += name;
        document_ += "=\"";
        appendText(value);
        document_ += '"';
    }

    void appendMarkup(const char* markup) { document_ += markup; }

    // Objects are written in the order of the vector, which is the order in which serialize met
    // them in the snapshot.
    void appendTable(const EntityDescription& entity, const std::vector<const StoredObject*>& objects) {
        document_ += " <entity";
        appendAttribute("name", entity.name());
        appendAttribute("keys", columnKeys(entity));
        document_ += ">\n";
        for (const StoredObject* object : objects) appendRecord(*object);
        document_ += "</entity>\n";
    }

    QByteArray take() { return std::move(document_); }

private:
    // Fields follow columnKeys' order: number, each attribute, then each relationship on its
    // stored side. A relationship not kept on its stored side gets no column at all. The code
    // reads object.attributes by the model's attribute index, so it relies on the object holding a
    // value for every attribute.
    void appendRecord(const StoredObject& object) {
        appendNumber(object.number);
        const auto& attributes = object.entity->attributes();
        for (std::size_t i = 0; i < attributes.size(); ++i) {
            document_ += '\t';
            appendField(object.attributes[i], attributes[i].type);
        }
        const std::size_t relationships = object.entity->relationships().size();
        for (std::size_t i = 0; i < relationships; ++i) {
            if (!object.entity->isStoredSide(static_cast<int>(i))) continue;
            document_ += '\t';
            // The tab is already written, so a relation list shorter than the model still yields
            // an empty field, and the column count matches the keys. A relation holding objects 3
            // and 7 is written as "3 7".
            if (i >= object.relations.size()) continue;
            for (std::size_t n = 0; n < object.relations[i].size(); ++n) {
                if (n > 0) document_ += ' ';
                appendNumber(object.relations[i][n]);
            }
        }
        document_ += '\n';
    }

    // An invalid QVariant is written as "\-" whatever the attribute type. Both integer widths go
    // through toLongLong, a date becomes milliseconds since the epoch, and a boolean becomes the
    // single character 1 or 0.
    void appendField(const QVariant& value, AttributeType type) {
        if (!value.isValid()) {
            document_ += "\\-";
            return;
        }
        switch (type) {
        case AttributeType::String:
            // Read in place rather than copied out of the variant, one string per record.
            if (value.metaType().id() == QMetaType::QString) appendText(*static_cast<const QString*>(value.constData()), FieldEscapes::Apply);
            else appendText(value.toString(), FieldEscapes::Apply);
            break;
        case AttributeType::Integer32:
        case AttributeType::Integer64:
            appendNumber(value.toLongLong());
            break;
        case AttributeType::Boolean:
            document_ += value.toBool() ? '1' : '0';
            break;
        case AttributeType::Date:
            appendNumber(value.toDateTime().toMSecsSinceEpoch());
            break;
        }
    }

    // std::to_chars writes into a 24-character buffer. A 64-bit signed value needs at most 20
    // characters, as in -9223372036854775808, so the conversion always fits.
    template <typename Integer>
    void appendNumber(Integer number) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
        document_.append(digits, static_cast<qsizetype>(end - digits));
    }

    enum class FieldEscapes { Skip, Apply };

    // XML's references for '&', '<', '>' and '"'; with field escapes also the store's own
    // (StoreFieldEscaping), whose output needs no reference. Runs of characters that need
    // neither go to the encoder in one piece.
    void appendText(QStringView text, FieldEscapes fieldEscapes = FieldEscapes::Skip) {
        // `plain` marks where the current run of unchanged characters began. Each escape first
        // flushes that run and then moves `plain` past itself. For example, "a&b" becomes "a",
        // then "&amp;", then the tail "b" at the end.
        qsizetype plain = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t unit = text[i].unicode();
            const char* reference = xmlReference(unit);
            const bool escaped = fieldEscapes == FieldEscapes::Apply && !reference && needsFieldEscape(text, i);
            if (!reference && !escaped) {
                if (QChar::isHighSurrogate(unit)) ++i;  // needsFieldEscape found its pair
                continue;
            }
            appendEncoded(text.mid(plain, i - plain));
            if (reference) document_ += reference;
            else appendFieldEscape(text.mid(i, 1));
            plain = i + 1;
        }
        appendEncoded(text.mid(plain));
    }

    // All four characters that need a reference are at or below '>', so any larger unit returns at
    // once. The apostrophe is left as it is, because every attribute value is written inside
    // double quotes.
    static const char* xmlReference(char16_t unit) {
        if (unit > u'>') return nullptr;
        return unit == u'&' ? "&amp;" : unit == u'<' ? "&lt;" : unit == u'>' ? "&gt;" : unit == u'"' ? "&quot;" : nullptr;
    }

    // Whether the unit at `i` is one the store escapes; a high surrogate followed by its low
    // half is a character and is not.
    static bool needsFieldEscape(QStringView text, qsizetype i) {
        // The common case returns first: any unit from 0x20 up to the surrogate range, other than
        // backslash, is plain. Otherwise control characters are escaped, including the tab and
        // newline that appendRecord uses to separate fields and records. So are backslash, a low
        // surrogate standing alone, 0xFFFE and 0xFFFF. Units from 0xE000 to 0xFFFD pass through
        // unchanged.
        const char16_t unit = text[i].unicode();
        if (unit >= 0x20 && unit < 0xD800 && unit != u'\\') return false;
        if (QChar::isHighSurrogate(unit)) return !(i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode()));
        return unit == u'\\' || unit < 0x20 || QChar::isLowSurrogate(unit) || unit == 0xFFFE || unit == 0xFFFF;
    }

    // The scratch string is reused, so an escape costs no new allocation. Its text is copied into
    // the document with toLatin1, one byte per character.
    void appendFieldEscape(QStringView unit) {
        escapeScratch_.clear();
        appendEscapedField(escapeScratch_, unit);
        document_ += escapeScratch_.toLatin1();
    }

    // The buffer grows by the encoder's worst case for this many units, is encoded in place, and
    // is then cut back to the bytes actually written.
    void appendEncoded(QStringView text) {
        if (text.isEmpty()) return;
        const qsizetype used = document_.size();
        document_.resize(used + encoder_.requiredSpace(text.size()));
        char* end = encoder_.appendToBuffer(document_.data() + used, text);
        document_.resize(end - document_.constData());
    }

    QByteArray document_;
    // Being stateless, the encoder carries nothing from one appendEncoded call to the next, so
    // every run is encoded on its own.
    QStringEncoder encoder_{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
    QString escapeScratch_;
};

}  // namespace

// Written by hand rather than with QXmlStreamWriter: the tables are most of the file, and
// building them in one pass is several times faster.
QByteArray XmlStoreWriter::serialize(const StoreSnapshot& snapshot) {
    // The map is keyed by entity pointer, so tables come out in pointer order rather than by
    // entity name. Within a table, objects keep their snapshot order.
    std::map<const EntityDescription*, std::vector<const StoredObject*>> tables;
    for (const StoredObject& object : snapshot.objects) tables[object.entity].push_back(&object);
    // This reserves about 160 bytes per object plus 1024 for the header. For example, 1000 objects
    // reserve 161024 bytes.
    DocumentBuilder document(static_cast<qsizetype>(snapshot.objects.size()) * 160 + 1024);
    // The root tag is left open so the attributes that follow land inside it.
    document.appendMarkup("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<objectstore");
    document.appendAttribute("format", QString::number(formatVersion));
    document.appendAttribute("storeIdentifier", snapshot.storeIdentifier);
    document.appendAttribute("nextNumber", QString::number(snapshot.nextNumber));
    document.appendMarkup(">\n");
    for (const auto& [entity, objects] : tables) document.appendTable(*entity, objects);
    document.appendMarkup("</objectstore>\n");
    return document.take();
}

// The whole document is built before the file is opened. The && chain stops at the first failure:
// open, a full write (a short write counts as failure), flush, then commit.
bool XmlStoreWriter::writeFile(const QString& path, const StoreSnapshot& snapshot, QString* error) {
    const QByteArray bytes = serialize(snapshot);
    QSaveFile file(path);
    // errno is cleared first, so a value left over from earlier calls is not reported as this
    // write's cause.
    errno = 0;
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush() && file.commit()) return true;
    // Qt reports some failed writes as "Unknown error"; the system's reason goes with it.
    QString reason = file.errorString();
    // A system reason is added only when a call set errno, and only if Qt's message does not
    // already contain it.
    const QString systemReason = errno != 0 ? QString::fromLocal8Bit(std::strerror(errno)) : QString();
    if (!systemReason.isEmpty() && !reason.contains(systemReason)) reason += QStringLiteral(" (%1)").arg(systemReason);
    if (error) *error = QStringLiteral("The store \"%1\" could not be written: %2").arg(path, reason);
    // The temporary file is discarded, so the target file keeps its previous contents.
    file.cancelWriting();
    return false;
}

}  // namespace platform::objectstore
