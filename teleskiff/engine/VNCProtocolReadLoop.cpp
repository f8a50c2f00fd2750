// The read loop: from the end of the handshake until the connection ends, the server's messages
// are decoded on the connection thread; then the loop waits for the update thread, which also
// uses this engine.

#include "VNCProtocol.h"

#include "EngineException.h"
#include "EngineLog.h"
#include "NetworkConnection.h"
#include "ServerMessageReader.h"

#include <exception>

namespace teleskiff {

void VNCProtocol::readFromSocketInBackground() {
    ServerMessageReader reader(*this, *screenObject_, client_, application_);
    try {
        while (client_->connectionstatus.load() == ConnectionStatus::connected) reader.handleNextChunk();
    } catch (const EngineException& failure) {
        networkConnection_->disconnect();
        ENGINE_LOG("Caught %s: %s", failure.name().c_str(), failure.what());
    } catch (const std::exception& failure) {
        // Not one of ours (memory, a library): the connection ends the same way.
        networkConnection_->disconnect();
        ENGINE_LOG("Caught %s: %s", "std::exception", failure.what());
    } catch (...) {
        networkConnection_->disconnect();
        ENGINE_LOG("Caught %s: %s", "unknown exception", "");
    }
    waitForUpdateThreadEnd();
}

}  // namespace teleskiff
