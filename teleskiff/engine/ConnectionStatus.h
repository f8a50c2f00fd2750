#pragma once

#include <cstdint>

namespace teleskiff {

// The status numbers of one connection, as the transport posts them (with a text) and the
// viewer's host list keeps them. The numbers travel as they are: there is no -3.
enum class ConnectionStatus : std::int8_t {
    notStarted = 0,   // a transport before its first attempt
    connected = 1,    // the read loop and the update thread run while this holds
    trying = -1,      // trying an address, or waking a machine first
    connecting = -2,  // set by the application in the host list before the attempt starts; never posted
    ended = -4,       // failed, shutting down or being released
    closed = -5,      // the transport's socket is closed
};

}  // namespace teleskiff
