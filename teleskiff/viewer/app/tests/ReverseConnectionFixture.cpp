/*
 * Sets up and tears down the reverse-connection test fixture. SetUp clears the preferences a test
 * may change, picks a free loopback port and switches reverse connections on before building and
 * launching the controller. TearDown ends every live connection and waits for none to remain, then
 * destroys the controller and clears the preferences again. The other helpers forward to the
 * preferences, the host list and the incoming-connection panel.
 */
#include "ReverseConnectionFixture.h"

#include "IncomingConnectionPanel.h"
#include "LiveConnectionControllers.h"
#include "LoopbackPorts.h"
#include "PreferenceKeys.h"
#include "QBXDragArrayController.h"

#include <QLabel>

#include <array>

namespace teleskiff {

namespace {

// Every preference a test here may change; removed before and after each test.
constexpr std::array changedPreferences{
    PreferenceKeys::hostList, PreferenceKeys::allowReverseConnection, PreferenceKeys::allowReversePortMapping,
    PreferenceKeys::reversePortNumber,
};

}  // namespace

void ReverseConnectionFixture::SetUp() {
    // Clearing first keeps a value left by an earlier test from reaching this one.
    for (const char* key : changedPreferences) preferences.removeValue(key);
    reversePort = platform::testpeers::freeLoopbackPort();
    preferences.setValue(PreferenceKeys::reversePortNumber, static_cast<int>(reversePort));
    preferences.setValue(PreferenceKeys::allowReverseConnection, true);
    controller = std::make_unique<ConnectionsController>(interface, preferences, engineApplication(), beeper, alerts,
                                                         discovery, mapper, &listenOnLoopbackPort);
    // The port and switch are stored before construction and launch, so the controller starts with
    // them.
    controller->applicationDidFinishLaunching();
}

void ReverseConnectionFixture::TearDown() {
    LiveConnectionControllers::disconnectAll();
    EXPECT_TRUE(waitUntil([] { return LiveConnectionControllers::count() == 0; }));
    // The controller is destroyed only after the wait above sees no live connection.
    controller.reset();
    for (const char* key : changedPreferences) preferences.removeValue(key);
}

void ReverseConnectionFixture::setPreference(const std::string& key, platform::plist::Value value) {
    preferences.setValue(key, std::move(value));
}

HostEntryHandle ReverseConnectionFixture::addHost(const std::string& name, const std::string& addresses,
                                                  std::uint16_t port, platform::plist::Dictionary more) {
    // insert_or_assign lets the addresses argument replace any networkAddresses value already in
    // more.
    more.insert_or_assign(PreferenceKeys::networkAddresses, addresses);
    const HostEntryHandle entry = HostEntry::make(loopbackHostSettings(name, port, std::move(more)));
    interface.hostArrayController().addObject(entry);
    return entry;
}

IncomingConnectionPanel& ReverseConnectionFixture::panel() const { return interface.incomingConnectionWindow(); }

std::string ReverseConnectionFixture::statusLine() const {
    return interface.portmapperTextfield()->text().toStdString();
}

bool ReverseConnectionFixture::panelShown() const { return panel().isVisible(); }

// Returns false if the panel is not shown before waitUntil stops polling.
bool ReverseConnectionFixture::waitForPanel() { return waitUntil([this] { return panelShown(); }); }

}  // namespace teleskiff
