/*
 * Copies /bin/sleep into a browser bundle path inside a scratch folder and runs it with the
 * argument 60, logging into the same folder.
 */
#include "FakeBrowser.h"

#include <filesystem>

namespace prefloom::testing {

namespace fs = std::filesystem;

FakeBrowser::FakeBrowser() {
    const fs::path executable = scratch_.path() / "Safari.app" / "Contents" / "MacOS" / "Safari";
    // copy_file needs the bundle's folders to exist first.
    fs::create_directories(executable.parent_path());
    fs::copy_file("/bin/sleep", executable);
    process_ = std::make_unique<platform::testpeers::PeerProcess>(platform::testpeers::PeerProcess::Options{
        .arguments = {executable.string(), "60"}, .logFile = scratch_.path() / "browser.log"});
}

}  // namespace prefloom::testing
