/*
 * Wraps a libnatpmp handle for one gateway and turns each request into a blocking call with its
 * own deadline, which an interruption can end early. The constructor opens the handle and records
 * why opening failed. publicAddress, map and unmap each send one request and pass it to
 * awaitResponse. awaitResponse reads, retries and waits on the socket and a wake-up signal until
 * one of these happens: an answer of the expected type arrives, the gateway refuses, the deadline
 * passes, or the interruption is asked. Each request on an open handle resets failure_, so
 * failure() describes only the latest one.
 */
#include "NatPmpGateway.h"


#include <arpa/inet.h>
#include <poll.h>
#include <sys/time.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace platform::portmap {

namespace {

using Clock = std::chrono::steady_clock;

int protocolNumber(TransportProtocol protocol) {
    return protocol == TransportProtocol::tcp ? NATPMP_PROTOCOL_TCP : NATPMP_PROTOCOL_UDP;
}

std::uint16_t mappingResponseType(TransportProtocol protocol) {
    return protocol == TransportProtocol::tcp ? NATPMP_RESPTYPE_TCPPORTMAPPING : NATPMP_RESPTYPE_UDPPORTMAPPING;
}

// The codes libnatpmp gives for an answer whose result is not success: the gateway heard and
// declined.
bool isGatewaysRefusal(int result) {
    switch (result) {
    case NATPMP_ERR_UNSUPPORTEDVERSION:
    case NATPMP_ERR_UNSUPPORTEDOPCODE:
    case NATPMP_ERR_UNDEFINEDERROR:
    case NATPMP_ERR_NOTAUTHORIZED:
    case NATPMP_ERR_NETWORKFAILURE:
    case NATPMP_ERR_OUTOFRESOURCES:
        return true;
    default:
        return false;
    }
}

// libnatpmp's next retry, capped by our own deadline.
int millisecondsToWait(natpmp_t& handle, Clock::time_point deadline) {
    timeval untilRetry{};
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    // Without a retry time from libnatpmp, the wait runs to the deadline. A deadline already
    // passed gives 0, so poll does not block.
    if (getnatpmprequesttimeout(&handle, &untilRetry) != 0) return static_cast<int>(std::max<long>(left.count(), 0));
    const auto retry = std::chrono::seconds(untilRetry.tv_sec) + std::chrono::microseconds(untilRetry.tv_usec);
    // The retry is rounded up so poll does not wake just before libnatpmp is ready to resend. A
    // retry 250.4 ms away with 900 ms left waits 251 ms; one 2 s away with 900 ms left waits 900
    // ms.
    const auto wait = std::min(std::chrono::ceil<std::chrono::milliseconds>(retry), left);
    return static_cast<int>(std::max<long>(wait.count(), 0));
}

}  // namespace

NatPmpGateway::NatPmpGateway(const std::string& gateway) {
    in_addr forced{};
    // Only a string that parses as a dotted IPv4 address forces the gateway. An empty or
    // unparsable one falls back to the default route, with forced left zero.
    const bool force = !gateway.empty() && ::inet_pton(AF_INET, gateway.c_str(), &forced) == 1;
    const int opened = initnatpmp(&handle_, force ? 1 : 0, forced.s_addr);
    open_ = opened == 0;
    // A missing default route is kept apart from other failures: PortMapper ends its round on it
    // without searching for UPnP.
    if (opened == NATPMP_ERR_CANNOTGETGATEWAY) {
        failure_ = MappingFailure::noDefaultRoute;
    } else if (!open_) {
        failure_ = MappingFailure::noGatewayAnswered;
    }
}

NatPmpGateway::~NatPmpGateway() {
    if (open_) closenatpmp(&handle_);
}

