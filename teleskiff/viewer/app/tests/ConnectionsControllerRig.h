#pragma once

#include "ConnectionTestSupport.h"
#include "ConnectionsController.h"
#include "CountingBeeper.h"
#include "Defaults.h"
#include "MainInterface.h"
#include "PortMapper.h"
#include "RecordingEngineApplication.h"
#include "ScriptedAlertPresenter.h"
#include "ScriptedDiscoveryBackend.h"

namespace teleskiff {

// The application controller on the tests' own collaborators: the test preferences, a scripted
// engine application, mDNS daemon and alerts, a beeper that counts, a port mapper that only
// asks this host's loopback, and reverse connections that listen on loopback only. A fixture
// derives from it to reach each part by name.
class ConnectionsControllerRig {
protected:
    ConnectionsControllerRig();
    ~ConnectionsControllerRig();

    platform::Defaults& preferences;
    MainInterface interface;
    RecordingEngineApplication application;
    CountingBeeper beeper;
    testing::ScriptedAlertPresenter alerts;
    platform::bonjour::ScriptedDiscoveryBackend discovery;
    platform::portmap::PortMapper portMapper;
    ConnectionsController controller;
};

}  // namespace teleskiff
