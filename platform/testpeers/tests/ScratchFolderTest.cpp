/*
 * Tests that each ScratchFolder is a new, empty directory directly under /tmp. Destroying one must
 * remove it with all its contents.
 */
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace platform::testpeers {
namespace {

TEST(ScratchFolderTest, IsAFreshFolderUnderTmp) {
    ScratchFolder first;
    ScratchFolder second;

    EXPECT_TRUE(std::filesystem::is_directory(first.path()));
    EXPECT_EQ(first.path().parent_path(), "/tmp");
    EXPECT_NE(first.path(), second.path());
    EXPECT_TRUE(std::filesystem::is_empty(first.path()));
}

TEST(ScratchFolderTest, RemovesEverythingInsideWhenDestroyed) {
    std::filesystem::path kept;
    {
        ScratchFolder scratch;
        kept = scratch.path();
        std::filesystem::create_directories(kept / "a" / "b");
        std::ofstream(kept / "a" / "b" / "file.log") << "text";
        // The link to /etc checks that removal deletes the link itself without following it. The
        // /etc/passwd check below confirms this.
        std::filesystem::create_symlink("/etc", kept / "link");
    }
    EXPECT_FALSE(std::filesystem::exists(kept));
    EXPECT_TRUE(std::filesystem::exists("/etc/passwd"));
}

}  // namespace
}  // namespace platform::testpeers
