/*
 * Builds the two-entity model the store tests share, fills a context with a small library of lists
 * and items, and renders any context as text that tests can compare. describeContents reads back
 * through fetch, value and the relation accessors. It writes each value with its type and each
 * relation as sorted uniqueIds, so stores with the same contents yield the same text.
 */
#include "TestModel.h"

#include <QDateTime>
#include <QStringList>

#include <algorithm>

namespace platform::objectstore::testing {

std::shared_ptr<const ObjectModel> makeTestModel() {
    using T = AttributeType;
    // Each relationship names its destination entity and its inverse; the flag is set on the
    // to-many sides, which leaves list.parent as the only to-one relation.
    return std::make_shared<const ObjectModel>(std::vector<EntityDescription>{
        EntityDescription(QStringLiteral("item"),
                          {{QStringLiteral("uniqueId"), T::String},
                           {QStringLiteral("title"), T::String},
                           {QStringLiteral("size"), T::Integer64},
                           {QStringLiteral("seconds"), T::Integer32},
                           {QStringLiteral("hasImage"), T::Boolean},
                           {QStringLiteral("added"), T::Date}},
                          {{QStringLiteral("lists"), QStringLiteral("list"), QStringLiteral("items"), true}}),
        EntityDescription(QStringLiteral("list"),
                          {{QStringLiteral("uniqueId"), T::String},
                           {QStringLiteral("title"), T::String},
                           {QStringLiteral("isFolder"), T::Boolean},
                           {QStringLiteral("index"), T::Integer32}},
                          {{QStringLiteral("parent"), QStringLiteral("list"), QStringLiteral("children"), false},
                           {QStringLiteral("children"), QStringLiteral("list"), QStringLiteral("parent"), true},
                           {QStringLiteral("items"), QStringLiteral("item"), QStringLiteral("lists"), true}}),
    });
}

QString awkwardTitle() {
    QString title = QStringLiteral("Bell\a, tab\t, lines\r\n, escape\x1b[0m, nul");
    title += QChar(u'\0');
    title += QStringLiteral(", lone ");
    // 0xD83C is a high surrogate with no low one after it, so the string is not valid UTF-16.
    title += QChar(static_cast<char16_t>(0xD83C));
    title += QStringLiteral(", noncharacter ");
    title += QChar(static_cast<char16_t>(0xFFFF));
    title += QStringLiteral(", looks escaped \\u0041 \\\\ \\");
    return title;
}

namespace {

ObjectRef makeList(ObjectContext& context, const char* uniqueId, const char* title, bool isFolder, int index) {
    ObjectRef list = context.insertObject(u"list");
    list->setValue(u"uniqueId", QString::fromLatin1(uniqueId));
    list->setValue(u"title", QString::fromLatin1(title));
    list->setValue(u"isFolder", isFolder);
    list->setValue(u"index", index);
    return list;
}

// Only the two strings are set; size, seconds, hasImage and added stay unset until the caller sets
// them.
ObjectRef makeItem(ObjectContext& context, const char* uniqueId, const QString& title) {
    ObjectRef item = context.insertObject(u"item");
    item->setValue(u"uniqueId", QString::fromLatin1(uniqueId));
    item->setValue(u"title", title);
    return item;
}

QString spelt(const QString& text) {
    QString out = QStringLiteral("\"");
    for (QChar unit : text) {
        if (unit.unicode() >= 0x20 && unit.unicode() < 0x7F && unit != QLatin1Char('\\')) out += unit;
        else out += QStringLiteral("\\u%1").arg(unit.unicode(), 4, 16, QLatin1Char('0'));
    }
    return out + QLatin1Char('"');
}

QString spelt(const QVariant& value) {
    // Unset values print as the bare word unset, distinct from an empty string, which prints as
    // two quotes.
    if (!value.isValid()) return QStringLiteral("unset");
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return spelt(value.toString());
    case QMetaType::QDateTime:
        return value.toDateTime().toString(Qt::ISODateWithMs);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("YES") : QStringLiteral("NO");
    default:
        // Other types print with their type name, so an int and a 64-bit integer of the same value
        // differ.
        return QStringLiteral("%1:%2").arg(QString::fromLatin1(value.metaType().name()), value.toString());
    }
}

QString relatedIds(const ManagedObject& object, const RelationshipDescription& relationship) {
    QStringList ids;
    if (relationship.toMany) {
        for (const ObjectRef& other : object.relatedObjects(relationship.name)) ids.append(other->stringValue(u"uniqueId"));
    } else if (ObjectRef other = object.relatedObject(relationship.name)) {
        ids.append(other->stringValue(u"uniqueId"));
    }
    // Sorting makes the text independent of the order the context returns related objects in; a
    // to-one relation with no target gives [].
    ids.sort();
    return QLatin1Char('[') + ids.join(QLatin1Char(',')) + QLatin1Char(']');
}

}  // namespace

void fillSampleContents(ObjectContext& context) {
    ObjectRef folder = makeList(context, "00000001", "Trips", true, 0);
    ObjectRef road = makeList(context, "00000002", "Road", false, 1);
    ObjectRef sea = makeList(context, "00000003", "Sea", false, 2);
    road->setRelatedObject(u"parent", folder);

    ObjectRef big = makeItem(context, "00000001", QStringLiteral("Alpha"));
    // 3 GiB, too large for 32 bits.
    big->setValue(u"size", Q_INT64_C(3221225472));
    big->setValue(u"seconds", 5400);
    big->setValue(u"hasImage", true);
    big->setValue(u"added", QDateTime::fromString(QStringLiteral("2024-01-02T03:04:05.678Z"), Qt::ISODateWithMs));
    big->addRelatedObject(u"lists", road);
    big->addRelatedObject(u"lists", sea);

    ObjectRef awkward = makeItem(context, "00000002", awkwardTitle());
    awkward->setValue(u"size", 0);
    awkward->setValue(u"hasImage", false);
    awkward->addRelatedObject(u"lists", road);

    // The third item keeps every attribute but its strings unset and joins no list.
    makeItem(context, "00000003", QString::fromUtf8("\xc3\x9cn\xc3\xaf""c\xc3\xb8""d\xc3\xa9 \xf0\x9f\x8e\xac <&\"'>"));
}

QString describeContents(const ObjectContext& context) {
    QStringList lines;
    for (const EntityDescription& entity : context.model().entities()) {
        // Lines follow the model's entity order, then the order the fetch returns for the uniqueId
        // key in the request.
        for (const ObjectRef& object : context.fetch({entity.name(), std::nullopt, {{QStringLiteral("uniqueId")}}})) {
            QString line = entity.name();
            for (const AttributeDescription& attribute : entity.attributes())
                line += QLatin1Char(' ') + attribute.name + QLatin1Char('=') + spelt(object->value(attribute.name));
            for (const RelationshipDescription& relationship : entity.relationships())
                line += QLatin1Char(' ') + relationship.name + QLatin1Char('=') + relatedIds(*object, relationship);
            lines.append(line);
        }
    }
    // Every line, the last included, ends in a newline; an empty context gives a single newline.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

}  // namespace platform::objectstore::testing
