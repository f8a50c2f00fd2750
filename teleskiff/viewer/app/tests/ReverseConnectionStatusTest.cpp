// The reverse-connection listener and its status line, offscreen: the port "reverseportnumber"
// asks for, the line for each setting of the two switches with and without a free port, why a
// port could not be opened, port mapping switched on before reverse connections, and the port
// mapper's notifications on the line (its gateway is this host's loopback, where nothing
// answers). The lines are checked as the user reads them.

#include "LoopbackListener.h"
#include "LoopbackPorts.h"
#include "NotificationCenter.h"
#include "PreferenceKeys.h"
#include "ReverseConnectionFixture.h"

#include <QCoreApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace teleskiff {
namespace {

using platform::portmap::PortMapper;

// A controller whose listener is opened by the test's own opener, made with reverse connections
// on (and the port given, if any) as the program starts with them.
struct ControllerWithOpener {
    explicit ControllerWithOpener(ConnectionsController::ListenerOpener opener, std::optional<std::int64_t> port = {})
        : preferences(reverseOn(port)),
          controller(interface, preferences, application, beeper, alerts, discovery, mapper, std::move(opener)) {}
    ~ControllerWithOpener() {
        preferences.removeValue(PreferenceKeys::reversePortNumber);
        preferences.removeValue(PreferenceKeys::allowReverseConnection);
    }

    static platform::Defaults& reverseOn(std::optional<std::int64_t> port) {
        platform::Defaults& preferences = connectionTestPreferences();
        if (port) preferences.setValue(PreferenceKeys::reversePortNumber, *port);
        preferences.setValue(PreferenceKeys::allowReverseConnection, true);
        return preferences;
    }

    platform::Defaults& preferences;
    MainInterface interface{preferences};
    RecordingEngineApplication application;
    CountingBeeper beeper;
    testing::ScriptedAlertPresenter alerts;
    PortMapper mapper{loopbackPortMapping()};
    platform::bonjour::ScriptedDiscoveryBackend discovery;
    ConnectionsController controller;
};

// ---- the listener's port ----------------------------------------------------------------------

struct PortCase {
    const char* name;
    std::int64_t preference;
    std::uint16_t listened;
};

void PrintTo(const PortCase& value, std::ostream* out) { *out << value.name; }

class ReversePortTest : public ::testing::TestWithParam<PortCase> {};

// Only the port asked for is recorded: nothing listens.
TEST_P(ReversePortTest, ListenerOpensOnThePortThePreferenceGives) {
    std::vector<std::uint16_t> asked;
    ControllerWithOpener rig(
        [&asked](std::uint16_t port) {
            asked.push_back(port);
            return -1;
        },
        GetParam().preference);

    rig.controller.setupReverseConnection();

    EXPECT_EQ(asked, std::vector<std::uint16_t>{GetParam().listened});
}

INSTANTIATE_TEST_SUITE_P(Ports, ReversePortTest,
                         ::testing::Values(PortCase{"Below1024Is5500", 80, 5500}, PortCase{"Just1023Is5500", 1023, 5500},
                                           PortCase{"From1024On", 1024, 1024}, PortCase{"Display1", 5901, 5901},
                                           PortCase{"CutTo16Bits", 65536 + 4464, 4464}),
                         [](const ::testing::TestParamInfo<PortCase>& info) { return std::string(info.param.name); });

// ---- why the port could not be opened --------------------------------------------------------------

struct FailureCase {
    const char* name;
    int error;  // as the system gave it to the listener's opener
    const char* line;
};

void PrintTo(const FailureCase& value, std::ostream* out) { *out << value.name; }

class ListenerFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ListenerFailureTest, LineNamesWhyThePortCouldNotBeOpened) {
    ControllerWithOpener rig([error = GetParam().error](std::uint16_t) {
        errno = error;
        return -1;
    });

    rig.controller.setupReverseConnection();

