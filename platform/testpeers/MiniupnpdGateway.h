#pragma once

#include "NetworkNamespace.h"
#include "PeerProcess.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform::testpeers {

// A NAT gateway for port-mapping tests: miniupnpd (NAT-PMP and UPnP IGD) in a namespace of its
// own, joined by a veth pair to a LAN namespace whose default route goes through it. All traffic
// stays between the two. The gateway answers on 10.213.0.1 and, unless told otherwise, names
// 11.0.0.1 as its public address, which is only a label in its answers (miniupnpd refuses to map
// behind a private one); the LAN side is 10.213.0.2 on lan0. The constructor returns once
// miniupnpd listens and throws std::runtime_error otherwise. Needs root, ip, nft and miniupnpd.
class MiniupnpdGateway {
public:
    static constexpr const char* publicAddress = "11.0.0.1";
    static constexpr const char* gatewayAddress = "10.213.0.1";
    static constexpr const char* lanAddress = "10.213.0.2";

    struct Options {
        bool natPmp = true;
        // Off: the gateway names no public address (its outside interface has only a
        // documentation-range one), so it answers and declines every mapping, as a router
        // behind another one does.
        bool namesPublicAddress = true;
    };

    // Why the gateway cannot run here, or nothing if it can.
    static std::optional<std::string> unavailableReason();

    // `folder` takes the configuration and the log.
    explicit MiniupnpdGateway(const std::filesystem::path& folder, Options options);
    explicit MiniupnpdGateway(const std::filesystem::path& folder) : MiniupnpdGateway(folder, Options{}) {}

    // Where the mapping client runs.
    NetworkNamespace& lan() noexcept { return lan_; }

    // miniupnpd ends; the namespaces and the link stay, so requests meet a closed port.
    void stopGateway();
    // miniupnpd starts again after stopGateway(), with the same configuration; returns once it
    // listens, throws std::runtime_error otherwise.
    void startGateway();

    // The mappings the gateway lists over UPnP, as "TCP 5900->10.213.0.2:5900".
    std::vector<std::string> listedMappings() const;

    // What every run of miniupnpd logged, the latest last.
    std::string logText() const;

private:
    void link(const std::filesystem::path& folder);

    // The gateway's namespace goes last: deleting it takes the link with it.
    NetworkNamespace gateway_;
    NetworkNamespace lan_;
    std::filesystem::path folder_;
    bool natPmp_;
    // Each run of miniupnpd, owned by the gateway's namespace; the last is the one running.
    std::vector<PeerProcess*> runs_;
};

}  // namespace platform::testpeers
