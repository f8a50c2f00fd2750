/*
 * Checks the file-attribute helpers on a scratch folder of real entries: regular files, nested
 * folders, symbolic links (relative, absolute, chained, dangling, looping, self-pointing) and a
 * FIFO. SetUp rebuilds the same tree under scratch_.path() before each test, and at() turns a name
 * into the absolute QString that the helpers take. The tests cover the numeric result codes for
 * existence, kind matching and folder creation, link resolution up to a hop limit, the attribute
 * dictionary for files, folders and absent paths, and suffix deletion.
 */
#include "FileAttributeExtension.h"
#include "ScratchFolder.h"

#include <QDateTime>
#include <QMimeDatabase>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace cinebrook::testing {
namespace {

namespace files = fileAttributeExtension_;
namespace fs = std::filesystem;

// A scratch folder holding: movie.mov (1000 bytes), folder/ (with a.bin of 300 bytes and
// inner/b.bin of 200 bytes), links to each, a chain of links, a dangling link and a loop.
class FileFixture : public ::testing::Test {
protected:
    void SetUp() override {
        writeBytes("movie.mov", 1000);
        fs::create_directories(root() / "folder/inner");
        writeBytes("folder/a.bin", 300);
        writeBytes("folder/inner/b.bin", 200);
        // Relative link targets are resolved from the link's own folder, so "movie.mov" means the
        // file in the root.
        fs::create_symlink("movie.mov", root() / "movie-link");
        fs::create_symlink(root() / "folder", root() / "folder-link");
        // second-link leads to movie-link and then to movie.mov: a two-hop chain.
        fs::create_symlink("movie-link", root() / "second-link");
        // third-link sits inside folder and climbs back to second-link: a three-hop chain that
        // leaves its folder.
        fs::create_symlink("../second-link", root() / "folder/third-link");
        fs::create_symlink("gone.mov", root() / "dangling");
        // loop-a and loop-b point at each other and self points at itself, so none of the three
        // can be resolved.
        fs::create_symlink("loop-b", root() / "loop-a");
        fs::create_symlink("loop-a", root() / "loop-b");
        fs::create_symlink("self", root() / "self");
        // A named pipe exists but is neither a regular file nor a folder, which exercises the
        // "other" branches.
        ASSERT_EQ(::mkfifo((root() / "fifo").c_str(), 0600), 0);
    }

    const fs::path& root() const { return scratch_.path(); }
    // Builds the absolute path of a name under the root, in the form the helpers take.
    QString at(const std::string& name) const { return QString::fromStdString((root() / name).string()); }

