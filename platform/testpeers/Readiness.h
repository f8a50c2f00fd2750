#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

namespace platform::testpeers {

// Readiness checks for peers that start asynchronously. Each polls with short pauses until
// the condition holds (true) or the timeout passes (false); none waits longer than needed.

// The condition holds; it is checked on the calling thread between the pauses, so nothing else
// that thread owes (its event loop) runs meanwhile.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

// Something accepts TCP connections on 127.0.0.1:port (the connection is closed at once).
bool waitForPort(std::uint16_t port, std::chrono::milliseconds timeout);

// The file exists and holds at least one byte (pid files, -displayfd output, key files).
bool waitForNonEmptyFile(const std::filesystem::path& file, std::chrono::milliseconds timeout);

// The file contains `text` anywhere (a daemon's "ready" line in its log).
bool waitForFileText(const std::filesystem::path& file, std::string_view text, std::chrono::milliseconds timeout);

}  // namespace platform::testpeers
