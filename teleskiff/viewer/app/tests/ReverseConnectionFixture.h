#pragma once

#include "ConnectionTestSupport.h"
#include "ConnectionsController.h"
#include "CountingBeeper.h"
#include "Defaults.h"
#include "MainInterface.h"
#include "PortMapper.h"
#include "RecordingEngineApplication.h"
#include "ScopedEnvironment.h"
#include "ScratchFolder.h"
#include "ScriptedAlertPresenter.h"
#include "ScriptedDiscoveryBackend.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace teleskiff {

class IncomingConnectionPanel;

// The application controller launched with reverse connections on: its listener on 127.0.0.1 at
// a free port, a port mapper that only ever asks this host's loopback (where nothing answers)
// and searches no UPnP gateway, a scripted mDNS daemon, and a host list the test fills. The
// engine gets engineApplication(), a scripted one unless a test says otherwise. At the end every
// connection is ended and waited for, and the preferences the test changed are removed.
class ReverseConnectionFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    virtual EngineApplication& engineApplication() { return application; }

    // Sets the preference as the preferences window would; the controller hears of it.
    void setPreference(const std::string& key, platform::plist::Value value);
    HostEntryHandle addHost(const std::string& name, const std::string& addresses, std::uint16_t port,
                            platform::plist::Dictionary more = {});

    IncomingConnectionPanel& panel() const;
    std::string statusLine() const;
    bool panelShown() const;
    // The panel came up for a new connection: shown, with a peer named.
    bool waitForPanel();

    platform::Defaults& preferences = connectionTestPreferences();
    MainInterface interface{preferences};
    RecordingEngineApplication application;
    CountingBeeper beeper;
    testing::ScriptedAlertPresenter alerts;
    platform::portmap::PortMapper mapper{loopbackPortMapping()};
    platform::bonjour::ScriptedDiscoveryBackend discovery;
    // The launch's crash check finds no report: no alert waits.
    const platform::testpeers::ScratchFolder stateHome;
    const ScopedEnvironment stateHomeVariable{"XDG_STATE_HOME", stateHome.path().string()};
    std::uint16_t reversePort = 0;
    std::unique_ptr<ConnectionsController> controller;
};

}  // namespace teleskiff
