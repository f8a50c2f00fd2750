// Discovery over a scripted daemon, one order of events per row: what the host list holds
// afterwards, which servers were announced (and whether their entries were listed then), and the
// log lines.

#include "BonjourDetection.h"
#include "BoundEditor.h"
#include "HostListFixture.h"
#include "LogCapture.h"
#include "LoggedMessages.h"
#include "NotificationCenter.h"
#include "ObserverRegistration.h"
#include "PreferenceKeys.h"
#include "QBXDragArrayController.h"
#include "ResourceFolder.h"
#include "ScriptedDiscoveryBackend.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

namespace teleskiff {
namespace {

using platform::bonjour::IpProtocol;
using platform::bonjour::ResolvedAddress;
using platform::bonjour::ResolvedService;
using platform::bonjour::ServiceInstance;
using platform::bonjour::TxtRecord;
using platform::plist::Dictionary;
using platform::plist::Value;

// The two service types browsed. One server announced under both still gives one entry, as
// OneServerUnderBothTypesIsOneEntryAndEitherRemovalClearsTheImage expects.
constexpr const char* rfb = "_rfb._tcp";
constexpr const char* vnc = "_vnc._tcp";
// The same name and type on another interface index is a second instance of one service, which
// InstancesOfOneServiceAreCounted relies on.
constexpr int loopbackInterface = 1;
constexpr int ethernetInterface = 2;

// Builds an instance in the "local" domain. The defaults give the rfb Office instance on loopback
// over IPv4 that most rows use.
ServiceInstance instance(const std::string& name, const char* type = rfb, int interfaceIndex = loopbackInterface,
                         IpProtocol protocol = IpProtocol::IPv4) {
    return {{name, type, "local"}, interfaceIndex, protocol};
}

ResolvedAddress ipv4(const char* text, std::uint16_t port = 5900) {
    // The four bytes are written in network order by inet_pton from the dotted text.
    ResolvedAddress address{AF_INET, std::vector<std::uint8_t>(4), port, {}};
    inet_pton(AF_INET, text, address.bytes.data());
    return address;
}

// The interface name becomes the %-suffix of a link-local address in the entry: fe80::5 on eth0 is
// listed as fe80::5%eth0. fe80::9 with no name is left out with a log line.
ResolvedAddress ipv6(const char* text, std::uint16_t port = 5900, std::string interfaceName = {}) {
    ResolvedAddress address{AF_INET6, std::vector<std::uint8_t>(16), port, std::move(interfaceName)};
    inet_pton(AF_INET6, text, address.bytes.data());
    return address;
}

ResolvedService office(std::vector<ResolvedAddress> addresses = {ipv4("192.168.1.5")}, TxtRecord txt = {}) {
    return {"office.local", std::move(addresses), std::move(txt)};
}

// ---- the steps of a row -------------------------------------------------------------------------

struct Start {};
// Each step is one call in run: starting or stopping detection, an event of the scripted backend,
// or a call on the controller.
struct Stop {};
struct Announce { ServiceInstance instance; };
struct Withdraw { ServiceInstance instance; };
struct Answer { ServiceInstance instance; ResolvedService resolved; };
struct Fail { ServiceInstance instance; };
struct BeginEditing {};
struct EndEditing {};
// The user names the entry of `bonjourName` `hostName`.
struct Rename { std::string bonjourName; std::string hostName; };
// The list shows only entries matching `text`.
struct Search { std::string text; };
using Step = std::variant<Start, Stop, Announce, Withdraw, Answer, Fail, BeginEditing, EndEditing, Rename, Search>;

// ---- what the host list holds afterwards ----------------------------------------------------------

enum class Image { none, bonjour, panelcast };

// The keys discovery writes into one entry, as a row expects them. Type 1 with the Bonjour image
// is a plain server. A panelcast server gets type 2 and its own image.
struct Entry {
    std::string hostName;
    std::string bonjourName;
    std::string addresses;
    std::string port;
    std::int64_t type = 1;
    Image image = Image::bonjour;
};

// One row: the list stored before the start, the steps, and the three expectations the single test
// checks.
struct DetectionCase {
    const char* name;
    std::vector<Dictionary> stored;  // the host list before the start
    std::vector<Step> steps;
    std::vector<Entry> entries;       // the whole list, in order
    std::vector<std::string> announced;  // "bonjourname", each listed when announced
    // Only these lines are checked, and other log messages may appear freely.
    std::vector<std::string> logged{};   // among the log's messages, each as often as here
};

// Makes gtest name the row in its output instead of dumping the struct's bytes.
void PrintTo(const DetectionCase& value, std::ostream* out) { *out << value.name; }

Value imagePath(Image image) {
    switch (image) {
    case Image::bonjour: return ResourceFolder::file(BonjourDetection::statusBonjourImage, "png").string();
    case Image::panelcast: return ResourceFolder::file(BonjourDetection::statusPanelcastImage, "png").string();
    case Image::none: break;
    }
    // Image::none gives an empty Value, but expected() never asks for it and leaves the key out
    // instead.
    return Value();
}

// Every expected entry has bonjourEditable "NO". The port and addresses are strings, while the
// type is a number.
Dictionary expected(const Entry& entry) {
    Dictionary values{{PreferenceKeys::hostName, entry.hostName},
                      {PreferenceKeys::bonjourName, entry.bonjourName},
                      {PreferenceKeys::networkAddresses, entry.addresses},
                      {PreferenceKeys::portNumber, entry.port},
                      {PreferenceKeys::bonjourEditable, "NO"},
                      {PreferenceKeys::connectionType, entry.type}};
    // No image means the key must be absent, because discoveredPart copies only the keys an entry
    // holds.
    if (entry.image != Image::none) values.emplace(PreferenceKeys::connectionImage, imagePath(entry.image));
    return values;
}

// The keys discovery writes, of an entry of the list.
Dictionary discoveredPart(const HostEntry& entry) {
    Dictionary values;
    for (const char* key : {PreferenceKeys::hostName, PreferenceKeys::bonjourName, PreferenceKeys::networkAddresses,
                            PreferenceKeys::portNumber, PreferenceKeys::bonjourEditable, PreferenceKeys::connectionType,
                            PreferenceKeys::connectionImage}) {
        // Keys the entry lacks stay absent. Other keys, such as those of a stored entry, never
        // enter the comparison, and a cleared image must be removed, not left empty.
        if (entry.contains(key)) values.emplace(key, entry.value(key));
    }
    return values;
}

// Does nothing of its own: only its address is registered with the controller as an edit in
// progress.
class Editor : public BoundEditor {
public:
    void commitEditing() override {}
};

class BonjourDetectionTest : public HostListFixture, public testing::WithParamInterface<DetectionCase> {
protected:
    // The stored hosts go into the preferences before the controller is made from them, and before
    // detection is attached to the controller and the scripted backend.
    void SetUp() override {
        HostListFixture::SetUp();
        storeHosts(GetParam().stored);
        controller = std::make_unique<QBXDragArrayController>(preferences());
        detection = std::make_unique<BonjourDetection>(*controller, backend);
        // Every availability notification is recorded for the whole test, whoever sends it.
        announcements = platform::ObserverRegistration(
            platform::NotificationCenter::defaultCenter(), BonjourDetection::QBXBonjourDetectedAvailableServerNotification,
            nullptr, [this](const platform::Notification& notification) { heard(notification.sender); });
    }

