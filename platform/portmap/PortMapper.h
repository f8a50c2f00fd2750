#pragma once

#include "MappingFailure.h"
#include "PortMapping.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {
class NotificationCenter;
}

namespace platform::portmap {

class UpnpGateway;

// Asks the network's router to forward ports to this host: NAT-PMP first, then a UPnP Internet
// gateway device. The work runs on a worker thread; callers only ask for it and read its
// results. "TCMPortMapperDidStartWorkNotification" and "TCMPortMapperDidFinishWorkNotification"
// (sender: the mapper) tell when a round of work begins and ends; they are handed to the main
// thread when a hand-over is set, and work that a stop abandoned posts nothing more. Mappings
// live as long as the gateway grants them (NAT-PMP) or their lease (UPnP) and are renewed
// halfway through, counted from the grant. A round that leaves a mapping unmapped (the network
// not up yet, the router away or refusing) is tried again after a wait that doubles with each
// failure, without anyone asking; lastFailure() says why. Every stop is bounded in time.
class PortMapper {
public:
    static constexpr const char* didStartWorkNotification = "TCMPortMapperDidStartWorkNotification";
    static constexpr const char* didFinishWorkNotification = "TCMPortMapperDidFinishWorkNotification";
    // stopBlocking's bound.
    static constexpr std::chrono::milliseconds stopPatience{2000};
    // Long enough for a router's answer, short enough to stay inside stopPatience.
    static constexpr std::chrono::milliseconds upnpSearchTime{1500};
    // However short a lifetime the gateway grants, renewals come no more often than this.
    static constexpr std::chrono::seconds shortestRenewal{1};

    // How long mappings are asked for and how soon failed rounds are tried again.
    struct Timing {
        std::uint32_t requestedLifetime = 3600;  // seconds
        std::chrono::milliseconds firstRetry{10000};
        std::chrono::milliseconds longestRetry{300000};
    };

    // Runs work on the main thread, queued behind earlier work, without waiting.
    using MainThreadHandOver = std::function<void(std::function<void()>)>;

    struct Options {
        // The NAT-PMP gateway as a dotted IPv4 address; empty: the default route's.
        std::string natPmpGateway{};
        // Whether to look for a UPnP gateway device when NAT-PMP gets no answer.
        bool upnp = true;
        // Empty: notifications are posted on the worker thread.
        MainThreadHandOver handOver{};
        // Null: the default centre.
        NotificationCenter* center = nullptr;
        Timing timing{};
    };

    // The process's mapper. It is never destroyed, so that a worker still inside a library call
    // when the process ends is left to that end.
    static PortMapper& shared();

    PortMapper();
    explicit PortMapper(Options options);
    // Stops (stopBlocking), then waits for the worker to end.
    ~PortMapper();
    PortMapper(const PortMapper&) = delete;
    PortMapper& operator=(const PortMapper&) = delete;

    void setMainThreadHandOver(MainThreadHandOver handOver);

    // A mapping equal to a known one (same ports and protocol) is not added again. While the
    // mapper runs, it is mapped in the next round.
    void addPortMapping(const PortMapping& mapping);
    // Maps every known mapping, then keeps them renewed.
    void start();
    // Removes the mappings from the gateway and forgets them; returns at once. Work under way is
    // given up: no new request starts.
    void stop();
    // stop(), then waits up to stopPatience for the worker to finish; false when it had not.
    bool stopBlocking();
    // Waits until the worker has nothing left to do before its next renewal or retry, or the
    // deadline; false at the deadline.
    bool waitUntilIdle(std::chrono::steady_clock::time_point deadline);

    std::vector<PortMapping> portMappings() const;
    // The router's public address from the last round; empty when none answered.
    std::string externalIPAddress() const;
    // Why the last round left a mapping unmapped; none when it mapped them all, and before the
    // first round since a start.
    MappingFailure lastFailure() const;

private:
    struct State;
    enum class Route { none, natPmp, upnp };
    struct Entry;
    struct Round;

    void ensureWorker();
    void workerLoop();
    void runRound(std::unique_lock<std::mutex>& lock);
    void takeRound(const Round& round, const std::vector<PortMapping>& wanted);
    Round mapOnGateway(const std::vector<PortMapping>& wanted, std::uint64_t generation);
    bool mapByNatPmp(const std::vector<PortMapping>& wanted, const std::function<bool()>& stopped, Round& round);
    void mapByUpnp(const std::vector<PortMapping>& wanted, const std::function<bool()>& stopped, Round& round);
    void removeFromGateway(const std::vector<Entry>& removals);
    std::function<void()> notification(const char* name, std::uint64_t generation) const;
    void deliver(std::function<void()> notification) const;

    std::shared_ptr<State> state_;
    // The gateway device the last round found, for taking its mappings away. Worker thread only.
    std::unique_ptr<UpnpGateway> upnpGateway_;
    std::thread worker_;
};

}  // namespace platform::portmap
