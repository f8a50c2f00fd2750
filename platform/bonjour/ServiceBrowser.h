#pragma once

#include "DiscoveryBackend.h"
#include "ResolvedService.h"
#include "ServiceInstance.h"
#include "ServiceName.h"

#include <QTimer>

#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace platform::bonjour {

// Browses one service type and resolves the services it finds. The daemon announces a service
// once per interface and protocol; this browser counts those instances, so a service is found
// with its first instance and removed with its last. Resolving asks every instance, each over
// its own protocol, those heard while it runs too (the daemon tells of a service's instances
// one after another, and the first makes it found), and reports the union of what they
// answered once every instance known at that moment has answered or failed. Main thread only;
// the delegate is called on it.
class ServiceBrowser : private DiscoveryBackend::BrowseListener {
public:
    class Delegate {
    public:
        virtual void serviceFound(ServiceBrowser& browser, const ServiceName& service) = 0;
        virtual void serviceRemoved(ServiceBrowser& browser, const ServiceName& service) = 0;
        // The host name and TXT record of the first instance that answered; every address
        // answered, without repeats, IPv4 first, then IPv6, each in the order they came.
        virtual void serviceResolved(ServiceBrowser& browser, const ServiceName& service,
                                     const ResolvedService& resolved) = 0;

    protected:
        ~Delegate() = default;
    };

    ServiceBrowser(DiscoveryBackend& backend, Delegate& delegate);
    ~ServiceBrowser();
    ServiceBrowser(const ServiceBrowser&) = delete;
    ServiceBrowser& operator=(const ServiceBrowser&) = delete;

    // Browses `type` in the default domain; one final dot is dropped ("_rfb._tcp." is
    // "_rfb._tcp"). While already browsing that type it does nothing.
    void searchForServices(std::string_view type);
    // Ends browsing and every resolution, and forgets every service, without telling the
    // delegate.
    void stop();
    bool isSearching() const { return browse_ != nullptr; }

    // Resolves a service this browser has found. A resolution still waiting after `timeout`
    // is given up: the instances that answered by then make the result, and when none has,
    // nothing is reported. A service already being resolved goes on as it is.
    void resolve(const ServiceName& service, std::chrono::milliseconds timeout);

private:
    struct Resolution {
        std::map<ServiceInstance, std::unique_ptr<DiscoveryBackend::Request>> waiting;
        std::set<ServiceInstance> asked;
        ResolvedService answered;
        bool anyAnswered = false;
        std::unique_ptr<QTimer> giveUp;
    };

    void instanceFound(const ServiceInstance& instance) override;
    void instanceRemoved(const ServiceInstance& instance) override;
    void ask(Resolution& resolution, const ServiceInstance& instance);
    void instanceAnswered(const ServiceInstance& instance, const std::optional<ResolvedService>& resolved);
    void finishIfComplete(const ServiceName& service);
    void finish(const ServiceName& service);

    DiscoveryBackend& backend_;
    Delegate& delegate_;
    std::string type_;
    std::unique_ptr<DiscoveryBackend::Request> browse_;
    std::map<ServiceName, std::set<ServiceInstance>> instances_;
    std::map<ServiceName, Resolution> resolutions_;
};

}  // namespace platform::bonjour
