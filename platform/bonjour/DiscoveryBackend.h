#pragma once

#include "ResolvedService.h"
#include "ServiceInstance.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform::bonjour {

// The mDNS daemon as this layer uses it: announcements one instance at a time, each resolved on
// its own. AvahiBackend is the real one; tests put a scripted one in its place. Main thread only.
class DiscoveryBackend {
public:
    // Hears the instances of one browsed type come and go.
    class BrowseListener {
    public:
        virtual void instanceFound(const ServiceInstance& instance) = 0;
        virtual void instanceRemoved(const ServiceInstance& instance) = 0;

    protected:
        ~BrowseListener() = default;
    };

    // Called once: the instance's host name, its one address and its TXT record, or nothing
    // when it could not be resolved. Never called from inside resolve() itself.
    using ResolveAnswer = std::function<void(std::optional<ResolvedService> resolved)>;

    // A browse or a resolution under way; destroying it ends it, and nothing is heard of it
    // afterwards. It may be destroyed from inside its own callbacks. It must not outlive the
    // backend.
    class Request {
    public:
        virtual ~Request() = default;
    };

    virtual ~DiscoveryBackend() = default;

    // Browses `type` ("_rfb._tcp", without a final dot) in the default domain. While the daemon
    // is away the browse waits for it; when it goes away, every instance heard is removed.
    virtual std::unique_ptr<Request> browse(const std::string& type, BrowseListener& listener) = 0;
    // Resolves one instance on its own interface, asking for an address of its own protocol.
    virtual std::unique_ptr<Request> resolve(const ServiceInstance& instance, ResolveAnswer answer) = 0;
};

}  // namespace platform::bonjour
