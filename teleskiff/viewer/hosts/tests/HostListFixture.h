#pragma once

#include "Defaults.h"
#include "HostEntry.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace platform::plist {
// Failures show values as the viewer's log lines do.
void PrintTo(const Value& value, std::ostream* out);
}  // namespace platform::plist

namespace teleskiff {

// The viewer's preferences in a scratch folder, with the shipped defaults registered as at
// start-up, and helpers to store hosts and read back what was stored.
class HostListFixture : public testing::Test {
protected:
    void SetUp() override;

    platform::Defaults& preferences() { return *preferences_; }
    std::filesystem::path preferencesFolder() const { return scratch_.path() / "preferences"; }
    std::filesystem::path configHome() const { return scratch_.path(); }

    // A host with a name and addresses, plus `more`.
    static platform::plist::Dictionary host(const std::string& name, const std::string& addresses = "10.0.0.1",
                                            platform::plist::Dictionary more = {});
    void storeHosts(const std::vector<platform::plist::Dictionary>& hosts);
    // The host list as stored on disk, read by a store of its own.
    platform::plist::Array storedHosts() const;
    std::vector<std::string> storedNames() const;

    static std::vector<std::string> names(const std::vector<HostEntryHandle>& entries);

private:
    platform::testpeers::ScratchFolder scratch_;
    std::unique_ptr<platform::Defaults> preferences_;
};

}  // namespace teleskiff
