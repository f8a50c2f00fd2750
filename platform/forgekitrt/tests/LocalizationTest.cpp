/*
 * Tests Localization loading a JSON table from the translations folder of a resources folder for a
 * list of languages, and falling back to the built-in text for missing keys, non-string values,
 * tables that are not JSON objects, and a missing folder.
 */
#include "Localization.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace forgekit {
namespace {

namespace fs = std::filesystem;

class LocalizationTest : public testing::Test {
protected:
    void writeTable(const std::string& name, const std::string& json) {
        fs::create_directories(resources() / "translations");
        std::ofstream(resources() / "translations" / name) << json;
    }

    fs::path resources() const { return scratch_.path() / "Resources"; }

    // Each call loads a new Localization, so cases share no table.
    QString textAfterLoading(const QStringList& languages, const char* key) {
        Localization localization;
        localization.load(FolderItem(resources()), languages);
        return localization.text(key, "built-in");
    }

    platform::testpeers::ScratchFolder scratch_;
};

TEST_F(LocalizationTest, TranslatesOnlyTheKeysOfTheTable) {
    writeTable("de.json", R"({"Greeting": "Grüß dich", "Number": 3})");
    EXPECT_EQ(textAfterLoading({"de"}, "Greeting"), QString::fromUtf8("Grüß dich"));
    EXPECT_EQ(textAfterLoading({"de"}, "Farewell"), "built-in");
    // A number value is not taken as a translation.
    EXPECT_EQ(textAfterLoading({"de"}, "Number"), "built-in");
}

TEST_F(LocalizationTest, TakesTheFirstTableInTheOrderOfTheLanguages) {
    writeTable("de_AT.json", R"({"Greeting": "Servus"})");
    writeTable("de.json", R"({"Greeting": "Hallo"})");
    writeTable("fr.json", R"({"Greeting": "Salut"})");
    struct Case {
        QStringList languages;
        const char* expected;
    };
    // An exact table comes before its base language, and each language is tried in order: "de-AT"
    // finds de_AT.json, "de-CH" falls back to de.json, and "it" has no table, so "fr-FR" is next
    // and falls back to fr.json ahead of "de". "en-US" finds nothing.
    const Case cases[] = {
        {{"de-AT", "fr"}, "Servus"}, {{"de-CH", "fr"}, "Hallo"}, {{"it", "fr-FR", "de"}, "Salut"},
        {{"it", "en-US"}, "built-in"}, {{}, "built-in"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textAfterLoading(c.languages, "Greeting"), c.expected) << c.languages.join(",").toStdString();
}

TEST_F(LocalizationTest, ATableThatIsNoObjectOrNoJsonChangesNothing) {
    writeTable("de.json", R"(["Greeting", "Hallo"])");
    writeTable("fr.json", "Greeting = Salut");
    EXPECT_EQ(textAfterLoading({"de"}, "Greeting"), "built-in");
    EXPECT_EQ(textAfterLoading({"fr"}, "Greeting"), "built-in");
}

TEST_F(LocalizationTest, AMissingResourcesFolderLeavesEveryDefault) {
    Localization localization;
    localization.load(FolderItem(scratch_.path() / "nowhere"), {"de"});
    EXPECT_EQ(localization.text("Greeting", "built-in"), "built-in");
}

}  // namespace
}  // namespace forgekit