    // Records the announced entry's Bonjour name, or "(not listed)" when the sender is not yet in
    // the controller's content. This catches an announcement made before its entry lands, for
    // example one held back by an edit.
    void heard(const void* sender) {
        const auto& listed = controller->contentObjects();
        const auto entry = std::find_if(listed.begin(), listed.end(),
                                        [sender](const HostEntryHandle& candidate) { return candidate.get() == sender; });
        announced.push_back(entry == listed.end() ? "(not listed)" : (*entry)->value(PreferenceKeys::bonjourName).toString());
    }

    void run(const Step& step) {
        // For each kind of step only one branch is compiled, so each step makes exactly one call.
        std::visit(
            [this](const auto& action) {
                using Action = std::decay_t<decltype(action)>;
                if constexpr (std::is_same_v<Action, Start>) detection->start();
                if constexpr (std::is_same_v<Action, Stop>) detection->stop();
                if constexpr (std::is_same_v<Action, Announce>) backend.announce(action.instance);
                if constexpr (std::is_same_v<Action, Withdraw>) backend.withdraw(action.instance);
                if constexpr (std::is_same_v<Action, Answer>) backend.answer(action.instance, action.resolved);
                if constexpr (std::is_same_v<Action, Fail>) backend.fail(action.instance);
                if constexpr (std::is_same_v<Action, BeginEditing>) controller->objectDidBeginEditing(&editor);
                if constexpr (std::is_same_v<Action, EndEditing>) controller->objectDidEndEditing(&editor);
                if constexpr (std::is_same_v<Action, Rename>) rename(action);
                if constexpr (std::is_same_v<Action, Search>) controller->search(QString::fromStdString(action.text));
            },
            step);
    }

