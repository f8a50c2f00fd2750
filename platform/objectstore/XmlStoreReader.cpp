/*
 * Reads a whole store file into a StoreSnapshot. StoreParser walks the document with
 * XmlMarkupScanner and checks the root's format, identifier and next number. It gives each entity
 * table's text to a StoreTableParser, which appends objects to the shared snapshot, and afterwards
 * checks object numbers and relations across all tables. Problems are thrown as StoreReadFailure
 * anywhere in that walk and caught only in XmlStoreReader::parse, which returns the message and no
 * snapshot. readFile adds the path to each message.
 */
#include "XmlStoreReader.h"

#include "StoreReadFailure.h"
#include "StoreTableParser.h"
#include "XmlMarkupScanner.h"
#include "XmlStoreWriter.h"

#include <QFile>

#include <set>
#include <tuple>
#include <unordered_map>

namespace platform::objectstore {

namespace {

class StoreParser {
public:
    StoreParser(const QByteArray& bytes, const ObjectModel& model) : scanner_(bytes), model_(model) {}

    StoreSnapshot run() {
        scanner_.skipPrologue();
        scanner_.skipWhitespace();
        // Anything starting "<!" before the root, such as a DOCTYPE or a comment, is refused here.
        if (scanner_.startsWith("<!")) scanner_.fail(QStringLiteral("a store has no document type declaration or comments"));
        if (!scanner_.startsWith("<objectstore")) scanner_.fail(QStringLiteral("this is not an object store"));
        // A self-closing root `<objectstore .../>` is a store with no tables.
        if (!readRoot()) readTables();
        scanner_.skipWhitespace();
        if (!scanner_.atEnd()) scanner_.fail(QStringLiteral("content after the store"));
        // Numbers are indexed before relations are checked, because checkRelations looks up each
        // related number in that index.
        indexObjects();
        checkRelations();
        // The snapshot is moved out, so run works only once per parser.
        return std::move(snapshot_);
    }

private:
    // False when the root holds tables.
    bool readRoot() {
        const XmlMarkupScanner::StartTag root = scanner_.readStartTag();
        if (root.name != "objectstore") scanner_.fail(QStringLiteral("this is not an object store"));
        // The format attribute must be exactly the writer's formatVersion in decimal; a missing
        // attribute reads as "" and fails.
        if (root.attribute("format") != QString::number(XmlStoreWriter::formatVersion))
            scanner_.fail(QStringLiteral("unknown store format \"%1\"").arg(root.attribute("format")));
        snapshot_.storeIdentifier = root.attribute("storeIdentifier");
        if (snapshot_.storeIdentifier.isEmpty()) scanner_.fail(QStringLiteral("the store has no identifier"));
        bool ok = false;
        // A missing, malformed or zero nextNumber is refused; numbering starts at 1.
        snapshot_.nextNumber = root.attribute("nextNumber").toULongLong(&ok);
        if (!ok || snapshot_.nextNumber == 0) scanner_.fail(QStringLiteral("the store has no next object number"));
        return root.empty;
    }

    void readTables() {
        for (;;) {
            // Only whitespace may stand between tables.
            if (!scanner_.textUntilMarkup().trimmed().isEmpty()) scanner_.fail(QStringLiteral("text outside of a table"));
            if (scanner_.atEnd()) scanner_.fail(QStringLiteral("the store ends early"));
            if (scanner_.startsWith("</")) {
                scanner_.readEndTag("objectstore");
                return;
            }
            readTable();
        }
    }

