/*
 * Loads the authentication-methods property list and falls back to an empty dictionary, after
 * logging the reason, when reading fails or the top-level value is not a dictionary, so callers
 * never see an error.
 */
#include "EngineApplication.h"

#include "Log.h"
#include "PropertyListFile.h"

namespace teleskiff {

platform::plist::Dictionary EngineApplication::readAuthenticationMethods(const std::filesystem::path& file) {
    std::string error;
    const std::optional<platform::plist::Value> contents = platform::plist::PropertyListFile::read(file, error);
    if (!contents) {
        platform::logMessage("Could not read %s: %s", file.c_str(), error.c_str());
        return {};
    }
    const platform::plist::Dictionary* methods = contents->asDictionary();
    if (methods == nullptr) {
        platform::logMessage("%s holds no dictionary", file.c_str());
        return {};
    }
    return *methods;
}

}  // namespace teleskiff
