/*
 * Builds a small NAT setup out of two namespaces. `link` joins the gateway and the LAN with veth
 * pairs, gives them addresses and a default route, and loads empty firewall chains into the
 * gateway. The constructor then writes the miniupnpd configuration and starts the daemon in the
 * gateway. A start counts as done only once the expected lines appear in that run's own log. Every
 * run is kept in runs_ so that logText covers all of them, and listedMappings asks from the LAN
 * side what the gateway has mapped.
 */
#include "MiniupnpdGateway.h"

#include "ProgramSearch.h"
#include "Readiness.h"

#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace platform::testpeers {

namespace {

// Applies to each wait, so with NAT-PMP enabled a start may take up to twice this.
const std::chrono::milliseconds startTimeout{60000};
// Matches the listening interface and port 5000 that the configuration sets.
constexpr const char* upnpDescription = "http://10.213.0.1:5000/rootDesc.xml";

// miniupnpd only fills chains that already exist.
constexpr const char* firewallRules = R"(table inet filter {
  chain forward { type filter hook forward priority 0; policy accept; jump miniupnpd; }
  chain miniupnpd { }
  chain prerouting { type nat hook prerouting priority -100; policy accept; jump prerouting_miniupnpd; }
  chain postrouting { type nat hook postrouting priority 100; policy accept; jump postrouting_miniupnpd; }
  chain prerouting_miniupnpd { }
  chain postrouting_miniupnpd { }
}
)";

// The interface names wan0 and gwl must match the ones `link` creates. The allow line accepts
// mappings only from the LAN subnet and for ports 1024 and up, and the final deny turns away
// anything else.
std::string configuration(const std::filesystem::path& folder, const MiniupnpdGateway::Options& options) {
    std::ostringstream text;
    text << "ext_ifname=wan0\n";
    if (options.namesPublicAddress) text << "ext_ip=" << MiniupnpdGateway::publicAddress << "\n";
    text << "listening_ip=gwl\nport=5000\n"
         << "enable_natpmp=" << (options.natPmp ? "yes" : "no") << "\n"
         << "enable_upnp=yes\nsecure_mode=no\n"
         << "lease_file=" << (folder / "miniupnpd.leases").string() << "\n"
         << "uuid=3d3cec3a-8cf0-11e0-98ee-001a6bd2d07b\n"
         << "allow 1024-65535 10.213.0.0/24 1024-65535\n"
         << "deny 0-65535 0.0.0.0/0 0-65535\n";
    return text.str();
}

// A stream that failed to open also fails its flush, so one check covers both cases.
void writeFile(const std::filesystem::path& file, const std::string& text) {
    std::ofstream stream(file);
    stream << text;
    if (!stream.flush()) throw std::runtime_error("cannot write " + file.string());
}

// A nonzero exit throws, and the message carries the helper's combined output.
void check(const CommandResult& result, const std::string& what) {
    if (result.exitStatus != 0) throw std::runtime_error(what + " failed: " + result.output);
}

}  // namespace

// Checks the namespaces first, then each program in turn, and reports the first one missing;
// nothing means all are present.
std::optional<std::string> MiniupnpdGateway::unavailableReason() {
    if (auto reason = NetworkNamespace::unavailableReason()) return reason;
    for (const char* program : {"miniupnpd", "nft", "upnpc"}) {
        if (!findProgram(program)) return std::string(program) + " is not installed";
    }
    return std::nullopt;
}

// The interfaces and firewall chains must exist before miniupnpd starts. natPmp_ is kept so that a
// later start waits for the same log lines.
MiniupnpdGateway::MiniupnpdGateway(const std::filesystem::path& folder, Options options)
    : folder_(folder), natPmp_(options.natPmp) {
    link(folder);
    writeFile(folder / "miniupnpd.conf", configuration(folder, options));
    startGateway();
}

