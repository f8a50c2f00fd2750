/*
 * Builds the test rig: the scripted server's client socket becomes the engine's connection, next
 * to a fresh framebuffer and settings, and the engine's step deadline comes from the gate. The
 * destructor and endConnection open the gate for good before they end or wait on the engine, so an
 * update thread held at the gate can run to its end.
 */
#include "ProtocolRig.h"

#include "TestPreferences.h"

#include <algorithm>
#include <stdexcept>

namespace teleskiff {

const platform::plist::Array ProtocolRig::colourDepths{"32 bit", "16 bit", "Server decides", "8 bit (not working)"};

ProtocolRig::ProtocolRig(std::vector<ScriptedRfbServer::Chunk> script, bool closeAfterScript,
                         platform::plist::Dictionary hostSettings, ScriptedRfbServer::Link link)
    : server(std::move(script), closeAfterScript, link),
      screen(std::make_shared<SkiffScreen>()),
      settings(std::make_shared<platform::plist::Dictionary>(std::move(hostSettings))) {
    useTestPreferences();
    connection = NetworkConnection::withAcceptedSocket(server.takeClientSocket());
    engine = VNCProtocol::create(screen, connection, settings, application);
    if (!engine) throw std::runtime_error("no engine");
    engine->setStepDeadline(gate.deadline());
}

ProtocolRig::~ProtocolRig() {
    gate.openForGood();
    engine.reset();
}

void ProtocolRig::useTestPreferences() {
    TestPreferences::isolated().registerDefaults({{"colordepthtypes", colourDepths}});
}

bool ProtocolRig::endConnection() {
    connection->disconnect();
    gate.openForGood();
    engine->waitForUpdateThreadEnd();
    return server.waitForClientClosed(std::chrono::seconds(10));
}

// The index is the depth's position in colourDepths, so "32 bit" gives 0 and "16 bit" gives 1; a
// name not in the list throws invalid_argument.
int ProtocolRig::colourDepthIndex(const char* depth) {
    const auto found = std::find(colourDepths.begin(), colourDepths.end(), platform::plist::Value(depth));
    if (found == colourDepths.end()) throw std::invalid_argument(depth);
    return static_cast<int>(found - colourDepths.begin());
}

}  // namespace teleskiff