    void rename(const Rename& rename) {
        // Goes through contentObjects, so entries hidden by a search are renamed too. Every entry
        // with that Bonjour name is changed.
        for (const HostEntryHandle& entry : controller->contentObjects()) {
            if (entry->value(PreferenceKeys::bonjourName) == Value(rename.bonjourName))
                entry->setValue(PreferenceKeys::hostName, rename.hostName);
        }
    }

    platform::bonjour::ScriptedDiscoveryBackend backend;
    std::unique_ptr<QBXDragArrayController> controller;
    std::unique_ptr<BonjourDetection> detection;
    Editor editor;
    platform::ObserverRegistration announcements;
    std::vector<std::string> announced;
};

TEST_P(BonjourDetectionTest, HostListAnnouncementsAndLogFollowTheDaemon) {
    // The capture starts before the first step, so every line the steps log is seen.
    const platform::LogCapture log;

    for (const Step& step : GetParam().steps) run(step);

    std::vector<Dictionary> entries;
    // The order is compared too. In TwoServersOnOneHostByPort the server resolved first, the one
    // on 5901, comes first.
    for (const HostEntryHandle& entry : controller->contentObjects()) entries.push_back(discoveredPart(*entry));
    std::vector<Dictionary> wanted;
    for (const Entry& entry : GetParam().entries) wanted.push_back(expected(entry));
    EXPECT_EQ(entries, wanted);
    EXPECT_EQ(announced, GetParam().announced);
    const std::vector<std::string> messages = loggedMessages(log);
    // Each listed line must appear in the log as often as in the list. The two "different ports"
    // lines of TheFirstAddresssPortWinsOverOthers therefore require exactly two.
    for (const std::string& line : GetParam().logged) {
        EXPECT_EQ(std::count(messages.begin(), messages.end(), line),
                  std::count(GetParam().logged.begin(), GetParam().logged.end(), line))
            << line << "\n"
            << testing::PrintToString(messages);
    }
}

// Office on loopback and on ethernet over IPv4 and IPv6, Office under the vnc type, and a second
// server on the same host.
const ServiceInstance officeRfb = instance("Office");
const ServiceInstance officeRfbEthernet = instance("Office", rfb, ethernetInterface);
const ServiceInstance officeRfbEthernet6 = instance("Office", rfb, ethernetInterface, IpProtocol::IPv6);
const ServiceInstance officeVnc = instance("Office", vnc);
const ServiceInstance secondScreen = instance("Second screen");

// officeRfb resolved with office(): the name is office.local with ".local" dropped, the addresses
// are the host name then the IP, and the port is 5900.
const Entry shownOffice{"office", "office", "office.local, 192.168.1.5", "5900"};

// The same entry with another image, or with none once the server has gone.
Entry withImage(Entry entry, Image image) {
    entry.image = image;
    return entry;
}

// The rows show several rules. A withdrawn server keeps its entry but loses the image, and an
// entry shown again is updated in place. A user's host name survives. A stop clears images and
// drops pending resolutions. Only "programname" equal to "panelcast" marks panelcast. Additions
// are announced once they land. A stored entry hidden by search is updated, not doubled. IPv4
// addresses come before IPv6, and unusable addresses are left out. The first address's port wins.
// A server with no usable address gets no entry.
INSTANTIATE_TEST_SUITE_P(
    Orders, BonjourDetectionTest,
    testing::Values(
        DetectionCase{"FoundThenResolved", {}, {Start{}, Announce{officeRfb}, Answer{officeRfb, office()}}, {shownOffice}, {"office"}},
        DetectionCase{"BothTypesAreBrowsedOnlyOnceStarted",
                      {},
                      {Announce{officeRfb}, Start{}, Start{}, Announce{officeVnc}, Answer{officeVnc, office()}},
                      {shownOffice},
                      {"office"}},
        DetectionCase{"ALaterInstanceOfAShownServiceChangesNothing",
                      {},
                      {Start{}, Announce{officeRfb}, Answer{officeRfb, office()}, Announce{officeRfbEthernet},
                       Answer{officeRfbEthernet, office({ipv4("10.0.0.7")})}},
                      {shownOffice},
                      {"office"}},
        DetectionCase{"ShownAgainAfterARemovalUpdatesTheSameEntry",
                      {},
                      {Start{}, Announce{officeRfb}, Answer{officeRfb, office()}, Withdraw{officeRfb}, Announce{officeRfb},
                       Answer{officeRfb, office({ipv4("10.0.0.7")})}},
                      {{"office", "office", "office.local, 10.0.0.7", "5900"}},
                      {"office", "office"}},
        DetectionCase{"RemovedWhilePending",
                      {},
                      {Start{}, Announce{officeRfb}, Withdraw{officeRfb}, Answer{officeRfb, office()}},
                      {},
                      {}},
        DetectionCase{"RemovedWhileShownKeepsTheEntryWithoutItsImage",
                      {},
                      {Start{}, Announce{officeRfb}, Answer{officeRfb, office()}, Withdraw{officeRfb}},
                      {withImage(shownOffice, Image::none)},
                      {"office"}},
        DetectionCase{"AResolutionThatFailedLeavesTheServicePending",
                      {},
                      {Start{}, Announce{officeRfb}, Fail{officeRfb}, Withdraw{officeRfb}, Announce{officeRfb},
                       Answer{officeRfb, office()}},
                      {shownOffice},
                      {"office"}},
        DetectionCase{"InstancesOfOneServiceAreCounted",
                      {},
                      {Start{}, Announce{officeRfb}, Announce{officeRfbEthernet6},
                       Answer{officeRfbEthernet6, office({ipv6("fe80::5", 5900, "eth0")})}, Answer{officeRfb, office()},
                       Withdraw{officeRfb}},
                      {{"office", "office", "office.local, 192.168.1.5, fe80::5%eth0", "5900"}},
                      {"office"}},
        DetectionCase{"TheServiceGoesWithItsLastInstance",
                      {},
                      {Start{}, Announce{officeRfb}, Announce{officeRfbEthernet}, Answer{officeRfb, office()},
                       Answer{officeRfbEthernet, office()}, Withdraw{officeRfbEthernet}, Withdraw{officeRfb}},
                      {withImage(shownOffice, Image::none)},
                      {"office"}},
        DetectionCase{"OneServerUnderBothTypesIsOneEntryAndEitherRemovalClearsTheImage",
                      {},
                      {Start{}, Announce{officeRfb}, Answer{officeRfb, office()}, Announce{officeVnc},
                       Answer{officeVnc, office()}, Withdraw{officeVnc}},
                      {withImage(shownOffice, Image::none)},
                      {"office", "office"}},
        DetectionCase{"TwoServersOnOneHostByPort",
                      {},
                      {Start{}, Announce{officeRfb}, Announce{secondScreen}, Answer{secondScreen, office({ipv4("192.168.1.5", 5901)})},
                       Answer{officeRfb, office()}},
                      {{"office:5901", "office:5901", "office.local, 192.168.1.5", "5901"}, shownOffice},
                      {"office:5901", "office"}},
        DetectionCase{"AHostNameTheUserChangedSurvivesTheNextShow",
                      {},
                      {Start{}, Announce{officeRfb}, Answer{officeRfb, office()}, Rename{"office", "Front desk"},
                       Withdraw{officeRfb}, Announce{officeRfb}, Answer{officeRfb, office({ipv4("10.0.0.7")})}},
                      {{"Front desk", "office", "office.local, 10.0.0.7", "5900"}},
                      {"office", "office"}},
        DetectionCase{"StopThenStartReportsTheServersAgain",
                      {},
                      {Start{}, Announce{officeRfb}, Answer{officeRfb, office()}, Stop{}, Announce{secondScreen}, Start{},
                       Announce{officeRfb}, Answer{officeRfb, office()}},
                      {shownOffice},
                      {"office", "office"}},
        DetectionCase{"StopClearsTheImagesAndForgetsWhatIsPending",
                      {},
                      {Start{}, Announce{officeRfb}, Answer{officeRfb, office()}, Announce{secondScreen}, Stop{},
                       Answer{secondScreen, office({ipv4("192.168.1.5", 5901)})}},
                      {withImage(shownOffice, Image::none)},
                      {"office"}},
        DetectionCase{"PanelcastByItsProgramName",
                      {},
                      {Start{}, Announce{officeRfb}, Answer{officeRfb, office({ipv4("192.168.1.5")}, {{"programname", "panelcast"}})}},
                      {{"office", "office", "office.local, 192.168.1.5", "5900", 2, Image::panelcast}},
                      {"office"}},
        DetectionCase{"AnotherProgramNameIsAPlainServer",
                      {},
                      {Start{}, Announce{officeRfb}, Answer{officeRfb, office({ipv4("192.168.1.5")}, {{"programname", "Panelcast"}})}},
                      {shownOffice},
                      {"office"}},
        DetectionCase{"PanelcastUnderAnotherKeyIsAPlainServer",
                      {},
                      {Start{}, Announce{officeRfb}, Answer{officeRfb, office({ipv4("192.168.1.5")}, {{"program", "panelcast"}})}},
                      {shownOffice},
                      {"office"}},
        DetectionCase{"APanelcastServerNoLongerSoIsPlainAgain",
                      {},
                      {Start{}, Announce{officeRfb}, Answer{officeRfb, office({ipv4("192.168.1.5")}, {{"programname", "panelcast"}})},
                       Withdraw{officeRfb}, Announce{officeRfb}, Answer{officeRfb, office()}},
                      {shownOffice},
                      {"office", "office"}},
        DetectionCase{"AnAdditionHeldBackByAnEditIsAnnouncedWhenItLands",
                      {},
                      {Start{}, BeginEditing{}, Announce{officeRfb}, Answer{officeRfb, office()}, Announce{officeVnc},
                       Answer{officeVnc, office()}, EndEditing{}},
                      {shownOffice},
                      {"office"}},
        DetectionCase{"AHeldAdditionWhoseServerWentAwayIsNotAnnounced",
                      {},
                      {Start{}, BeginEditing{}, Announce{officeRfb}, Answer{officeRfb, office()}, Withdraw{officeRfb},
                       EndEditing{}},
                      {withImage(shownOffice, Image::none)},
                      {}},
        DetectionCase{"AStoredEntryHiddenBySearchIsUpdatedNotDoubled",
                      {{{PreferenceKeys::hostName, "My office"}, {PreferenceKeys::bonjourName, "office"},
                        {PreferenceKeys::networkAddresses, "office.local, 192.168.1.4"}}},
                      {Search{"nothing like it"}, Start{}, Announce{officeRfb}, Answer{officeRfb, office()}},
                      {{"My office", "office", "office.local, 192.168.1.5", "5900"}},
                      {"office"}},
        DetectionCase{"AddressesThatCannotBeWrittenAreLeftOutWithTheirLogLines",
                      {},
                      {Start{}, Announce{officeRfb},
                       Answer{officeRfb, office({ipv6("2001:db8::7"), ResolvedAddress{AF_INET, {10, 0, 0}, 5900, {}},
                                                 ipv6("fe80::9"), ResolvedAddress{AF_UNIX, {1, 2}, 5900, {}}, ipv4("10.0.0.7")})}},
                      {{"office", "office", "office.local, 10.0.0.7, 2001:db8::7", "5900"}},
                      {"office"},
                      {"Could not format IPv4 address to: {family = 2; address = <0a0000>; port = 5900}",
                       "Could not format IPv6 address to: {family = 10; address = <fe800000000000000000000000000009>; port = 5900}",
                       "Could not resolve address to ip due to unknown protocol: {family = 1; address = <0102>; port = 5900}"}},
        DetectionCase{"TheFirstAddresssPortWinsOverOthers",
                      {},
                      {Start{}, Announce{officeRfb},
                       Answer{officeRfb, office({ipv4("192.168.1.5", 5901), ipv4("10.0.0.7", 5902), ipv6("2001:db8::7", 5903)})}},
                      {{"office:5901", "office:5901", "office.local, 192.168.1.5, 10.0.0.7, 2001:db8::7", "5901"}},
                      {"office:5901"},
                      {"found weird network service with different ports.", "found weird network service with different ports."}},
        DetectionCase{"AServerWithNoUsableAddressIsNotShown",
                      {},
                      {Start{}, Announce{officeRfb}, Answer{officeRfb, office({ResolvedAddress{AF_UNIX, {1}, 5900, {}}})}},
                      {},
                      {}}),
    [](const testing::TestParamInfo<DetectionCase>& info) { return std::string(info.param.name); });

// ---- names ----------------------------------------------------------------------------------------------

struct NameCase {
    const char* name;
    const char* hostName;
    const char* port;
    // The name entryName must return for hostName and port.
    const char* entryName;
};

// Makes gtest name the row in its output.
void PrintTo(const NameCase& value, std::ostream* out) { *out << value.name; }

class EntryNameTest : public testing::TestWithParam<NameCase> {};

// entryName drops one trailing ".local", with or without the final dot, and adds ":port" unless
// the port is 5900. For example, office.local with 5901 gives office:5901.
TEST_P(EntryNameTest, DropsOneLocalSuffixAndAddsAPortOtherThan5900) {
    EXPECT_EQ(BonjourDetection::entryName(GetParam().hostName, GetParam().port), GetParam().entryName);
}

// OnlyTheEnd and OnlyOnce check that just one suffix at the very end is removed. AnotherDomain
// checks that other domains stay whole and still get the port.
INSTANTIATE_TEST_SUITE_P(Names, EntryNameTest,
                         testing::Values(NameCase{"AvahisForm", "office.local", "5900", "office"},
                                         NameCase{"WithTheFinalDot", "office.local.", "5900", "office"},
                                         NameCase{"AnotherPort", "office.local", "5901", "office:5901"},
                                         NameCase{"OnlyTheEnd", "a.local.b.local", "5900", "a.local.b"},
                                         NameCase{"OnlyOnce", "office.local.local.", "5900", "office.local"},
                                         NameCase{"AnotherDomain", "office.example.org", "22", "office.example.org:22"},
                                         NameCase{"NoDomain", "localhost", "5900", "localhost"}),
                         [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace teleskiff
