/*
 * Finds services through the Avahi daemon. A browse reports instances appearing and disappearing
 * to its listener, and a resolution turns one instance into a host, an address and a TXT record,
 * answered once. The backend holds one client, made on the first browse, and lists of the live
 * Browse and Resolution objects, which add themselves when made and remove themselves when
 * destroyed; Avahi's callbacks reach them through the user-data pointer. The client's state
 * callback drives the rest: when the daemon runs, waiting browses start; when it goes away,
 * resolutions fail and each browse reports its instances removed; on failure the client is freed
 * on a later turn and a new one is made while browses remain.
 */
#include "AvahiBackend.h"

#include "Log.h"

#include <avahi-client/lookup.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/strlst.h>

#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <QTimer>

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

namespace platform::bonjour {

namespace {

AvahiProtocol avahiProtocol(IpProtocol protocol) {
    return protocol == IpProtocol::IPv6 ? AVAHI_PROTO_INET6 : AVAHI_PROTO_INET;
}

IpProtocol ipProtocol(AvahiProtocol protocol) {
    return protocol == AVAHI_PROTO_INET6 ? IpProtocol::IPv6 : IpProtocol::IPv4;
}

const char* errorText(AvahiClient* client) { return avahi_strerror(avahi_client_errno(client)); }

// A link-local IPv6 address is reached only through the interface it was heard on.
std::string scopeOf(const in6_addr& address, AvahiIfIndex interface) {
    // Addresses that are not link-local need no scope; an interface index without a name also
    // gives an empty scope.
    if (!IN6_IS_ADDR_LINKLOCAL(&address)) return {};
    char name[IF_NAMESIZE] = {};
    return if_indextoname(static_cast<unsigned>(interface), name) ? std::string(name) : std::string();
}

ResolvedAddress resolvedAddress(const AvahiAddress& address, std::uint16_t port, AvahiIfIndex interface) {
    ResolvedAddress resolved;
    resolved.port = port;
    if (address.proto == AVAHI_PROTO_INET6) {
        in6_addr ipv6{};
        // Copied into an in6_addr so the link-local test macro can read it.
        std::memcpy(&ipv6, address.data.ipv6.address, sizeof ipv6);
        resolved.family = AF_INET6;
        resolved.bytes.assign(address.data.ipv6.address, address.data.ipv6.address + sizeof ipv6);
        resolved.interfaceName = scopeOf(ipv6, interface);
    } else {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&address.data.ipv4.address);
        resolved.family = AF_INET;
        resolved.bytes.assign(bytes, bytes + sizeof address.data.ipv4.address);
    }
    return resolved;
}

// A key given twice keeps the value listed first.
TxtRecord txtRecord(AvahiStringList* list) {
    TxtRecord record;
    for (AvahiStringList* item = list; item != nullptr; item = avahi_string_list_get_next(item)) {
        char* key = nullptr;
        char* value = nullptr;
        size_t size = 0;
        // Items that cannot be split into a key and a value are skipped.
        if (avahi_string_list_get_pair(item, &key, &value, &size) != 0) continue;
        // A key without a value gets an empty string; try_emplace keeps the first value given for
        // a key.
        record.try_emplace(key, value == nullptr ? std::string() : std::string(value, size));
        avahi_free(key);
        avahi_free(value);
    }
    return record;
}

}  // namespace

// ---- one browse ---------------------------------------------------------------------------------

class AvahiBackend::Browse : public Request {
public:
    Browse(AvahiBackend& backend, std::string type, BrowseListener& listener)
        : backend_(&backend), type_(std::move(type)), listener_(listener) {
        // Registered so that the backend can start, empty or detach this browse; the destructor
        // takes it out again.
        backend_->browses_.push_back(this);
    }

    ~Browse() override {
        freeBrowser();
        // backend_ is null once the backend has detached it, since by then the list is gone.
        if (backend_) std::erase(backend_->browses_, this);
    }

    void start(AvahiClient* client) {
        // A browse that is already running is not started twice; after forgetAll the browser is
        // null, so the next daemonRunning starts it again.
        if (browser_) return;
        // Every interface and protocol, in the default domain.
        browser_ = avahi_service_browser_new(client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, type_.c_str(), nullptr,
                                             AvahiLookupFlags{}, changed, this);
        if (!browser_) logMessage("Bonjour: cannot browse %s: %s", type_.c_str(), errorText(client));
    }

    // The daemon went away: the browser goes, and what it told of is gone with it.
    std::set<ServiceInstance> forgetAll() {
        freeBrowser();
        return std::exchange(heard_, {});
    }

    BrowseListener& listener() const { return listener_; }

