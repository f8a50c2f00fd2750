/*
 * Finds one UPnP Internet gateway device and talks to it through miniupnpc. discover() is the only
 * way to get a gateway: it searches, lets UPNP_GetValidIGD pick a usable device, and keeps the
 * control URLs, service data and this host's LAN address it reports. Later calls send requests to
 * that control URL for the first service found; map() also records in failure_ why it got no port.
 */
#include "UpnpGateway.h"

#include <miniupnpc/upnpcommands.h>
#include <miniupnpc/upnperrors.h>

#include <array>
#include <string>

namespace platform::portmap {

namespace {

constexpr const char* gatewayDeviceType = "urn:schemas-upnp-org:device:InternetGatewayDevice:1";
constexpr const char* mappingDescription = "Teleskiff";
// Routers of the first IGD version may take only mappings without an end.
constexpr int onlyPermanentLeasesSupported = 725;
// UPNP_GetValidIGD's answers for a gateway whose outside link is up, and one whose link is not.
constexpr int connectedGateway = 1;
constexpr int disconnectedGateway = 2;
// Passed to the search as its multicast TTL.
constexpr unsigned char searchHops = 2;

const char* protocolName(TransportProtocol protocol) { return protocol == TransportProtocol::tcp ? "TCP" : "UDP"; }

// Frees the found device list on every return from discover(), the early ones included; the
// gateway keeps only what the look-up wrote into its own members.
struct DeviceList {
    UPNPDev* devices = nullptr;
    ~DeviceList() { freeUPNPDevlist(devices); }
};

}  // namespace

UpnpGateway::Discovery UpnpGateway::discover(std::chrono::milliseconds searchTime) {
    int error = 0;
    // The wait is given in milliseconds as an int; the default interface and any local port are
    // used, and IPv6 is off.
    const DeviceList found{upnpDiscoverDevice(gatewayDeviceType, static_cast<int>(searchTime.count()), nullptr, nullptr,
                                              UPNP_LOCAL_PORT_ANY, 0, searchHops, &error)};
    if (found.devices == nullptr) return {nullptr, MappingFailure::noGatewayAnswered};
    // Built before the look-up so that UPNP_GetValidIGD writes straight into its members.
    std::unique_ptr<UpnpGateway> gateway(new UpnpGateway());
    std::array<char, 64> lanAddress{};
    const int valid = UPNP_GetValidIGD(found.devices, &gateway->urls_, &gateway->data_, lanAddress.data(),
                                       static_cast<int>(lanAddress.size()));
    // The destructor frees whatever the look-up filled in.
    if (valid == disconnectedGateway) return {nullptr, MappingFailure::gatewayRefused};
    // Any other result, including no device that counts as a gateway, is treated as no answer.
    if (valid != connectedGateway) return {nullptr, MappingFailure::noGatewayAnswered};
    // This host's address as the gateway sees it, sent by map() as the internal client.
    gateway->lanAddress_ = lanAddress.data();
    return {std::move(gateway), MappingFailure::none};
}

UpnpGateway::~UpnpGateway() { FreeUPNPUrls(&urls_); }

std::optional<std::string> UpnpGateway::externalIPAddress() const {
    std::array<char, 40> address{};
    // An empty answer counts as no address, so callers never get an empty string.
    if (UPNP_GetExternalIPAddress(urls_.controlURL, data_.first.servicetype, address.data()) != UPNPCOMMAND_SUCCESS ||
        address[0] == '\0')
        return std::nullopt;
    return std::string(address.data());
}

std::optional<std::uint16_t> UpnpGateway::map(TransportProtocol protocol, std::uint16_t localPort,
                                              std::uint16_t externalPort, std::uint32_t lease) {
    const std::string external = std::to_string(externalPort);
    const std::string local = std::to_string(localPort);
    auto add = [&](std::uint32_t seconds) {
        return UPNP_AddPortMapping(urls_.controlURL, data_.first.servicetype, external.c_str(), local.c_str(),
                                   lanAddress_.c_str(), mappingDescription, protocolName(protocol), nullptr,
                                   std::to_string(seconds).c_str());
    };
    int result = add(lease);
    // A router refusing a 3600-second lease with 725 is asked again with 0, a mapping without an
    // end; that second answer decides.
    if (result == onlyPermanentLeasesSupported) result = add(0);
    if (result == UPNPCOMMAND_SUCCESS) {
        failure_ = MappingFailure::none;
        // Only the requested port is ever asked for, so success returns the argument unchanged.
        return externalPort;
    }
    // miniupnpc's own failures (no HTTP answer, one it cannot read) are negative; the device's
    // UPnP error codes positive.
    failure_ = result > 0 ? MappingFailure::gatewayRefused : MappingFailure::noGatewayAnswered;
    return std::nullopt;
}

bool UpnpGateway::unmap(TransportProtocol protocol, std::uint16_t externalPort) const {
    const std::string external = std::to_string(externalPort);
    // Deletes by external port and protocol alone, without a remote host.
    return UPNP_DeletePortMapping(urls_.controlURL, data_.first.servicetype, external.c_str(), protocolName(protocol),
                                  nullptr) == UPNPCOMMAND_SUCCESS;
}

}  // namespace platform::portmap
