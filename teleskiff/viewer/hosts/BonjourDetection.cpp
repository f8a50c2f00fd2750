/*
 * Two browsers feed this object as their delegate, one for each service type. A found service name
 * waits in netServiceToAddArray_ until its resolution arrives. It then moves to
 * netServiceShownDictionary_, paired with the host entry it wrote, and a removal or stop takes it
 * out again. Entries are matched by their "bonjourname" value, both in the controller's content
 * and in heldEntries_, so a server reuses the entry it had before. The announcement of a new entry
 * waits until the controller has really listed it.
 */
#include "BonjourDetection.h"

#include "DiscoveryBackend.h"
#include "EngineLog.h"
#include "NotificationCenter.h"
#include "PreferenceKeys.h"
#include "QBXDragArrayController.h"
#include "ResourceFolder.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

namespace teleskiff {

using platform::bonjour::ResolvedAddress;
using platform::bonjour::ResolvedService;
using platform::bonjour::ServiceBrowser;
using platform::bonjour::ServiceName;
using platform::plist::Value;

namespace {

// Class operations log with the class as their object.
const char detectionClass = 0;

// Compared through Value::toInteger rather than as text, in entryName.
constexpr const char* defaultPortNumber = "5900";
// Only one suffix is removed: "studio.local." becomes "studio" and "a.local.local" becomes
// "a.local".
constexpr const char* localDomainSuffixes[] = {".local.", ".local"};
constexpr const char* addressSeparator = ", ";
constexpr const char* notEditable = "NO";
// HostListFilter hides any entry carrying this key, whatever its value, while discovered hosts are
// hidden.
constexpr const char* programNameKey = "programname";
// The TXT value's bytes, which are "panelcast" in ISO Latin-1 as in ASCII.
constexpr const char* panelcastProgramName = "panelcast";
constexpr std::int64_t bonjourConnectionType = 1;
constexpr std::int64_t panelcastConnectionType = 2;
// numericText checks these byte counts before inet_ntop reads the bytes.
constexpr std::size_t ipv4AddressSize = 4;
constexpr std::size_t ipv6AddressSize = 16;

// For log lines: what the daemon gave, byte by byte.
std::string describe(const ResolvedAddress& address) {
    std::string bytes;
    for (const std::uint8_t byte : address.bytes) {
        // Two hex digits plus the terminator, e.g. byte 10 gives "0a".
        std::array<char, 3> hex{};
        std::snprintf(hex.data(), hex.size(), "%02x", byte);
        bytes += hex.data();
    }
    std::string text = "{family = " + std::to_string(address.family) + "; address = <" + bytes +
                       ">; port = " + std::to_string(address.port);
    if (!address.interfaceName.empty()) text += "; interface = " + address.interfaceName;
    return text + "}";
}

std::optional<std::string> numericText(const ResolvedAddress& address, std::size_t size) {
    // A byte count that does not match the family yields no text, so inet_ntop never reads past
    // the bytes given.
    if (address.bytes.size() != size) return std::nullopt;
    std::array<char, 1024> text{};
    if (!inet_ntop(address.family, address.bytes.data(), text.data(), text.size())) return std::nullopt;
    return std::string(text.data());
}

std::optional<std::string> ipv6Text(const ResolvedAddress& address) {
    std::optional<std::string> text = numericText(address, ipv6AddressSize);
    if (!text) return std::nullopt;
    in6_addr bytes{};
    std::copy(address.bytes.begin(), address.bytes.end(), bytes.s6_addr);
    // A link-local address gets its interface appended, e.g. "fe80::1" on "eth0" becomes
    // "fe80::1%eth0". Without an interface the address is dropped, and its caller logs it.
    if (!IN6_IS_ADDR_LINKLOCAL(&bytes)) return text;
    // Linux reaches a link-local address only through a named interface.
    if (address.interfaceName.empty()) return std::nullopt;
    return *text + "%" + address.interfaceName;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) {
        if (!text.empty()) text += addressSeparator;
        text += part;
    }
    return text;
}

}  // namespace

BonjourDetection::BonjourDetection(QBXDragArrayController& hostArrayController,
                                   platform::bonjour::DiscoveryBackend& backend)
    : hostArrayController_(hostArrayController),
      rfbNetServiceBrowser_(std::make_unique<ServiceBrowser>(backend, static_cast<ServiceBrowser::Delegate&>(*this))),
      vncNetServiceBrowser_(std::make_unique<ServiceBrowser>(backend, static_cast<ServiceBrowser::Delegate&>(*this))) {
    // The controller reports entries it has finally listed, so held entries can be announced.
    connect(&hostArrayController_, &QBXDragArrayController::heldObjectsAdded, this, &BonjourDetection::heldEntriesAdded);
}

