/*
 * Checks that the ObjectModel constructor refuses malformed entity descriptions with
 * std::invalid_argument, one parameterized case per rule, and that a valid model gives each
 * relationship pair exactly one stored side. The entity and relation helpers build descriptions
 * from C strings so that each case fits on one line. PrintTo makes gtest label a failing case by
 * its name rather than by its bytes.
 */
#include "ObjectModel.h"

#include <gtest/gtest.h>

namespace platform::objectstore {
namespace {

using T = AttributeType;

struct ModelCase {
    const char* name;
    std::vector<EntityDescription> entities;
};

void PrintTo(const ModelCase& c, std::ostream* out) { *out << c.name; }

class InvalidModelTest : public ::testing::TestWithParam<ModelCase> {};

TEST_P(InvalidModelTest, IsRefused) {
    EXPECT_THROW(ObjectModel model(GetParam().entities), std::invalid_argument);
}

EntityDescription entity(const char* name, std::vector<AttributeDescription> attributes,
                         std::vector<RelationshipDescription> relationships = {}) {
    return EntityDescription(QLatin1String(name), std::move(attributes), std::move(relationships));
}

RelationshipDescription relation(const char* name, const char* destination, const char* inverse, bool toMany) {
    return {QLatin1String(name), QLatin1String(destination), QLatin1String(inverse), toMany};
}

// In "key twice" the attribute k and the relationship k share one entity. In "missing inverse"
// entity b exists but has no s. In "inverse names another" both r and q name s as their inverse,
// while s points back only to r.
INSTANTIATE_TEST_SUITE_P(
    Cases, InvalidModelTest,
    ::testing::Values(
        ModelCase{"entity twice", {entity("a", {}), entity("a", {})}},
        ModelCase{"key twice", {entity("a", {{QStringLiteral("k"), T::String}}, {relation("k", "a", "k", false)})}},
        ModelCase{"reserved name", {entity("a", {{QStringLiteral("_id"), T::String}})}},
        ModelCase{"not an XML name", {entity("a b", {})}},
        ModelCase{"unknown destination", {entity("a", {}, {relation("r", "b", "s", true)})}},
        ModelCase{"missing inverse", {entity("a", {}, {relation("r", "b", "s", true)}), entity("b", {})}},
        ModelCase{"inverse names another", {entity("a", {}, {relation("r", "b", "s", true), relation("q", "b", "s", false)}),
                                            entity("b", {}, {relation("s", "a", "r", false)})}}));

TEST(ObjectModelTest, StoresEachRelationFromOneSide) {
    ObjectModel model({entity("list", {}, {relation("parent", "list", "children", false), relation("children", "list", "parent", true),
                                           relation("items", "item", "lists", true)}),
                       entity("item", {}, {relation("lists", "list", "items", true)})});
    const EntityDescription& list = *model.entity(u"list");
    const EntityDescription& item = *model.entity(u"item");
    // In a relation of an entity to itself, the to-one side (parent) is the stored side and its
    // to-many inverse (children) is not.
    EXPECT_TRUE(list.isStoredSide(list.relationshipIndex(u"parent")));
    EXPECT_FALSE(list.isStoredSide(list.relationshipIndex(u"children")));
    // For a many-to-many pair the test fixes only that exactly one side is stored, not which one.
    EXPECT_NE(list.isStoredSide(list.relationshipIndex(u"items")), item.isStoredSide(item.relationshipIndex(u"lists")));
    // The destination is compared by address, so it must resolve to the very EntityDescription the
    // model holds for "item", not to a copy.
    EXPECT_EQ(&list.destination(list.relationshipIndex(u"items")), &item);
}

}  // namespace
}  // namespace platform::objectstore
