#pragma once

#include "ConnectionController.h"
#include "HostEntry.h"
#include "RecordingEngineApplication.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace teleskiff {

// A connection test against a real server: the viewer's test preferences, a scripted
// application, the host list entry the controller writes its status into, and the connections
// the test started, each ended and waited for at the end whatever the test did.
class ConnectionPeerFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the controller, starts its connection thread and keeps only a weak reference, as
    // the program does.
    std::weak_ptr<ConnectionController> start(platform::plist::Dictionary settings);
    std::weak_ptr<ConnectionController> start(platform::plist::Dictionary settings, EngineApplication& engineApplication);
    // The same with no host list entry to write the status into: the connection thread then
    // never waits for the main thread to mirror it.
    std::weak_ptr<ConnectionController> startWithoutEntry(platform::plist::Dictionary settings);

    // The handshake has succeeded and the read loop runs: the input manager has been chosen.
    static bool readLoopRuns(const std::weak_ptr<ConnectionController>& controller);
    // The connection thread has let go and the clean-up has run on the main thread (the last
    // reference goes some time before the clean-up).
    bool ended(const std::weak_ptr<ConnectionController>& controller) const;
    // Disconnects and waits until the clean-up has run.
    void endAndWait(const std::weak_ptr<ConnectionController>& controller);

    // The test's own name: window frames are kept by host name, and every test starts afresh.
    static std::string hostName();

    platform::testpeers::ScratchFolder scratch;
    RecordingEngineApplication application;
    HostEntryHandle entry = HostEntry::make({{"hostname", hostName()}});

private:
    std::weak_ptr<ConnectionController> start(platform::plist::Dictionary settings, HostEntryHandle listEntry,
                                              EngineApplication& engineApplication);

    std::vector<std::pair<std::weak_ptr<ConnectionController>, const ConnectionController*>> started_;
};

}  // namespace teleskiff