    void detach() {
        freeBrowser();
        backend_ = nullptr;
    }

private:
    static void changed(AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol protocol, AvahiBrowserEvent event,
                        const char* name, const char* type, const char* domain, AvahiLookupResultFlags, void* self) {
        auto* browse = static_cast<Browse*>(self);
        switch (event) {
        // An instance includes its interface and protocol, so one service heard on two interfaces
        // counts as two instances.
        case AVAHI_BROWSER_NEW: browse->instanceFound({{name, type, domain}, interface, ipProtocol(protocol)}); break;
        case AVAHI_BROWSER_REMOVE: browse->instanceRemoved({{name, type, domain}, interface, ipProtocol(protocol)}); break;
        case AVAHI_BROWSER_FAILURE:
            logMessage("Bonjour: browsing %s failed: %s", browse->type_.c_str(),
                       errorText(avahi_service_browser_get_client(browse->browser_)));
            break;
        // These events carry no instance to report.
        case AVAHI_BROWSER_CACHE_EXHAUSTED:
        case AVAHI_BROWSER_ALL_FOR_NOW: break;
        }
    }

    void instanceFound(const ServiceInstance& instance) {
        // A repeated NEW is not reported again, and a REMOVE of an instance never heard is
        // ignored.
        if (heard_.insert(instance).second) listener_.instanceFound(instance);
    }

    void instanceRemoved(const ServiceInstance& instance) {
        if (heard_.erase(instance) > 0) listener_.instanceRemoved(instance);
    }

    void freeBrowser() {
        if (browser_) avahi_service_browser_free(std::exchange(browser_, nullptr));
    }

    AvahiBackend* backend_;
    std::string type_;
    BrowseListener& listener_;
    AvahiServiceBrowser* browser_ = nullptr;
    std::set<ServiceInstance> heard_;
};

// ---- one resolution -------------------------------------------------------------------------------

class AvahiBackend::Resolution : public Request {
public:
    Resolution(AvahiBackend& backend, const ServiceInstance& instance, ResolveAnswer answer)
        : backend_(&backend), answer_(std::move(answer)) {
        backend_->resolutions_.push_back(this);
        failLater_.setSingleShot(true);
        // A zero-delay single-shot timer is what puts the failure answer on a later event-loop
        // turn.
        QObject::connect(&failLater_, &QTimer::timeout, [this] { deliver(std::nullopt); });
        // With the daemon not running no resolver is made, so the check below fails this
        // resolution.
        if (backend_->running_) {
            const ServiceName& service = instance.service;
            // The instance's protocol serves both as the protocol to ask on and as the address
            // protocol wanted, so an instance heard over IPv6 resolves to an IPv6 address.
            resolver_ = avahi_service_resolver_new(backend_->client_, instance.interfaceIndex,
                                                   avahiProtocol(instance.protocol), service.name.c_str(),
                                                   service.type.c_str(), service.domain.c_str(),
                                                   avahiProtocol(instance.protocol), AvahiLookupFlags{}, answered, this);
        }
        if (!resolver_) fail();
    }

    ~Resolution() override {
        freeResolver();
        if (backend_) std::erase(backend_->resolutions_, this);
    }

    // Answered with nothing once the event loop has control again, never from inside the
    // caller.
    void fail() {
        freeResolver();
        failLater_.start(0);
    }

    void detach() {
        freeResolver();
        backend_ = nullptr;
    }

private:
    static void answered(AvahiServiceResolver*, AvahiIfIndex interface, AvahiProtocol, AvahiResolverEvent event,
                         const char*, const char*, const char*, const char* hostName, const AvahiAddress* address,
                         uint16_t port, AvahiStringList* txt, AvahiLookupResultFlags, void* self) {
        auto* resolution = static_cast<Resolution*>(self);
        // A failure, or an answer missing its address or host name, is delivered as nothing.
        if (event != AVAHI_RESOLVER_FOUND || address == nullptr || hostName == nullptr) {
            resolution->freeResolver();
            resolution->deliver(std::nullopt);
            return;
        }
        // One address: the one this answer carries, with a scope when it is link-local IPv6.
        ResolvedService resolved{hostName, {resolvedAddress(*address, port, interface)}, txtRecord(txt)};
        // Freed before delivering, because the answer may destroy this resolution.
        resolution->freeResolver();
        resolution->deliver(std::move(resolved));
    }

    // The answer may end this resolution: nothing of it is touched afterwards.
    void deliver(std::optional<ResolvedService> resolved) {
        if (!answer_) return;
        // Taken out and cleared before the call, so a second delivery, such as the timer firing
        // after a resolver answer, does nothing, and the call touches no member afterwards.
        const ResolveAnswer answer = std::move(answer_);
        answer_ = nullptr;
        answer(std::move(resolved));
    }

    void freeResolver() {
        if (resolver_) avahi_service_resolver_free(std::exchange(resolver_, nullptr));
    }

