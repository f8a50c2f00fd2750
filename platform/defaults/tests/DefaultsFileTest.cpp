#include "Defaults.h"
#include "LogCapture.h"
#include "PropertyListFile.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {
namespace {

namespace fs = std::filesystem;
using plist::Array;
using plist::Dictionary;
using plist::Value;

std::string contentsOf(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void writeText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

class DefaultsFileTest : public testing::Test {
protected:
    void SetUp() override { fs::create_directory(folder()); }
    fs::path folder() const { return temporary_.path() / "preferences"; }

    TemporaryFolder temporary_;
};

TEST_F(DefaultsFileTest, AnotherProcessesWritesAreReadAndReloaded) {
    Defaults parent("Shared", folder());
    ASSERT_TRUE(parent.setValue("fromParent", 1));
    std::vector<Value> heard;
    parent.addObserver("fromChild", [&](const std::string&, const Value& value) {
        heard.push_back(value);
    });

    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Defaults own("Shared", folder());
        bool written = own.value("fromParent") == Value(1) &&
                       own.setValue("fromChild", Array{"hello", 2.5}) &&
                       own.setValue("fromParent", 7);
        ::_exit(written ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    Dictionary expected{{"fromParent", 7}, {"fromChild", Array{"hello", 2.5}}};
    EXPECT_EQ(Defaults("Shared", folder()).userValues(), expected);
    EXPECT_TRUE(parent.reload());
    EXPECT_EQ(parent.userValues(), expected);
    EXPECT_EQ(heard, std::vector<Value>{Value(Array{"hello", 2.5})});
}

TEST_F(DefaultsFileTest, DomainFileMatchesIgnoringCase) {
    std::string error;
    fs::path existing = folder() / "TeleSKIFF.PList";
    ASSERT_TRUE(plist::PropertyListFile::writeAtomically(Dictionary{{"k", "stored"}}, existing,
                                                         error));

    Defaults defaults("teleskiff", folder());
    EXPECT_EQ(defaults.path(), existing);
    EXPECT_EQ(defaults.value("k"), Value("stored"));
    ASSERT_TRUE(defaults.setValue("k", "changed"));
    EXPECT_EQ(plist::PropertyListFile::read(existing, error), Value(Dictionary{{"k", "changed"}}));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), 1);
}

struct MalformedCase {
    const char* name;
    std::string text;
    std::string error;
};

void PrintTo(const MalformedCase& c, std::ostream* out) { *out << c.name; }

class DefaultsMalformedFileTest : public DefaultsFileTest,
                                  public testing::WithParamInterface<MalformedCase> {};

TEST_P(DefaultsMalformedFileTest, IsReportedAndKeptAsideOnFirstWrite) {
    fs::path path = folder() / "Test.plist";
    writeText(path, GetParam().text);
    LogCapture log;

    Defaults defaults("Test", folder());
    EXPECT_EQ(defaults.loadError(), GetParam().error);
    EXPECT_TRUE(log.contains("Could not read preferences file " + path.string() + ": " +
                             GetParam().error));
    EXPECT_TRUE(defaults.userValues().empty());
    defaults.registerDefaults({{"k", 1}});
    EXPECT_EQ(contentsOf(path), GetParam().text) << "reading must leave the file alone";

    ASSERT_TRUE(defaults.setValue("k", 2));
    fs::path aside = path.string() + ".malformed";
    EXPECT_TRUE(log.contains("Moved malformed preferences file " + path.string() +
                             " aside to " + aside.string()));
    EXPECT_EQ(contentsOf(aside), GetParam().text);
    EXPECT_EQ(Defaults("Test", folder()).userValues(), (Dictionary{{"k", 2}}));

    // A second bad file, found on reload, must not replace the first one kept aside.
    writeText(path, "second bad file");
    EXPECT_FALSE(defaults.reload());
    EXPECT_FALSE(defaults.loadError().empty());
    ASSERT_TRUE(defaults.setValue("k", 3));
    EXPECT_EQ(contentsOf(aside), GetParam().text);
    EXPECT_EQ(contentsOf(aside.string() + ".1"), "second bad file");
}

INSTANTIATE_TEST_SUITE_P(
    Files, DefaultsMalformedFileTest,
    testing::Values(
        MalformedCase{"Truncated", "<plist version=\"1.0\">\n<dict>\n<key>k</key>",
                      "line 3: unexpected end of document: <dict> opened on line 2 is not closed"},
        MalformedCase{"ArrayRoot", "<plist version=\"1.0\"><array/></plist>",
                      "the root value is of type array, not a dictionary"}),
    [](const testing::TestParamInfo<MalformedCase>& info) { return std::string(info.param.name); });

TEST_F(DefaultsFileTest, FailedWriteIsLoggedAndTheValueKeptInMemory) {
    fs::path blocker = folder() / "not a folder";
    writeText(blocker, "");
    Defaults defaults("Test", blocker / "preferences");
    LogCapture log;

    EXPECT_FALSE(defaults.setValue("k", 1));
    EXPECT_EQ(defaults.value("k"), Value(1));
    EXPECT_FALSE(defaults.synchronize());
    EXPECT_EQ(log.lines().size(), 2u);
    EXPECT_TRUE(log.containsText("Could not "));
}

}  // namespace
}  // namespace platform