BonjourDetection::~BonjourDetection() = default;

void BonjourDetection::start() {
    rfbNetServiceBrowser_->searchForServices(rfbServiceType);
    vncNetServiceBrowser_->searchForServices(vncServiceType);
}

// Clearing the pending names makes any resolution still on its way a no-op in serviceResolved.
// Entries stay in the list and only lose their status image.
void BonjourDetection::stop() {
    rfbNetServiceBrowser_->stop();
    vncNetServiceBrowser_->stop();
    netServiceToAddArray_.clear();
    // The names are copied first because removeNetServiceFromArrayController erases from the map
    // being walked.
    std::vector<ServiceName> shown;
    for (const auto& [service, entry] : netServiceShownDictionary_) shown.push_back(service);
    for (const ServiceName& service : shown) removeNetServiceFromArrayController(service);
    netServiceShownDictionary_.clear();
}

// ---- the browsers' news ---------------------------------------------------------------------------

// A service is found without its addresses: each is resolved first.
void BonjourDetection::serviceFound(ServiceBrowser& browser, const ServiceName& service) {
    // A repeated report for a name already pending or shown starts no second resolution.
    if (isPending(service) || netServiceShownDictionary_.contains(service)) return;
    netServiceToAddArray_.push_back(service);
    browser.resolve(service, resolveTimeout);
}

void BonjourDetection::serviceResolved(ServiceBrowser&, const ServiceName& service, const ResolvedService& resolved) {
    // A resolution for a service removed or stopped in the meantime is ignored.
    if (!isPending(service)) return;
    addNetServiceToArrayController(service, resolved);
    // The name leaves the pending list even when no entry was written (no usable address), so a
    // later report resolves it again.
    std::erase(netServiceToAddArray_, service);
}

void BonjourDetection::serviceRemoved(ServiceBrowser&, const ServiceName& service) {
    // Dropping the pending name makes a late resolution a no-op. A shown entry stays in the list
    // and only loses its status image.
    std::erase(netServiceToAddArray_, service);
    if (netServiceShownDictionary_.contains(service)) removeNetServiceFromArrayController(service);
}

bool BonjourDetection::isPending(const ServiceName& service) const {
    return std::find(netServiceToAddArray_.begin(), netServiceToAddArray_.end(), service) != netServiceToAddArray_.end();
}

// ---- the host list ------------------------------------------------------------------------------------

std::string BonjourDetection::entryName(const std::string& hostName, const std::string& portNumber) {
    std::string name = hostName;
    for (const std::string_view suffix : localDomainSuffixes) {
        if (name.ends_with(suffix)) {
            name.resize(name.size() - suffix.size());
            break;
        }
    }
    // "studio.local." with port "5901" gives "studio:5901"; with "5900" it gives "studio".
    if (Value(portNumber).toInteger() != Value(defaultPortNumber).toInteger()) name += ":" + portNumber;
    return name;
}

void BonjourDetection::addNetServiceToArrayController(const ServiceName& service, const ResolvedService& resolved) {
    // A second resolution for a service already shown changes nothing.
    if (netServiceShownDictionary_.contains(service)) return;
    const std::vector<AddressRecord> records = convertAddressesToDictionaryArray(resolved.addresses);
    // Nothing to connect to: the server is not shown (the addresses' log lines say why).
    if (records.empty()) return;
    std::vector<std::string> addresses{resolved.hostName};
    for (const AddressRecord& record : records) {
        addresses.push_back(record.ipAddress);
        // Only the first record's port is used; a differing port is only logged.
        if (record.portNumber != records.front().portNumber) ENGINE_LOG("found weird network service with different ports.");
    }
    const std::string& port = records.front().portNumber;
    const std::string name = entryName(resolved.hostName, port);

    HostEntryHandle entry = entryNamed(name);
    const bool isNew = !entry;
    // Host name and bonjourname are set only on a new entry, so a reused entry keeps its
    // "hostname".
    if (isNew) {
        entry = hostArrayController_.newObject();
        entry->setValue(PreferenceKeys::hostName, name);
        entry->setValue(PreferenceKeys::bonjourName, name);
    }
    entry->setValue(PreferenceKeys::networkAddresses, joined(addresses));
    entry->setValue(PreferenceKeys::portNumber, port);
    entry->setValue(PreferenceKeys::bonjourEditable, notEditable);
    // This mapping is what removal and isShown later use to find the entry.
    netServiceShownDictionary_[service] = entry;

    const auto programName = resolved.txt.find(programNameKey);
    const bool panelcast = programName != resolved.txt.end() && programName->second == panelcastProgramName;
    entry->setValue(PreferenceKeys::connectionType, panelcast ? panelcastConnectionType : bonjourConnectionType);
    entry->setValue(PreferenceKeys::connectionImage,
                    ResourceFolder::file(panelcast ? statusPanelcastImage : statusBonjourImage, "png").string());

    // A new entry missing from contentObjects after addObject is held back by the controller;
    // heldEntriesAdded announces it once it lands.
    if (isNew) {
        hostArrayController_.addObject(entry);
        const auto& listed = hostArrayController_.contentObjects();
        // Held back while an entry is being edited: announced when it lands.
        if (std::find(listed.begin(), listed.end(), entry) == listed.end()) {
            heldEntries_.push_back(entry);
            return;
        }
    } else if (std::find(heldEntries_.begin(), heldEntries_.end(), entry) != heldEntries_.end()) {
        return;
    }
    announce(entry);
}