// Each run logs to a file of its own, so that its readiness is read from its own lines.
void MiniupnpdGateway::startGateway() {
    // Runs are numbered from runs_: the first writes miniupnpd-1.log, a restart miniupnpd-2.log.
    const std::filesystem::path logFile = folder_ / ("miniupnpd-" + std::to_string(runs_.size() + 1) + ".log");
    // -d keeps it in the foreground, so the PID is miniupnpd's own.
    runs_.push_back(&gateway_.start({.arguments = {findProgram("miniupnpd").value_or("/usr/sbin/miniupnpd").string(), "-f",
                                                   (folder_ / "miniupnpd.conf").string(), "-P",
                                                   (folder_ / "miniupnpd.pid").string(), "-d"},
                                     .logFile = logFile}));
    // The NAT-PMP line is waited for only when it is enabled, after the HTTP line has appeared.
    const bool listening = waitForFileText(logFile, "HTTP listening on port", startTimeout) &&
                           (!natPmp_ || waitForFileText(logFile, "Listening for NAT-PMP", startTimeout));
    // The message includes the logs of all runs so far, this one included.
    if (!listening) throw std::runtime_error("miniupnpd did not start; its log:\n" + logText());
}

// The order matters: each interface is created before it gets an address and is brought up. The
// LAN's default route can only be added once lan0 is up with an address in the gateway's subnet.
void MiniupnpdGateway::link(const std::filesystem::path& folder) {
    const std::string& gateway = gateway_.name();
    const std::string& lan = lan_.name();
    // The outside interface only has to exist and be up; a veth pair since some kernels lack
    // the dummy type.
    check(runCommand({"ip", "-n", gateway, "link", "add", "wan0", "type", "veth", "peer", "name", "wan0p"}), "wan0");
    check(runCommand({"ip", "-n", gateway, "addr", "add", "198.51.100.1/24", "dev", "wan0"}), "wan0 address");
    check(runCommand({"ip", "-n", gateway, "link", "set", "wan0", "up"}), "wan0 up");
    check(runCommand({"ip", "-n", gateway, "link", "set", "wan0p", "up"}), "wan0p up");
    // Run from the current namespace, with each end placed straight into its own namespace: gwl
    // into the gateway, lan0 into the LAN.
    check(runCommand({"ip", "link", "add", "gwl", "netns", gateway, "type", "veth", "peer", "name", "lan0", "netns", lan}),
          "the LAN link");
    check(runCommand({"ip", "-n", gateway, "addr", "add", std::string(gatewayAddress) + "/24", "dev", "gwl"}), "gwl address");
    check(runCommand({"ip", "-n", gateway, "link", "set", "gwl", "up"}), "gwl up");
    check(runCommand({"ip", "-n", lan, "addr", "add", std::string(lanAddress) + "/24", "dev", "lan0"}), "lan0 address");
    check(runCommand({"ip", "-n", lan, "link", "set", "lan0", "up"}), "lan0 up");
    check(runCommand({"ip", "-n", lan, "route", "add", "default", "via", gatewayAddress}), "the default route");
    const std::filesystem::path rules = folder / "gateway.nft";
    writeFile(rules, firewallRules);
    // The rules are loaded inside the gateway namespace, where miniupnpd will fill the chains.
    check(gateway_.run({"nft", "-f", rules.string()}), "nft");
}

// Stops only the latest run. The constructor always starts one, so runs_ is not empty here, and
// earlier runs stay listed for their logs.
void MiniupnpdGateway::stopGateway() { runs_.back()->stop(); }

std::string MiniupnpdGateway::logText() const {
    std::string text;
    for (const PeerProcess* run : runs_) text += run->logText();
    return text;
}

// upnpc runs inside the LAN namespace. Its exit status is not checked, so output without mapping
// lines gives an empty list.
std::vector<std::string> MiniupnpdGateway::listedMappings() const {
    const CommandResult listed = lan_.run({"upnpc", "-u", upnpDescription, "-l"});
    // Compiled once. A line with index 0, then TCP, then "5001->host:6001" becomes "TCP
    // 5001->host:6001", where host is a dotted numeric address.
    static const std::regex mappingLine(R"(^\s*\d+\s+(TCP|UDP)\s+(\d+->[0-9.]+:\d+)\s)");
    std::vector<std::string> mappings;
    std::istringstream lines(listed.output);
    for (std::string line; std::getline(lines, line);) {
        std::smatch found;
        if (std::regex_search(line, found, mappingLine)) mappings.push_back(found[1].str() + " " + found[2].str());
    }
    return mappings;
}

}  // namespace platform::testpeers