    void readTable() {
        const XmlMarkupScanner::StartTag tag = scanner_.readStartTag();
        if (tag.name != "entity") scanner_.fail(QStringLiteral("unknown element \"%1\"").arg(QString::fromUtf8(tag.name)));
        const EntityDescription* entity = model_.entity(tag.attribute("name"));
        if (!entity) scanner_.fail(QStringLiteral("unknown entity \"%1\"").arg(tag.attribute("name")));
        // Building the parser checks the keys, so even an empty table must name valid keys.
        StoreTableParser table(*entity, tag.attribute("keys"));
        if (tag.empty) return;
        const QByteArrayView text = scanner_.textUntilMarkup();
        // StoreTableParser expects valid UTF-8, so the table text is checked here once.
        if (!text.isValidUtf8()) scanner_.fail(QStringLiteral("a table that is not UTF-8 text"));
        if (scanner_.atEnd()) scanner_.fail(QStringLiteral("the store ends early"));
        // The next markup must be the table's end tag; a child element inside a table fails.
        if (!scanner_.startsWith("</")) scanner_.fail(QStringLiteral("a table holds only text"));
        scanner_.readEndTag("entity");
        // Records are parsed after the end tag is read; the view still points into the unchanged
        // document bytes.
        table.parse(text, snapshot_.objects);
    }

    void indexObjects() {
        for (const StoredObject& object : snapshot_.objects) {
            // Object numbers must be unique across all tables, not only within one entity.
            if (!objectsByNumber_.emplace(object.number, object.entity).second)
                throw StoreReadFailure{QStringLiteral("object number %1 is used twice").arg(object.number)};
            // nextNumber is raised above every number found: nextNumber="5" with an object 9 gives
            // 10.
            snapshot_.nextNumber = std::max(snapshot_.nextNumber, object.number + 1);
        }
    }

    void checkRelations() const {
        // (object, entity, relationship) of each to-one inverse that a stored side has set.
        std::set<std::tuple<quint64, const EntityDescription*, std::size_t>> toOneInversesSet;
        for (const StoredObject& object : snapshot_.objects) {
            for (std::size_t i = 0; i < object.relations.size(); ++i) {
                const int relationship = static_cast<int>(i);
                // Each stored-side relationship must point at objects of its destination entity.
                // The inverse side decides whether a target may be claimed more than once.
                const EntityDescription& destination = object.entity->destination(relationship);
                const bool inverseIsToOne =
                    !destination.relationships()[static_cast<std::size_t>(object.entity->inverseIndex(relationship))].toMany;
                for (quint64 number : object.relations[i]) {
                    auto target = objectsByNumber_.find(number);
                    // The target must exist and belong to exactly the destination entity.
                    if (target == objectsByNumber_.end() || target->second != &destination)
                        throw StoreReadFailure{QStringLiteral("object %1 relates to object %2, which is no %3").arg(object.number).arg(number).arg(destination.name())};
                    // When the inverse is to-one, each object may appear once per (entity,
                    // relationship) pair. If A1 and A2 both list object 7, object 7 would have two
                    // inverses, so reading fails.
                    if (inverseIsToOne && !toOneInversesSet.emplace(number, object.entity, i).second)
                        throw StoreReadFailure{QStringLiteral("object %1 is related to more than once").arg(number)};
                }
            }
        }
    }

    XmlMarkupScanner scanner_;
    const ObjectModel& model_;
    StoreSnapshot snapshot_;
    std::unordered_map<quint64, const EntityDescription*> objectsByNumber_;
};

}  // namespace

std::optional<StoreSnapshot> XmlStoreReader::parse(const QByteArray& bytes, const ObjectModel& model, QString* error) {
    try {
        // The parser and its scanner refer to `bytes`, which lives through this whole call.
        return StoreParser(bytes, model).run();
    } catch (const StoreReadFailure& failure) {
        // `error` is optional; without it the failure gives only an empty result.
        if (error) *error = failure.message;
        return std::nullopt;
    }
}

std::optional<StoreSnapshot> XmlStoreReader::readFile(const QString& path, const ObjectModel& model, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // An open failure is reported with the path and the system's reason, before any parsing.
        if (error) *error = QStringLiteral("The store \"%1\" could not be opened: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    QString problem;
    // readAll's result lives until parse returns, which the scanner's reference needs.
    std::optional<StoreSnapshot> snapshot = parse(file.readAll(), model, &problem);
    // The parser's message, which often begins "line N:", is prefixed with the path.
    if (!snapshot && error) *error = QStringLiteral("The store \"%1\" could not be read: %2").arg(path, problem);
    return snapshot;
}

}  // namespace platform::objectstore