// The whole list, hidden entries too, then the entries still held back.
HostEntryHandle BonjourDetection::entryNamed(const std::string& name) const {
    const Value wanted(name);
    // Searching the held entries too stops a second service with the same name from creating a
    // duplicate while the first entry is held.
    for (const std::vector<HostEntryHandle>* entries : {&hostArrayController_.contentObjects(), &heldEntries_}) {
        const auto found = std::find_if(entries->begin(), entries->end(), [&](const HostEntryHandle& entry) {
            return entry->value(PreferenceKeys::bonjourName) == wanted;
        });
        if (found != entries->end()) return *found;
    }
    return nullptr;
}

void BonjourDetection::removeNetServiceFromArrayController(const ServiceName& service) {
    const auto shown = netServiceShownDictionary_.find(service);
    if (shown == netServiceShownDictionary_.end()) return;
    // A null Value removes the image key from the entry, which signals the change; the entry
    // itself stays.
    shown->second->setValue(PreferenceKeys::connectionImage, Value());
    netServiceShownDictionary_.erase(shown);
}

bool BonjourDetection::isShown(const HostEntry* entry) const {
    // Compares raw pointers, as the controller's signal hands over handles.
    return std::any_of(netServiceShownDictionary_.begin(), netServiceShownDictionary_.end(),
                       [entry](const auto& shown) { return shown.second.get() == entry; });
}

void BonjourDetection::heldEntriesAdded(const std::vector<HostEntryHandle>& entries) {
    for (const HostEntryHandle& entry : entries) {
        const auto held = std::find(heldEntries_.begin(), heldEntries_.end(), entry);
        // Entries held by the controller for other reasons are skipped.
        if (held == heldEntries_.end()) continue;
        heldEntries_.erase(held);
        // A held entry whose server was removed before it landed is not announced.
        if (isShown(entry.get())) announce(entry);
    }
}

void BonjourDetection::announce(const HostEntryHandle& entry) {
    // The sender is the raw entry pointer; the handle is not posted.
    platform::NotificationCenter::defaultCenter().post(QBXBonjourDetectedAvailableServerNotification, entry.get());
}

// ---- addresses -------------------------------------------------------------------------------------------

std::vector<BonjourDetection::AddressRecord> BonjourDetection::convertAddressesToDictionaryArray(
    const std::vector<ResolvedAddress>& addresses) {
    // Separate lists put every IPv4 record before any IPv6 one while keeping each family's order.
    std::vector<AddressRecord> ipv4Records;
    std::vector<AddressRecord> ipv6Records;
    for (const ResolvedAddress& address : addresses) {
        const std::string port = std::to_string(address.port);
        if (address.family == AF_INET) {
            if (const auto text = numericText(address, ipv4AddressSize)) {
                ipv4Records.push_back({*text, port});
            } else {
                // The describe text shows the raw family, bytes and port the daemon gave.
                ENGINE_LOG_FOR(&detectionClass, "Could not format IPv4 address to: %s", describe(address).c_str());
            }
        } else if (address.family == AF_INET6) {
            if (const auto text = ipv6Text(address)) {
                ipv6Records.push_back({*text, port});
            } else {
                ENGINE_LOG_FOR(&detectionClass, "Could not format IPv6 address to: %s", describe(address).c_str());
            }
        } else {
            // Families other than IPv4 and IPv6 give no record.
            ENGINE_LOG_FOR(&detectionClass, "Could not resolve address to ip due to unknown protocol: %s",
                           describe(address).c_str());
        }
    }
    ipv4Records.insert(ipv4Records.end(), ipv6Records.begin(), ipv6Records.end());
    return ipv4Records;
}

}  // namespace teleskiff
