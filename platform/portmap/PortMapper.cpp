#include "PortMapper.h"

#include "NatPmpGateway.h"
#include "NotificationCenter.h"
#include "RetryBackOff.h"
#include "UpnpGateway.h"
#include "WakeUpSignal.h"

#include <algorithm>
#include <condition_variable>
#include <limits>

namespace platform::portmap {

namespace {

using Clock = std::chrono::steady_clock;
constexpr Clock::time_point never = Clock::time_point::max();

}  // namespace

struct PortMapper::Entry {
    PortMapping mapping;
    Route route = Route::none;
};

struct PortMapper::Round {
    std::vector<Entry> granted;
    std::string externalIPAddress;
    // Halfway through the first of the granted leases to end, counted from its grant.
    Clock::time_point renewAt = never;
    MappingFailure failure = MappingFailure::none;

    void grant(Entry entry, std::uint32_t lifetimeSeconds) {
        granted.push_back(std::move(entry));
        const Clock::duration halfway = std::chrono::milliseconds(std::int64_t{lifetimeSeconds} * 500);
        renewAt = std::min(renewAt, Clock::now() + std::max<Clock::duration>(halfway, shortestRenewal));
    }
    void fail(MappingFailure why) { failure = std::max(failure, why); }
};

// Shared by the mapper, its worker and the notifications on their way to the main thread, which
// may arrive after the mapper has gone.
struct PortMapper::State {
    explicit State(Options given)
        : options(std::move(given)), retries(options.timing.firstRetry, options.timing.longestRetry) {}