    void writeBytes(const std::string& name, std::size_t count) {
        // The temporary stream is closed at the end of the statement, so the bytes are on disk
        // before the next step.
        std::ofstream(root() / name, std::ios::binary) << std::string(count, 'x');
    }

private:
    platform::testpeers::ScratchFolder scratch_;
};

// Codes read from the table: checkFileExist gives 0 for nothing, 1 for a non-folder (the FIFO
// included) and 2 for a folder, following links. checkFileIsCollect gives 1 on a kind match, 2 on
// the other of file and folder, 1 for any other kind name when something exists, and 0 when
// nothing does.
TEST_F(FileFixture, KindsOfWhatIsAtAPath) {
    const struct {
        const char* name;
        int exists;
        int wantFile;
        int wantFolder;
        int wantOther;
    } cases[] = {
        {"movie.mov", 1, 1, 2, 1},     {"folder", 2, 2, 1, 1},   {"movie-link", 1, 1, 2, 1},
        {"folder-link", 2, 2, 1, 1},   {"fifo", 1, 1, 2, 1},     {"missing", 0, 0, 0, 0},
        {"dangling", 0, 0, 0, 0},      {"loop-a", 0, 0, 0, 0},   {"self", 0, 0, 0, 0},
    };
    for (const auto& sample : cases) {
        const QString path = at(sample.name);
        EXPECT_EQ(files::checkFileExist(path), sample.exists) << sample.name;
        EXPECT_EQ(files::checkFileIsCollect(path, QStringLiteral("file")), sample.wantFile) << sample.name;
        EXPECT_EQ(files::checkFileIsCollect(path, QStringLiteral("folder")), sample.wantFolder) << sample.name;
        EXPECT_EQ(files::checkFileIsCollect(path, QStringLiteral("picture")), sample.wantOther) << sample.name;
    }
    // An empty path counts as nothing there.
    EXPECT_EQ(files::checkFileExist(QString()), 0);
}

// Every link is followed to the end of its chain, and a plain file resolves to itself. Dangling
// links, loops, self-links and missing paths give no value.
TEST_F(FileFixture, AliasesResolveToTheEndOfTheirChain) {
    const struct {
        const char* name;
        std::optional<std::string> target;
    } cases[] = {
        {"movie-link", "movie.mov"},
        {"second-link", "movie.mov"},
        {"folder/third-link", "movie.mov"},
        {"folder-link", "folder"},
        {"movie.mov", "movie.mov"},
        {"dangling", std::nullopt},
        {"loop-a", std::nullopt},
        {"self", std::nullopt},
        {"missing", std::nullopt},
    };
    for (const auto& sample : cases) {
        const std::optional<QString> resolved = files::resolveAliasFileWithPath(at(sample.name));
        ASSERT_EQ(resolved.has_value(), sample.target.has_value()) << sample.name;
        if (sample.target) {
            EXPECT_EQ(*resolved, at(*sample.target)) << sample.name;
        }
    }
}

TEST_F(FileFixture, ANonLinkComesBackAsGiven) {
    // Changing the working directory lets the relative names below resolve inside the root.
    ASSERT_EQ(::chdir(root().c_str()), 0);
    // A relative path that is not a link comes back unchanged, not made absolute, while a link
    // resolves to the absolute path of its target.
    EXPECT_EQ(files::resolveAliasFileWithPath(QStringLiteral("movie.mov")), QStringLiteral("movie.mov"));
    EXPECT_EQ(files::resolveAliasFileWithPath(QStringLiteral("movie-link")), at("movie.mov"));
}

// Builds chain-0 (to movie.mov) up to chain-L, where L is the hop limit. chain-L needs L+1 hops
// and fails, while chain-(L-1) needs exactly L hops and resolves, so the limit allows exactly L
// hops.
TEST_F(FileFixture, ALinkChainLongerThanTheHopLimitIsUnresolved) {
    std::string previous = "movie.mov";
    for (int i = 0; i <= files::symbolicLinkHopLimit; ++i) {
        const std::string name = "chain-" + std::to_string(i);
        fs::create_symlink(previous, root() / name);
        previous = name;
    }
    EXPECT_EQ(files::resolveAliasFileWithPath(at(previous)), std::nullopt);
    EXPECT_EQ(files::resolveAliasFileWithPath(at("chain-" + std::to_string(files::symbolicLinkHopLimit - 1))),
              at("movie.mov"));
}

// checkAndCreateFolder returns 0 when a folder exists or was made, 1 when a non-folder is in the
// way (even through a link), and 2 when making fails (missing parent or dangling link).
TEST_F(FileFixture, FolderCreation) {
    EXPECT_EQ(files::checkAndCreateFolder(at("folder")), 0);
    EXPECT_EQ(files::checkAndCreateFolder(at("movie.mov")), 1);
    EXPECT_EQ(files::checkAndCreateFolder(at("movie-link")), 1);
    EXPECT_EQ(files::checkAndCreateFolder(at("new")), 0);
    EXPECT_EQ(files::checkFileExist(at("new")), 2);
    EXPECT_EQ(files::checkAndCreateFolder(at("no/such/parent")), 2);
    EXPECT_EQ(files::checkAndCreateFolder(at("dangling")), 2);
    // createNewDirectory refuses an empty path and also an existing folder.
    EXPECT_FALSE(files::createNewDirectory(QString()));
    EXPECT_FALSE(files::createNewDirectory(at("folder")));
}

// The dictionary names the accounts "owner" and "group", which do not exist: the folder is
// still made, and keeps the creating user's owner and group.
TEST_F(FileFixture, NewFolderKeepsTheCreatorsOwnerAndGroup) {
    // The dictionary holds exactly three entries: an owner name, a group name and a modification
    // date within five seconds of now.
    const platform::plist::Dictionary attributes = files::createfileAttbDict();
    EXPECT_EQ(attributes.size(), 3u);
    EXPECT_EQ(attributes.at("fileOwnerAccountName").toString(), "owner");
    EXPECT_EQ(attributes.at("fileGroupOwnerAccountName").toString(), "group");
    const double now = static_cast<double>(QDateTime::currentSecsSinceEpoch());
    EXPECT_NEAR(attributes.at("fileModificationDate").asDate()->secondsSince1970, now, 5.0);

    ASSERT_TRUE(files::createNewDirectory(at("made")));
    // The new folder's owner and group are the process's effective ids, not the names in the
    // dictionary.
    struct stat made {};
    ASSERT_EQ(::stat((root() / "made").c_str(), &made), 0);
    EXPECT_TRUE(S_ISDIR(made.st_mode));
    EXPECT_EQ(made.st_uid, ::geteuid());
    EXPECT_EQ(made.st_gid, ::getegid());
}

TEST_F(FileFixture, AttributesOfAFileAFolderAndNothing) {
    // Through a link, the name is the link's own, while type, kind, size and date come from the
    // file it leads to.
    const platform::plist::Dictionary file = files::getFileAttribute(at("movie-link"));
    EXPECT_EQ(file.at("fileExist").toBool(), true);
    EXPECT_EQ(file.at("fileName").toString(), "movie-link");
    EXPECT_EQ(file.at("fileType").toString(), "file");
    // The kind is that of the file the link leads to, named movie.mov, not of the link.
    const std::string movieKind = QMimeDatabase().mimeTypeForFile(at("movie.mov")).comment().toStdString();
    EXPECT_FALSE(movieKind.empty());
    EXPECT_EQ(file.at("fileTypeName").toString(), movieKind);
    EXPECT_EQ(file.at("fileSize").toInteger(), 1000);
    struct stat movie {};
    ASSERT_EQ(::stat((root() / "movie.mov").c_str(), &movie), 0);
    const auto modified = static_cast<double>(movie.st_mtime);
    // The date must be present before it is dereferenced below.
    ASSERT_NE(file.at("fileDate").asDate(), nullptr);
    // Within a second of the target's mtime, which stat reports in whole seconds.
    EXPECT_NEAR(file.at("fileDate").asDate()->secondsSince1970, modified, 1.0);

    // Regular files inside at any depth; the link to movie.mov inside is not counted.
    const platform::plist::Dictionary folder = files::getFileAttribute(at("folder") + QStringLiteral("/"));
    EXPECT_EQ(folder.at("fileName").toString(), "folder");
    EXPECT_EQ(folder.at("fileType").toString(), "folder");
    EXPECT_EQ(folder.at("fileSize").toInteger(), 500);
    EXPECT_EQ(folder.at("fileTypeName").toString(), "") << "only files have a kind";

    // The FIFO exists but is neither kind: empty type, zero size and no kind name.
    const platform::plist::Dictionary fifo = files::getFileAttribute(at("fifo"));
    EXPECT_EQ(fifo.at("fileType").toString(), "");
    EXPECT_EQ(fifo.at("fileSize").toInteger(), 0);
    EXPECT_EQ(fifo.at("fileTypeName").toString(), "");

    // For anything that cannot be reached, the dictionary holds only fileExist = false.
    for (const char* absent : {"missing", "dangling", "loop-a"}) {
        const platform::plist::Dictionary nothing = files::getFileAttribute(at(absent));
        EXPECT_EQ(nothing.size(), 1u) << absent;
        EXPECT_EQ(nothing.at("fileExist").toBool(), false) << absent;
    }
}

TEST_F(FileFixture, SizeTakenAsA32BitSignedNumber) {
    // 2 GiB + 5 bytes, sparse: wraps to the negative 32-bit value.
    { std::ofstream(root() / "huge.bin"); }
    // 2^31 + 5 bytes. The file is sparse, so no data is written.
    fs::resize_file(root() / "huge.bin", 2147483648ull + 5);
    // 2147483653 - 2^32 = -2147483643, that is -2147483648 + 5: the size wraps as a signed 32-bit
    // number.
    EXPECT_EQ(files::getFileAttribute(at("huge.bin")).at("fileSize").toInteger(), -2147483648ll + 5);
}

// Removes the suffix once, only when the text ends with it, and reports whether anything was
// removed. An empty suffix removes nothing.
TEST(FileAttributeExtension, DeletingASuffix) {
    const struct {
        const char* text;
        const char* suffix;
        const char* result;
        bool deleted;
    } cases[] = {
        {"/movies/summer/", "/", "/movies/summer", true},
        {"/movies/summer", "/", "/movies/summer", false},
        {"clip.mov", ".mov", "clip", true},
        {"mov", "clip.mov", "mov", false},
        {"clip", "", "clip", false},
        {"", "/", "", false},
    };
    for (const auto& sample : cases) {
        // The flag starts as the opposite of the expected result, so the check passes only if
        // deleteLastString sets it.
        bool deleted = !sample.deleted;
        const QString result =
            files::deleteLastString(QString::fromUtf8(sample.text), QString::fromUtf8(sample.suffix), deleted);
        EXPECT_EQ(result.toStdString(), sample.result) << sample.text;
        EXPECT_EQ(deleted, sample.deleted) << sample.text;
    }
}

}  // namespace
}  // namespace cinebrook::testing
