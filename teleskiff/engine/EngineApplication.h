#pragma once

#include "CredentialsProvider.h"
#include "Value.h"

#include <filesystem>
#include <string>

namespace teleskiff {

// Everything the engine needs from the application, all of it done on the application's main
// thread: logins (the credentials requests, which block the calling connection thread until
// answered), the pasteboard, the beep, and the credential-type descriptors of the security
// types. The application outlives every engine that uses it.
class EngineApplication : public CredentialsProvider {
public:
    // The application resource with the descriptors, an XML property list of this name.
    static constexpr const char* authenticationMethodsResourceName = "VNCAuthenticationMethods";

    // The resource: a security-type number in decimal ("2", "-6") to its credential-type
    // descriptor. Read afresh on every call, so an edited resource counts at the next handshake.
    virtual platform::plist::Dictionary authenticationMethods() = 0;

    // Puts plain text on the general pasteboard and returns once it is there.
    virtual void copyStringToPasteboard(const std::string& text) = 0;

    // Sounds the system beep without waiting for it.
    virtual void beep() = 0;

    // The resource file's dictionary; empty, after a log line, when the file cannot be read or
    // holds something else.
    static platform::plist::Dictionary readAuthenticationMethods(const std::filesystem::path& file);
};

}  // namespace teleskiff
