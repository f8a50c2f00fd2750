#pragma once

namespace teleskiff {

// The keys of a connection's host settings that the protocol engine reads or writes.
struct HostSettingsKeys {
    static constexpr const char* hostName = "hostname";                  // names the login item
    static constexpr const char* networkAddresses = "networkaddresses";  // where a stored login may go
    static constexpr const char* portNumber = "portnumber";              // below 50: a display number
    static constexpr const char* encodingTypes = "encodingtypes";        // entries with "name" and "use"
    static constexpr const char* colorDepthTypes = "colordepthtypes";    // a choice list
    // Present: a stored login that fits goes out without asking. Removed by every failed
    // handshake, so the next attempt shows the credentials panel.
    static constexpr const char* silentLogin = "QBXSilentLogin";
    // After a failed handshake: "QBXAuthenticationException" when the server refused the login,
    // absent after any other failure.
    static constexpr const char* connectionException = "QBXConnectionException";
};

}  // namespace teleskiff
