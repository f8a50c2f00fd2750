/*
 * Tests Shell in synchronous mode: the result holds both standard output and standard error, and
 * the error code is the exit status. Only mode 0 is accepted, and the folder of the Application's
 * executable is searched after the caller's PATH.
 */
#include "Application.h"
#include "Shell.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace forgekit {
namespace {

namespace fs = std::filesystem;

void writeScript(const fs::path& path, const std::string& body) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    // Owner read, write and execute bits let the shell run the script.
    fs::permissions(path, fs::perms::owner_all);
}

struct Ran {
    QString result;
    int errorCode;
};

Ran run(const QString& commandLine) {
    Shell shell;
    shell.setMode(0);
    shell.execute(commandLine);
    return {shell.result(), shell.errorCode()};
}

TEST(ShellTest, KeepsAllOutputAndTheExitStatus) {
    struct Case {
        const char* commandLine;
        const char* result;
        int errorCode;
    };
    const Case cases[] = {
        {"printf 'first\\nsecond\\n'", "first\nsecond\n", 0},
        {"printf 'no line end'", "no line end", 0},
        {"exit 3", "", 3},
        {"echo complaint >&2; echo told; exit 1", "complaint\ntold\n", 1},
        {"no-such-program-here", "sh: 1: no-such-program-here: not found\n", 127},
        {"kill -TERM $$", "", 128 + 15},
        {"cat; echo read-nothing", "read-nothing\n", 0},
        {"sleep 0.2; echo after-the-wait", "after-the-wait\n", 0},
        {"printf 'Gr\\303\\274\\303\\237e'", "Grüße", 0},
    };
    for (const Case& c : cases) {
        const Ran ran = run(c.commandLine);
        EXPECT_EQ(ran.result, QString::fromUtf8(c.result)) << c.commandLine;
        EXPECT_EQ(ran.errorCode, c.errorCode) << c.commandLine;
    }
}

TEST(ShellTest, OffersOnlyTheSynchronousMode) {
    Shell shell;
    EXPECT_EQ(shell.mode(), 0);
    EXPECT_THROW(shell.setMode(1), std::invalid_argument);
    EXPECT_THROW(shell.setMode(2), std::invalid_argument);
}

class ShellProgramFolderTest : public testing::Test {
protected:
    void SetUp() override {
        writeScript(scratch_.path() / "bin" / "shipped-tool", "echo from the program folder");
        // shipped-tool was written into the executable's folder "bin", so the shell finds it
        // without PATH naming that folder.
        application_.setExecutableFile(FolderItem(scratch_.path() / "bin" / "program"));
    }

    platform::testpeers::ScratchFolder scratch_;
    Application application_{"ShellTest", "1.0.0"};
};

TEST_F(ShellProgramFolderTest, FindsProgramsThatShipBesideTheExecutable) {
    const Ran ran = run("shipped-tool");
    EXPECT_EQ(ran.result, "from the program folder\n");
    EXPECT_EQ(ran.errorCode, 0);
}

TEST_F(ShellProgramFolderTest, TheCallersPathComesFirst) {
    writeScript(scratch_.path() / "earlier" / "shipped-tool", "echo from the callers path");
    const QByteArray oldPath = qgetenv("PATH");
    // The earlier folder goes in front of the caller's PATH, which is restored right after the run
    // so later tests see the original.
    qputenv("PATH", QByteArray::fromStdString((scratch_.path() / "earlier").string()) + ":" + oldPath);
    const Ran ran = run("shipped-tool");
    qputenv("PATH", oldPath);
    EXPECT_EQ(ran.result, "from the callers path\n");
}

TEST(ShellWithoutApplicationTest, UsesThePathAsItIs) {
    // Without an Application there is no executable folder to add, so $PATH inside the shell
    // equals the caller's.
    ASSERT_EQ(Application::current(), nullptr);
    const QByteArray path = qgetenv("PATH");
    EXPECT_EQ(run("printf '%s' \"$PATH\"").result, QString::fromLocal8Bit(path));
}

}  // namespace
}  // namespace forgekit
