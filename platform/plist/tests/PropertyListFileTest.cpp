/*
 * Tests PropertyListFile in a fresh temporary folder for each test. Atomic writes must replace an
 * existing file, leave it with mode 0600 and leave no extra file behind. Failed writes must say
 * why and keep the old contents. Reads must give exact error texts for a missing file, a directory
 * and malformed XML.
 */
#include "PropertyListFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sys/stat.h>

namespace platform::plist {
namespace {

namespace fs = std::filesystem;

class PropertyListFileTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "plistfile-XXXXXX").string();
        // mkdtemp fills in the XXXXXX in place, so pattern then names the folder it created.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Counts entries in the folder, so a test can tell that no temporary file from a write was
    // left behind.
    std::size_t entriesInFolder() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(folder_), fs::directory_iterator()));
    }

    void writeText(const fs::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }

    fs::path folder_;
};

TEST_F(PropertyListFileTest, WritesPrivatelyAndReadsBack) {
    fs::path path = folder_ / "settings.plist";
    Value first = Dictionary{{"a", 1}};
    Value second = Dictionary{{"b", Array{"x", 2.5}}};
    std::string error;
    ASSERT_TRUE(PropertyListFile::writeAtomically(first, path, error)) << error;
    ASSERT_TRUE(PropertyListFile::writeAtomically(second, path, error)) << error;

    auto read = PropertyListFile::read(path, error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(*read, second);
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    // Only the permission bits are compared.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(entriesInFolder(), 1u) << "no temporary file may stay behind";
}

TEST_F(PropertyListFileTest, FailedWriteSaysWhyAndLeavesTheOldFile) {
    fs::path path = folder_ / "settings.plist";
    std::string error;
    ASSERT_TRUE(PropertyListFile::writeAtomically(Value(1), path, error));

    fs::path inMissingFolder = folder_ / "missing" / "x.plist";
    EXPECT_FALSE(PropertyListFile::writeAtomically(Value(2), inMissingFolder, error));
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
    // A null root cannot be written; this failure, like the one above, must leave the file holding
    // 1.
    EXPECT_FALSE(PropertyListFile::writeAtomically(Value(), path, error));
    EXPECT_FALSE(error.empty());

    EXPECT_EQ(PropertyListFile::read(path, error), Value(1));
    EXPECT_EQ(entriesInFolder(), 1u);
}

struct ReadFailureCase {
    const char* name;
    const char* fileText;  // null: no file
    // When set, a folder is created at the path, so read meets something that is not a regular
    // file.
    bool directory;
    const char* expectedError;
};

// Lets gtest print each case by its name.
void PrintTo(const ReadFailureCase& c, std::ostream* out) { *out << c.name; }

class PropertyListFileReadTest : public PropertyListFileTest,
                                 public testing::WithParamInterface<ReadFailureCase> {};

TEST_P(PropertyListFileReadTest, ReportsWhyTheFileGivesNoValue) {
    fs::path path = folder_ / "settings.plist";
    if (GetParam().directory) fs::create_directory(path);
    if (GetParam().fileText) writeText(path, GetParam().fileText);
    std::string error;
    EXPECT_FALSE(PropertyListFile::read(path, error));
    EXPECT_EQ(error, GetParam().expectedError);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, PropertyListFileReadTest,
    testing::Values(
        ReadFailureCase{"Missing", nullptr, false, "cannot open: No such file or directory"},
        ReadFailureCase{"Directory", nullptr, true, "not a regular file"},
        ReadFailureCase{"Malformed", "<plist>\n<dict>\n<key>a</key>\n", false,
                        "line 4: unexpected end of document: <dict> opened on line 2 is not "
                        "closed"}),
    [](const testing::TestParamInfo<ReadFailureCase>& info) {
        // Each case's name becomes the suffix of its test name.
        return std::string(info.param.name);
    });

}  // namespace
}  // namespace platform::plist
