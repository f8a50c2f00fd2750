#pragma once

#include "ConnectionStatus.h"
#include "MTQueue.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace teleskiff {

class TlsChannel;

// The connection state that the transport shares with the protocol engine. The transport fills
// it in; the engine reads and writes the connection only through the socket functions of
// ClientSocketIO.h. The record lives inside its NetworkConnection, so its address stays valid for
// the transport's whole life.
struct client {
    // The latest status. Written only by the transport; the read loop and the update thread run
    // while it is connected. Handles and channel are set before it becomes connected, so a thread
    // that reads connected here also sees them.
    std::atomic<ConnectionStatus> connectionstatus{ConnectionStatus::notStarted};
    int connectionreadhandle = -1;   // the socket, -1 until connected
    int connectionwritehandle = -1;  // always the same socket as connectionreadhandle
    // The TLS layer of an SSL connection, null otherwise; then all reading and writing goes
    // through it. It stands in for the read and write streams, which are one object here.
    TlsChannel* readStream = nullptr;
    TlsChannel* writeStream = nullptr;
    // The write queue: input managers push encoded client messages, the update thread sends them.
    std::shared_ptr<MTQueue> connectionWriteQueue;
    std::uint8_t bigendianflag = 0;  // byte order of the server's own pixel format (ServerInit)
};

}  // namespace teleskiff