    AvahiBackend* backend_;
    ResolveAnswer answer_;
    AvahiServiceResolver* resolver_ = nullptr;
    QTimer failLater_;
};

// ---- the client ---------------------------------------------------------------------------------------

AvahiBackend::AvahiBackend() = default;

AvahiBackend::~AvahiBackend() {
    // Detaching frees their browsers and resolvers and keeps their later destructors away from
    // this backend; detach does not erase them, so the lists are not changed during the loops.
    for (Browse* browse : browses_) browse->detach();
    for (Resolution* resolution : resolutions_) resolution->detach();
    // Freed last, after every browser and resolver made on it has been freed through detach.
    if (client_) avahi_client_free(client_);
}

std::unique_ptr<DiscoveryBackend::Request> AvahiBackend::browse(const std::string& type, BrowseListener& listener) {
    auto browse = std::make_unique<Browse>(*this, type, listener);
    // With the daemon running a browse starts at once; without a client one is made, and the
    // browse starts when it reports running; with a client not yet running the browse waits for
    // daemonRunning.
    if (running_) {
        browse->start(client_);
    } else if (!client_) {
        connectToDaemon();
    }
    return browse;
}

std::unique_ptr<DiscoveryBackend::Request> AvahiBackend::resolve(const ServiceInstance& instance, ResolveAnswer answer) {
    return std::make_unique<Resolution>(*this, instance, std::move(answer));
}

void AvahiBackend::connectToDaemon() {
    int error = 0;
    // The state callback runs from inside avahi_client_new already.
    AvahiClient* client = avahi_client_new(poll_.api(), AVAHI_CLIENT_NO_FAIL, clientChanged, this, &error);
    if (!client) {
        // Each browse tries again; one line says why until a client is made.
        if (!unreachableLogged_) logMessage("Bonjour: cannot reach the Avahi daemon: %s", avahi_strerror(error));
        unreachableLogged_ = true;
        return;
    }
    unreachableLogged_ = false;
    client_ = client;
}

void AvahiBackend::clientChanged(AvahiClient* client, AvahiClientState state, void* self) {
    auto* backend = static_cast<AvahiBackend*>(self);
    switch (state) {
    case AVAHI_CLIENT_S_REGISTERING:
    case AVAHI_CLIENT_S_RUNNING:
    // All three states mean the daemon is up, so browsing can start.
    case AVAHI_CLIENT_S_COLLISION: backend->daemonRunning(client); break;
    case AVAHI_CLIENT_CONNECTING:
        backend->daemonAway();
        if (!backend->waitingLogged_) logMessage("Bonjour: waiting for the Avahi daemon on the system bus");
        backend->waitingLogged_ = true;
        break;
    case AVAHI_CLIENT_FAILURE: backend->clientFailed(client); break;
    }
}

void AvahiBackend::daemonRunning(AvahiClient* client) {
    client_ = client;
    waitingLogged_ = false;
    // Repeated running states, such as registering and then running, start nothing twice.
    if (running_) return;
    running_ = true;
    // A copy, so the loop does not rely on browses_ staying unchanged while browses start.
    const std::vector<Browse*> waiting = browses_;
    for (Browse* browse : waiting) browse->start(client);
}

void AvahiBackend::daemonAway() {
    if (!running_) return;
    running_ = false;
    // fail only frees the resolver and arms the timer; the answers come later, so resolutions_
    // does not change in this loop.
    for (Resolution* resolution : resolutions_) resolution->fail();
    // A listener may end browses: each is looked for again before it is told.
    const std::vector<Browse*> browses = browses_;
    for (Browse* browse : browses) {
        // isOpen finds a browse only while it is still in browses_, which its destructor leaves.
        if (!isOpen(browse)) continue;
        for (const ServiceInstance& instance : browse->forgetAll()) {
            // The previous listener call may have ended this browse.
            if (!isOpen(browse)) break;
            browse->listener().instanceRemoved(instance);
        }
    }
}

bool AvahiBackend::isOpen(const Browse* browse) const {
    return std::find(browses_.begin(), browses_.end(), browse) != browses_.end();
}

// The client is of no more use; a new one waits for the daemon again.
void AvahiBackend::clientFailed(AvahiClient* client) {
    logMessage("Bonjour: lost the Avahi daemon: %s", errorText(client));
    daemonAway();
    // The client is freed on a later event-loop turn, outside Avahi's own callback; if client_ no
    // longer holds this client by then, nothing is done.
    QTimer::singleShot(0, &context_, [this, client] {
        if (client_ != client) return;
        avahi_client_free(client_);
        client_ = nullptr;
        if (!browses_.empty()) connectToDaemon();
    });
}

}  // namespace platform::bonjour