    const Options options;
    mutable std::mutex lock;
    std::condition_variable changed;
    WakeUpSignal wakeUp;
    MainThreadHandOver handOver;
    std::vector<Entry> mappings;
    std::vector<Entry> toRemove;
    std::string externalIPAddress;
    MappingFailure lastFailure = MappingFailure::none;
    RetryBackOff retries;
    bool running = false;
    bool workWanted = false;
    bool busy = false;
    bool quitting = false;
    // Changed by every start and stop: work and notifications of an older one are void.
    std::uint64_t generation = 0;
    // The next renewal or retry, whichever comes first.
    Clock::time_point nextRoundAt = never;
};

PortMapper& PortMapper::shared() {
    static PortMapper* const mapper = new PortMapper();
    return *mapper;
}

PortMapper::PortMapper() : PortMapper(Options{}) {}

PortMapper::PortMapper(Options options) : state_(std::make_shared<State>(std::move(options))) {
    state_->handOver = state_->options.handOver;
}

PortMapper::~PortMapper() {
    stopBlocking();
    {
        const std::lock_guard<std::mutex> guard(state_->lock);
        state_->quitting = true;
    }
    state_->wakeUp.raise();
    state_->changed.notify_all();
    if (worker_.joinable()) worker_.join();
}

void PortMapper::setMainThreadHandOver(MainThreadHandOver handOver) {
    const std::lock_guard<std::mutex> guard(state_->lock);
    state_->handOver = std::move(handOver);
}

// ---- requests (any thread) --------------------------------------------------------------------

void PortMapper::addPortMapping(const PortMapping& mapping) {
    const std::lock_guard<std::mutex> guard(state_->lock);
    const bool known = std::any_of(state_->mappings.begin(), state_->mappings.end(),
                                   [&](const Entry& entry) { return entry.mapping.asksForTheSameAs(mapping); });
    if (known) return;
    PortMapping added = mapping;
    added.mappingStatus = PortMapping::Status::unmapped;
    added.externalPort = 0;
    state_->mappings.push_back(Entry{added, Route::none});
    if (state_->running) {
        state_->workWanted = true;
        state_->changed.notify_all();
    }
}

void PortMapper::start() {
    {
        const std::lock_guard<std::mutex> guard(state_->lock);
        ensureWorker();
        ++state_->generation;
        state_->running = true;
        state_->workWanted = true;
        state_->lastFailure = MappingFailure::none;
        state_->retries.reset();
    }
    state_->changed.notify_all();
}

void PortMapper::stop() {
    {
        const std::lock_guard<std::mutex> guard(state_->lock);
        ++state_->generation;
        state_->running = false;
        state_->workWanted = false;
        state_->nextRoundAt = never;
        state_->lastFailure = MappingFailure::none;
        for (Entry& entry : state_->mappings) {
            if (entry.mapping.mappingStatus == PortMapping::Status::mapped) state_->toRemove.push_back(entry);
        }
        state_->mappings.clear();
        state_->externalIPAddress.clear();
    }
    state_->wakeUp.raise();
    state_->changed.notify_all();
}

bool PortMapper::stopBlocking() {
    stop();
    return waitUntilIdle(Clock::now() + stopPatience);
}

bool PortMapper::waitUntilIdle(Clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(state_->lock);
    return state_->changed.wait_until(lock, deadline, [this] {
        return !state_->busy && state_->toRemove.empty() && !(state_->running && state_->workWanted);
    });
}

std::vector<PortMapping> PortMapper::portMappings() const {
    const std::lock_guard<std::mutex> guard(state_->lock);
    std::vector<PortMapping> mappings;
    for (const Entry& entry : state_->mappings) mappings.push_back(entry.mapping);
    return mappings;
}

std::string PortMapper::externalIPAddress() const {
    const std::lock_guard<std::mutex> guard(state_->lock);
    return state_->externalIPAddress;
}

MappingFailure PortMapper::lastFailure() const {
    const std::lock_guard<std::mutex> guard(state_->lock);
    return state_->lastFailure;
}

// ---- the worker -------------------------------------------------------------------------------

// Under the lock. Started with the first start, so that a process that never maps has no thread.
void PortMapper::ensureWorker() {
    if (!worker_.joinable()) worker_ = std::thread([this] { workerLoop(); });
}

void PortMapper::workerLoop() {
    std::unique_lock<std::mutex> lock(state_->lock);
    while (!state_->quitting) {
        if (!state_->toRemove.empty()) {
            const std::vector<Entry> removals = std::exchange(state_->toRemove, {});
            state_->busy = true;
            lock.unlock();
            removeFromGateway(removals);
            lock.lock();
            state_->busy = false;
            state_->changed.notify_all();
        } else if (state_->running && (state_->workWanted || Clock::now() >= state_->nextRoundAt)) {
            runRound(lock);
        } else if (state_->nextRoundAt == never) {
            state_->changed.wait(lock);
        } else {
            state_->changed.wait_until(lock, state_->nextRoundAt);
        }
    }
}

// Entered and left under the lock, which it lets go while it talks to the gateway.
void PortMapper::runRound(std::unique_lock<std::mutex>& lock) {
    const std::uint64_t generation = state_->generation;
    state_->workWanted = false;
    state_->busy = true;
    state_->wakeUp.clear();
    std::vector<PortMapping> wanted;
    for (Entry& entry : state_->mappings) {
        if (entry.mapping.mappingStatus != PortMapping::Status::mapped)
            entry.mapping.mappingStatus = PortMapping::Status::trying;
        wanted.push_back(entry.mapping);
    }
    lock.unlock();
    deliver(notification(didStartWorkNotification, generation));
    Round round = mapOnGateway(wanted, generation);
    lock.lock();
    if (generation != state_->generation) {
        // A stop came meanwhile: what the gateway granted goes again.
        state_->toRemove.insert(state_->toRemove.end(), round.granted.begin(), round.granted.end());
        state_->busy = false;
        state_->changed.notify_all();
        return;
    }
    takeRound(round, wanted);
    std::function<void()> finished = notification(didFinishWorkNotification, generation);
    lock.unlock();
    deliver(std::move(finished));
    lock.lock();
    // Idle only now: whoever waits for it may count on the notification having gone out.
    state_->busy = false;
    state_->changed.notify_all();
}

// Under the lock: what a round that no stop made void found becomes the mapper's state, and
// the next round is set for the renewal of the first lease to need it or, when a mapping is
// still missing, for the retry, whichever comes first.
void PortMapper::takeRound(const Round& round, const std::vector<PortMapping>& wanted) {
    bool allMapped = true;
    for (Entry& entry : state_->mappings) {
        const auto granted = std::find_if(round.granted.begin(), round.granted.end(), [&](const Entry& done) {
            return done.mapping.asksForTheSameAs(entry.mapping);
        });
        const bool askedThisRound = std::any_of(wanted.begin(), wanted.end(), [&](const PortMapping& asked) {
            return asked.asksForTheSameAs(entry.mapping);
        });
        if (granted != round.granted.end()) {
            entry = *granted;
        } else if (askedThisRound) {
            entry.mapping.mappingStatus = PortMapping::Status::unmapped;
            entry.route = Route::none;
            allMapped = false;
        }
    }
    state_->externalIPAddress = round.externalIPAddress;
    state_->lastFailure = allMapped ? MappingFailure::none : round.failure;
    state_->nextRoundAt = round.renewAt;
    if (allMapped) {
        state_->retries.reset();
    } else {
        state_->nextRoundAt = std::min(state_->nextRoundAt, Clock::now() + state_->retries.nextWait());
    }
}

// Worker thread, without the lock.
PortMapper::Round PortMapper::mapOnGateway(const std::vector<PortMapping>& wanted, std::uint64_t generation) {
    const std::function<bool()> stopped = [this, generation] {
        const std::lock_guard<std::mutex> guard(state_->lock);
        return state_->generation != generation || state_->quitting;
    };
    Round round;
    if (stopped() || mapByNatPmp(wanted, stopped, round)) return round;
    if (state_->options.upnp && !stopped()) mapByUpnp(wanted, stopped, round);
    return round;
}

// Worker thread, without the lock. True when the round ends here: the NAT-PMP gateway answered,
// or there is no default route, on which a search for a UPnP device would have nowhere to go
// either.
bool PortMapper::mapByNatPmp(const std::vector<PortMapping>& wanted, const std::function<bool()>& stopped,
                             Round& round) {
    const NatPmpGateway::Interruption interruption{state_->wakeUp, stopped};
    NatPmpGateway natPmp(state_->options.natPmpGateway);
    const std::optional<std::string> address = natPmp.publicAddress(interruption);
    if (!address) {
        round.fail(natPmp.failure());
        return natPmp.failure() == MappingFailure::noDefaultRoute;
    }
    round.externalIPAddress = *address;
    for (const PortMapping& mapping : wanted) {
        if (stopped()) break;
        const auto granted = natPmp.map(mapping.transportProtocol, mapping.localPort, mapping.desiredExternalPort,
                                        state_->options.timing.requestedLifetime, interruption);
        PortMapping mapped = mapping;
        mapped.mappingStatus = PortMapping::Status::mapped;
        if (granted && granted->lifetime > 0) {
            mapped.externalPort = granted->externalPort;
            round.grant(Entry{mapped, Route::natPmp}, granted->lifetime);
        } else if (stopped()) {
            // The gateway may have mapped it before the stop cut the wait short: the stop
            // takes it away too (taking away what is not there does no harm).
            round.granted.push_back(Entry{mapped, Route::natPmp});
        } else {
            // An answer with no lifetime maps nothing.
            round.fail(granted ? MappingFailure::gatewayRefused : natPmp.failure());
        }
    }
    return true;
}

// Worker thread, without the lock.
void PortMapper::mapByUpnp(const std::vector<PortMapping>& wanted, const std::function<bool()>& stopped,
                           Round& round) {
    UpnpGateway::Discovery found = UpnpGateway::discover(upnpSearchTime);
    upnpGateway_ = std::move(found.gateway);
    if (!upnpGateway_) {
        round.fail(found.failure);
        return;
    }
    if (stopped()) return;
    round.externalIPAddress = upnpGateway_->externalIPAddress().value_or("");
    const std::uint32_t lease = state_->options.timing.requestedLifetime;
    for (const PortMapping& mapping : wanted) {
        if (stopped()) break;
        const auto external =
            upnpGateway_->map(mapping.transportProtocol, mapping.localPort, mapping.desiredExternalPort, lease);
        if (!external) {
            round.fail(upnpGateway_->failure());
            continue;
        }
        PortMapping mapped = mapping;
        mapped.mappingStatus = PortMapping::Status::mapped;
        mapped.externalPort = *external;
        round.grant(Entry{mapped, Route::upnp}, lease);
    }
}

// Worker thread, without the lock. A removal is the stop's own work: only the mapper's end
// gives it up.
void PortMapper::removeFromGateway(const std::vector<Entry>& removals) {
    const NatPmpGateway::Interruption interruption{state_->wakeUp, [this] {
                                                       const std::lock_guard<std::mutex> guard(state_->lock);
                                                       return state_->quitting;
                                                   }};
    std::unique_ptr<NatPmpGateway> natPmp;
    for (const Entry& entry : removals) {
        if (entry.route == Route::natPmp) {
            if (!natPmp) natPmp = std::make_unique<NatPmpGateway>(state_->options.natPmpGateway);
            natPmp->unmap(entry.mapping.transportProtocol, entry.mapping.localPort, interruption);
        } else if (entry.route == Route::upnp && upnpGateway_) {
            upnpGateway_->unmap(entry.mapping.transportProtocol, entry.mapping.externalPort);
        }
    }
}

// ---- notifications ----------------------------------------------------------------------------

// Under the lock or not: it only reads what never changes.
std::function<void()> PortMapper::notification(const char* name, std::uint64_t generation) const {
    return [state = state_, name, generation, sender = static_cast<const void*>(this)] {
        {
            const std::lock_guard<std::mutex> guard(state->lock);
            if (state->generation != generation) return;
        }
        NotificationCenter& center = state->options.center ? *state->options.center : NotificationCenter::defaultCenter();
        center.post(name, sender);
    };
}

// Without the lock: a hand-over may run the work at once.
void PortMapper::deliver(std::function<void()> notification) const {
    MainThreadHandOver handOver;
    {
        const std::lock_guard<std::mutex> guard(state_->lock);
        handOver = state_->handOver;
    }
    if (handOver) {
        handOver(std::move(notification));
    } else {
        notification();
    }
}

}  // namespace platform::portmap
