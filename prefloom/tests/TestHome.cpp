/*
 * Points HOME and XDG_CONFIG_HOME into a scratch folder for the object's lifetime and reads and
 * writes the browser's preference domain under .config/preferences there. The old values are
 * captured in the initializer list before they are overwritten, and the destructor puts them back.
 */
#include "TestHome.h"

#include "Defaults.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace prefloom::testing {

namespace fs = std::filesystem;

namespace {

const char* const safariDomain = "com.apple.Safari";

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// An empty saved value counts as unset, so a variable that had been set to the empty string ends
// up unset.
void restore(const char* name, const std::string& value) {
    if (value.empty())
        ::unsetenv(name);
    else
        ::setenv(name, value.c_str(), 1);
}

}  // namespace

TestHome::TestHome() : oldHome_(environmentValue("HOME")), oldConfigHome_(environmentValue("XDG_CONFIG_HOME")) {
    ::setenv("HOME", scratch_.path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (scratch_.path() / ".config").c_str(), 1);
}

TestHome::~TestHome() {
    restore("HOME", oldHome_);
    restore("XDG_CONFIG_HOME", oldConfigHome_);
}

const fs::path& TestHome::path() const { return scratch_.path(); }

fs::path TestHome::preferencesFolder() const { return scratch_.path() / ".config" / "preferences"; }

void TestHome::storeSafari(const std::string& key, platform::plist::Value value) const {
    // A failed store throws, so a test stops at setup instead of running on wrong preferences.
    if (!platform::Defaults(safariDomain, preferencesFolder()).setValue(key, std::move(value)))
        throw std::runtime_error("cannot store " + key + " for the test");
}

platform::plist::Dictionary TestHome::safariValues() const {
    return platform::Defaults(safariDomain, preferencesFolder()).userValues();
}

std::vector<std::string> TestHome::preferenceFiles() const {
    std::vector<std::string> names;
    std::error_code missing;
    // The error_code form makes a missing folder yield an empty list instead of throwing.
    for (fs::directory_iterator entry(preferencesFolder(), missing), end; !missing && entry != end; ++entry)
        names.push_back(entry->path().filename().string());
    return names;
}

void TestHome::breakPreferencesFolder() const {
    // After the folder is removed, a regular file is put where it belongs, so every later write
    // into it fails.
    fs::remove_all(preferencesFolder());
    fs::create_directories(preferencesFolder().parent_path());
    std::ofstream(preferencesFolder()) << "not a folder";
}

}  // namespace prefloom::testing