    EXPECT_EQ(rig.interface.portmapperTextfield()->text().toStdString(), GetParam().line);
    EXPECT_EQ(rig.controller.listenerPort(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, ListenerFailureTest,
    ::testing::Values(FailureCase{"InUse", EADDRINUSE, "Port 5500 is in use by another program."},
                      FailureCase{"Refused", EACCES, "Permission denied for port 5500."},
                      FailureCase{"NoSuchAddress", EADDRNOTAVAIL,
                                  "Port 5500 could not be opened: Cannot assign requested address."},
                      FailureCase{"TooManyFiles", EMFILE, "Port 5500 could not be opened: Too many open files."}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// ---- the status line --------------------------------------------------------------------------

struct StatusCase {
    const char* name;
    bool reverse;
    bool mapping;
    bool portTaken;  // another listener holds the port
    const char* line;  // "%1" stands for the port
    bool listening;
};

void PrintTo(const StatusCase& value, std::ostream* out) { *out << value.name; }

class ReverseStatusLineTest : public ReverseConnectionFixture, public ::testing::WithParamInterface<StatusCase> {};

// The switches change as a user changes them: reverse connections off first, so that the
// listener opens afresh on the port the case gives.
TEST_P(ReverseStatusLineTest, LineTellsWhatTheSwitchesAndThePortAllow) {
    setPreference(PreferenceKeys::allowReverseConnection, false);
    std::optional<platform::testpeers::LoopbackListener> other;
    std::uint16_t port = reversePort;
    if (GetParam().portTaken) {
        other.emplace();
        port = other->port();
        setPreference(PreferenceKeys::reversePortNumber, static_cast<int>(port));
    }
    setPreference(PreferenceKeys::allowReversePortMapping, GetParam().mapping);
    setPreference(PreferenceKeys::allowReverseConnection, GetParam().reverse);

    std::string line = GetParam().line;
    if (const auto mark = line.find("%1"); mark != std::string::npos) line.replace(mark, 2, std::to_string(port));
    EXPECT_EQ(statusLine(), line);
    EXPECT_EQ(controller->listenerPort().has_value(), GetParam().listening);
}

INSTANTIATE_TEST_SUITE_P(
    Switches, ReverseStatusLineTest,
    ::testing::Values(
        StatusCase{"BothOff", false, false, false, "Not using reverse connections.", false},
        StatusCase{"OnlyMapping", false, true, false, "Not using reverse connections.", false},
        StatusCase{"OnlyReverse", true, false, false, "Portmapping not used.", true},
        StatusCase{"Both", true, true, false, "Trying to start portmapping...", true},
        StatusCase{"ReversePortTaken", true, false, true, "Port %1 is in use by another program.", false},
        StatusCase{"BothPortTaken", true, true, true, "Port %1 is in use by another program.", false},
        StatusCase{"OffPortTaken", false, true, true, "Not using reverse connections.", false}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

class ReverseConnectionStatusTest : public ReverseConnectionFixture {};

TEST_F(ReverseConnectionStatusTest, MappingSwitchedOnWhileReverseIsOffWaitsForTheListener) {
    setPreference(PreferenceKeys::allowReverseConnection, false);

    setPreference(PreferenceKeys::allowReversePortMapping, true);

    EXPECT_EQ(statusLine(), "Not using reverse connections.");
    EXPECT_TRUE(mapper.portMappings().empty());

    setPreference(PreferenceKeys::allowReverseConnection, true);

    EXPECT_EQ(controller->listenerPort(), reversePort);
    EXPECT_EQ(statusLine(), "Trying to start portmapping...");
    const std::vector<platform::portmap::PortMapping> mappings = mapper.portMappings();
    ASSERT_EQ(mappings.size(), 1U);
    EXPECT_EQ(mappings[0].localPort, reversePort);
    EXPECT_EQ(mappings[0].desiredExternalPort, reversePort);
    EXPECT_EQ(mappings[0].transportProtocol, platform::portmap::TransportProtocol::tcp);
    // Nothing answers on the loopback: the mapper's round ends without a mapping.
    EXPECT_TRUE(waitUntil([&] { return statusLine() == "No public mapping. No router answered."; })) << statusLine();
}

TEST_F(ReverseConnectionStatusTest, MappingSwitchedOffStopsTheMapperAndForgetsTheMapping) {
    setPreference(PreferenceKeys::allowReversePortMapping, true);
    ASSERT_EQ(mapper.portMappings().size(), 1U);

    setPreference(PreferenceKeys::allowReversePortMapping, false);

    EXPECT_EQ(statusLine(), "Portmapping not used.");
    EXPECT_TRUE(mapper.portMappings().empty());
    // A round still on its way tells the line nothing more.
    EXPECT_TRUE(mapper.waitUntilIdle(std::chrono::steady_clock::now() + std::chrono::seconds(60)));
    QCoreApplication::processEvents();
    EXPECT_EQ(statusLine(), "Portmapping not used.");
}

TEST_F(ReverseConnectionStatusTest, MapperBeginningWorkShowsThatThePortIsChecked) {
    platform::NotificationCenter::defaultCenter().post(PortMapper::didStartWorkNotification, &mapper);
    EXPECT_EQ(statusLine(), "Checking port status...");
}

TEST_F(ReverseConnectionStatusTest, ChangedPortTakesEffectAfterSwitchingOffAndOn) {
    const std::uint16_t other = platform::testpeers::freeLoopbackPort();
    setPreference(PreferenceKeys::reversePortNumber, static_cast<int>(other));
    EXPECT_EQ(controller->listenerPort(), reversePort);

    setPreference(PreferenceKeys::allowReverseConnection, false);
    EXPECT_EQ(controller->listenerPort(), std::nullopt);
    setPreference(PreferenceKeys::allowReverseConnection, true);
    EXPECT_EQ(controller->listenerPort(), other);
}

}  // namespace
}  // namespace teleskiff
