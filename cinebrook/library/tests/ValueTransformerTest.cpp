/*
 * Tests the two value transformers: a table of inputs run through BoolSingleSelectionTransformer,
 * a check that TextColorTransformer never gives a value, and lookup in the name registry. Each
 * table row becomes one named test through TransformCase and PrintTo.
 */
#include "BoolSingleSelectionTransformer.h"
#include "TextColorTransformer.h"
#include "ValueTransformer.h"

#include <gtest/gtest.h>

#include <ostream>

namespace cinebrook::testing {
namespace {

struct TransformCase {
    const char* name;
    QVariant input;
    QVariant expected;  // invalid: no value
};

// gtest finds this overload and prints a case by its name alone instead of the bytes of its
// QVariants.
void PrintTo(const TransformCase& c, std::ostream* out) { *out << c.name; }

class SingleSelectionTest : public ::testing::TestWithParam<TransformCase> {};

TEST_P(SingleSelectionTest, TellsWhetherExactlyOneIsSelected) {
    const QVariant result = BoolSingleSelectionTransformer().transformedValue(GetParam().input);
    // Type and truth are read only when a value is expected, so an invalid result is never taken
    // for false.
    EXPECT_EQ(result.isValid(), GetParam().expected.isValid());
    if (GetParam().expected.isValid()) {
        EXPECT_EQ(result.metaType(), QMetaType::fromType<bool>());
        EXPECT_EQ(result.toBool(), GetParam().expected.toBool());
    }
}

// Both list kinds are judged by length, and exactly one element gives true; a bare number or text
// gives false rather than no value.
INSTANTIATE_TEST_SUITE_P(
    Cases, SingleSelectionTest,
    ::testing::Values(TransformCase{"no_input", QVariant(), QVariant()},
                      TransformCase{"none_selected", QVariantList{}, false},
                      TransformCase{"one_selected", QVariantList{7}, true},
                      TransformCase{"two_selected", QVariantList{7, 8}, false},
                      TransformCase{"one_text_in_a_string_list", QStringList{QStringLiteral("a")}, true},
                      TransformCase{"two_texts_in_a_string_list", QStringList{QStringLiteral("a"), QStringLiteral("b")}, false},
                      TransformCase{"a_number_is_no_selection", 1, false},
                      TransformCase{"a_text_is_no_selection", QStringLiteral("a"), false}));

TEST(TextColorTransformerTest, GivesNoValueForAnyInput) {
    const TextColorTransformer transformer;
    for (const QVariant& input : {QVariant(), QVariant(QStringLiteral("red")), QVariant(1), QVariant(QVariantList{1})})
        EXPECT_FALSE(transformer.transformedValue(input).isValid()) << input.typeName();
}

TEST(ValueTransformerTest, RegisteredUnderTheirNamesOneWayGivingText) {
    const ValueTransformer* textColor = ValueTransformer::named(QStringLiteral("TextColorTransformer"));
    const ValueTransformer* singleSelection = ValueTransformer::named(QStringLiteral("BoolSingleSelectionTransformer"));
    // ASSERT ends the test on a failed cast, before the pointers are used below.
    ASSERT_NE(dynamic_cast<const TextColorTransformer*>(textColor), nullptr);
    ASSERT_NE(dynamic_cast<const BoolSingleSelectionTransformer*>(singleSelection), nullptr);
    // A second lookup must give the same pointer and a lower-case name must give none, so names
    // are looked up exactly as registered.
    EXPECT_EQ(ValueTransformer::named(QStringLiteral("TextColorTransformer")), textColor);
    EXPECT_EQ(ValueTransformer::named(QStringLiteral("textcolortransformer")), nullptr);
    for (const ValueTransformer* transformer : {textColor, singleSelection}) {
        EXPECT_FALSE(transformer->allowsReverseTransformation());
        EXPECT_EQ(transformer->transformedValueClass(), QMetaType::fromType<QString>());
    }
}

}  // namespace
}  // namespace cinebrook::testing