std::optional<std::string> NatPmpGateway::publicAddress(const Interruption& interruption) {
    if (!open_) return std::nullopt;
    const std::optional<natpmpresp_t> response =
        awaitResponse(sendpublicaddressrequest(&handle_), NATPMP_RESPTYPE_PUBLICADDRESS, interruption);
    if (!response) return std::nullopt;
    std::array<char, INET_ADDRSTRLEN> text{};
    // INET_ADDRSTRLEN fits the longest dotted IPv4 address plus its terminator.
    if (::inet_ntop(AF_INET, &response->pnu.publicaddress.addr, text.data(), text.size()) == nullptr) return std::nullopt;
    return std::string(text.data());
}

std::optional<NatPmpGateway::Granted> NatPmpGateway::map(TransportProtocol protocol, std::uint16_t localPort,
                                                         std::uint16_t externalPort, std::uint32_t lifetime,
                                                         const Interruption& interruption) {
    if (!open_) return std::nullopt;
    const int sent = sendnewportmappingrequest(&handle_, protocolNumber(protocol), localPort, externalPort, lifetime);
    const std::optional<natpmpresp_t> response = awaitResponse(sent, mappingResponseType(protocol), interruption);
    if (!response) return std::nullopt;
    // An answer for another local port is not this mapping's answer, so it counts as no answer
    // rather than a refusal.
    if (response->pnu.newportmapping.privateport != localPort) {
        failure_ = MappingFailure::noGatewayAnswered;
        return std::nullopt;
    }
    // The external port and lifetime are returned as the gateway granted them, which may differ
    // from what was asked.
    return Granted{response->pnu.newportmapping.mappedpublicport, response->pnu.newportmapping.lifetime};
}

bool NatPmpGateway::unmap(TransportProtocol protocol, std::uint16_t localPort, const Interruption& interruption) {
    if (!open_) return false;
    // External port 0 with lifetime 0 asks for the mapping to be deleted. Any answer of the
    // expected type counts as success.
    const int sent = sendnewportmappingrequest(&handle_, protocolNumber(protocol), localPort, 0, 0);
    return awaitResponse(sent, mappingResponseType(protocol), interruption).has_value();
}

std::optional<natpmpresp_t> NatPmpGateway::awaitResponse(int sent, std::uint16_t expectedType,
                                                         const Interruption& interruption) {
    // Set first so that a failed send, a passed deadline, an interruption or a poll error all
    // report noGatewayAnswered. Only an answer or a refusal overwrites it.
    failure_ = MappingFailure::noGatewayAnswered;
    // A negative send result means nothing went out, so there is nothing to wait for.
    if (sent < 0) return std::nullopt;
    // The deadline counts from here, so each request gets the full patience for itself.
    const Clock::time_point deadline = Clock::now() + patience;
    for (;;) {
        natpmpresp_t response{};
        const int result = readnatpmpresponseorretry(&handle_, &response);
        if (result == 0) {
            // An answer of another type is dropped, and reading resumes at once without waiting.
            if (response.type != expectedType) continue;
            failure_ = MappingFailure::none;
            return response;
        }
        if (isGatewaysRefusal(result)) {
            failure_ = MappingFailure::gatewayRefused;
            return std::nullopt;
        }
        // Results that are neither success, refusal nor TRYAGAIN end the request. TRYAGAIN means
        // no answer yet; it ends the request only once the deadline has passed or the interruption
        // is asked.
        if (result != NATPMP_TRYAGAIN || Clock::now() >= deadline || interruption.asked()) return std::nullopt;
        // Waits on the NAT-PMP socket and the wake-up descriptor together, so raising the signal
        // ends the wait before its timeout.
        std::array<pollfd, 2> waiting{{{handle_.s, POLLIN, 0}, {interruption.wakeUp.fd(), POLLIN, 0}}};
        // An interrupted poll simply loops back to read; any other poll error ends the request.
        if (::poll(waiting.data(), waiting.size(), millisecondsToWait(handle_, deadline)) < 0 && errno != EINTR)
            return std::nullopt;
        // The question above is asked again after every wake-up, so clearing loses nothing.
        if ((waiting[1].revents & POLLIN) != 0) interruption.wakeUp.clear();
    }
}

}  // namespace platform::portmap
