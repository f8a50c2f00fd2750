/*
 * Keeps, per service name, the set of instances the backend has announced, and per service being
 * resolved a Resolution holding the requests still waiting, the instances already asked, the union
 * of answers so far and a give-up timer. Backend callbacks arrive through instanceFound,
 * instanceRemoved and the answer lambdas made in ask. Every path that ends a resolution goes
 * through finishIfComplete or the timer into finish, which erases the Resolution, destroying its
 * requests and timer, before telling the delegate. Erasing a Resolution ends its requests, so no
 * answer is heard for a forgotten one.
 */
#include "ServiceBrowser.h"

#include <sys/socket.h>

#include <algorithm>

namespace platform::bonjour {

namespace {

// Only the first answer gives the host name and TXT record; every answer's addresses are appended
// unless an equal one, same family, bytes, port and interface name, is already there.
void addAnswer(ResolvedService& union_, const ResolvedService& answer, bool first) {
    if (first) {
        union_.hostName = answer.hostName;
        union_.txt = answer.txt;
    }
    for (const ResolvedAddress& address : answer.addresses) {
        if (std::find(union_.addresses.begin(), union_.addresses.end(), address) == union_.addresses.end())
            union_.addresses.push_back(address);
    }
}

}  // namespace

ServiceBrowser::ServiceBrowser(DiscoveryBackend& backend, Delegate& delegate) : backend_(backend), delegate_(delegate) {}

ServiceBrowser::~ServiceBrowser() { stop(); }

void ServiceBrowser::searchForServices(std::string_view type) {
    // Only one dot goes, so "_rfb._tcp." and "_rfb._tcp" compare equal below and repeating either
    // call leaves the browse running.
    if (type.ends_with('.')) type.remove_suffix(1);
    if (browse_ && type == type_) return;
    // The old type's request, resolutions and instances go before the new browse starts.
    stop();
    type_ = type;
    browse_ = backend_.browse(type_, *this);
}

void ServiceBrowser::stop() {
    browse_.reset();
    resolutions_.clear();
    instances_.clear();
}

void ServiceBrowser::resolve(const ServiceName& service, std::chrono::milliseconds timeout) {
    const auto known = instances_.find(service);
    if (known == instances_.end() || resolutions_.contains(service)) return;
    // The map entry is made before asking; std::map references stay valid as other services are
    // added.
    Resolution& resolution = resolutions_[service];
    // Requests first, answers later: the backend never answers from inside resolve().
    for (const ServiceInstance& instance : known->second) ask(resolution, instance);
    // Since answers never come from inside resolve(), the timer exists before finish can run, and
    // finish needs giveUp set.
    resolution.giveUp = std::make_unique<QTimer>();
    resolution.giveUp->setSingleShot(true);
    QObject::connect(resolution.giveUp.get(), &QTimer::timeout, [this, service] { finish(service); });
    resolution.giveUp->start(timeout);
}

void ServiceBrowser::ask(Resolution& resolution, const ServiceInstance& instance) {
    // An instance is asked at most once per resolution, even after its answer took it off the
    // waiting list.
    if (!resolution.asked.insert(instance).second) return;
    resolution.waiting.emplace(instance, backend_.resolve(instance, [this, instance](std::optional<ResolvedService> answer) {
                                   instanceAnswered(instance, answer);
                               }));
}

void ServiceBrowser::instanceFound(const ServiceInstance& instance) {
    std::set<ServiceInstance>& instances = instances_[instance.service];
    const bool first = instances.empty();
    // Inserted before the delegate hears of the service, so a resolve() called from serviceFound
    // asks this instance too.
    instances.insert(instance);
    // Later instances, on another interface or protocol, only join a resolution under way.
    if (first) {
        delegate_.serviceFound(*this, instance.service);
        return;
    }
    const auto resolution = resolutions_.find(instance.service);
    if (resolution != resolutions_.end()) ask(resolution->second, instance);
}

void ServiceBrowser::instanceRemoved(const ServiceInstance& instance) {
    const auto known = instances_.find(instance.service);
    if (known == instances_.end() || known->second.erase(instance) == 0) return;
    if (known->second.empty()) {
        instances_.erase(known);
        // The last instance gone ends the resolution with no report, even when some instance had
        // answered.
        resolutions_.erase(instance.service);
        delegate_.serviceRemoved(*this, instance.service);
        return;
    }
    // An instance that went away will not answer.
    const auto resolution = resolutions_.find(instance.service);
    if (resolution != resolutions_.end() && resolution->second.waiting.erase(instance) > 0)
        finishIfComplete(instance.service);
}

void ServiceBrowser::instanceAnswered(const ServiceInstance& instance, const std::optional<ResolvedService>& answer) {
    const auto resolution = resolutions_.find(instance.service);
    if (resolution == resolutions_.end()) return;
    Resolution& state = resolution->second;
    // A failed answer (nullopt) only takes the instance off the waiting list.
    if (answer) {
        addAnswer(state.answered, *answer, !state.anyAnswered);
        state.anyAnswered = true;
    }
    // Destroying the request inside its own callback is allowed by the Request contract.
    state.waiting.erase(instance);
    finishIfComplete(instance.service);
}

void ServiceBrowser::finishIfComplete(const ServiceName& service) {
    const auto resolution = resolutions_.find(service);
    if (resolution != resolutions_.end() && resolution->second.waiting.empty()) finish(service);
}

void ServiceBrowser::finish(const ServiceName& service) {
    const auto resolution = resolutions_.find(service);
    if (resolution == resolutions_.end()) return;
    const bool answered = resolution->second.anyAnswered;
    // Taken out before the erase, which would destroy it.
    ResolvedService resolved = std::move(resolution->second.answered);
    // The timer may be the caller: it goes once control is back in the event loop.
    resolution->second.giveUp.release()->deleteLater();
    resolutions_.erase(resolution);
    if (!answered) return;
    // Moves IPv4 first while keeping arrival order: [v6a, v4a, v6b, v4b] becomes [v4a, v4b, v6a,
    // v6b].
    std::stable_partition(resolved.addresses.begin(), resolved.addresses.end(),
                          [](const ResolvedAddress& address) { return address.family == AF_INET; });
    // The entry is already gone, so the delegate may call resolve() for this service again and
    // start afresh.
    delegate_.serviceResolved(*this, service, resolved);
}

}  // namespace platform::bonjour
