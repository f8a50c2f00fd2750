#pragma once

#include "ScratchFolder.h"
#include "Value.h"

#include <filesystem>
#include <string>
#include <vector>

namespace prefloom::testing {

// A home of the test's own: while it lives HOME and XDG_CONFIG_HOME point into a scratch
// folder, so the `defaults` command that Prefloom runs works on the test's preferences only.
// The browser's domain is read and written here with the store's own class, not the command.
class TestHome {
public:
    TestHome();
    ~TestHome();
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

    const std::filesystem::path& path() const;
    std::filesystem::path preferencesFolder() const;

    void storeSafari(const std::string& key, platform::plist::Value value) const;
    // What the domain's file holds now.
    platform::plist::Dictionary safariValues() const;
    std::vector<std::string> preferenceFiles() const;
    // A file where the preferences folder belongs: every write fails from now on.
    void breakPreferencesFolder() const;

private:
    platform::testpeers::ScratchFolder scratch_;
    std::string oldHome_;
    std::string oldConfigHome_;
};

}  // namespace prefloom::testing
