#pragma once

#include "NetworkConnection.h"
#include "ScriptedApplication.h"
#include "ScriptedRfbServer.h"
#include "SkiffScreen.h"
#include "StepGate.h"
#include "VNCProtocol.h"

#include <memory>
#include <vector>

namespace teleskiff {

// One engine on a socket pair with a scripted server, its framebuffer, host settings and
// application, in the viewer's preferences for tests (colour depths "32 bit", "16 bit", "Server
// decides", "8 bit (not working)"). The update thread is held by the gate until a test
// allows its steps.
class ProtocolRig {
public:
    static const platform::plist::Array colourDepths;

    ProtocolRig(std::vector<ScriptedRfbServer::Chunk> script, bool closeAfterScript,
                platform::plist::Dictionary settings = {},
                ScriptedRfbServer::Link link = ScriptedRfbServer::Link::socketPair);
    // Lets the update thread go, then ends the engine (which disconnects and joins it).
    ~ProtocolRig();

    // Ends the connection as the read loop's failure handling would (disconnect, wait for the
    // update thread), lets the gate go, and waits until the server has seen the end of the
    // stream: then received() holds every byte the client wrote.
    bool endConnection();

    // The viewer's preferences for tests, with the colour depths registered.
    static void useTestPreferences();
    // The settings' index of a colour depth.
    static int colourDepthIndex(const char* depth);

    StepGate gate;
    ScriptedApplication application;
    ScriptedRfbServer server;
    std::shared_ptr<SkiffScreen> screen;
    std::shared_ptr<NetworkConnection> connection;
    std::shared_ptr<platform::plist::Dictionary> settings;
    std::unique_ptr<VNCProtocol> engine;
};

}  // namespace teleskiff
