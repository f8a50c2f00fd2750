// TLS against plain TCP through the engine's socket functions over loopback: read and write
// throughput in the read loop's 40000-byte chunks, and the time one small client message
// (a KeyEvent, 8 bytes) takes to write while the read loop waits on the same connection. Each
// TLS figure is printed beside the plain one measured in the same run.

#include "ClientSocketIO.h"
#include "LoopbackStreamServer.h"
#include "NetworkConnection.h"
#include "ScopedEnvironment.h"
#include "ScratchFolder.h"
#include "TestCertificates.h"
#include "TestPreferences.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace teleskiff {
namespace {

using Behaviour = LoopbackStreamServer::Behaviour;

constexpr std::int32_t chunkBytes = 40000;  // the read loop's chunk

// Both statics are made once, on the first call, and the folder is declared first so it exists
// before the certificates are written into it. main calls this before any benchmark, so the
// authority path it hands to SSL_CERT_FILE exists before the first TLS link.
TestCertificates& certificates() {
    static platform::testpeers::ScratchFolder folder;
    static TestCertificates made(folder.path());
    return made;
}

// One transport connected to a server inside this process.
struct Link {
    std::unique_ptr<LoopbackStreamServer> server;
    std::unique_ptr<NetworkConnection> connection;

    // The same server type serves both cases; only the TLS one is given the good certificate, and
    // the host settings "SSL" or "None" choose the client's transport. A failed connection throws
    // rather than leaving a half-made link.
    Link(Behaviour behaviour, bool tls) {
        server = tls ? std::make_unique<LoopbackStreamServer>(behaviour, certificates().good())
                     : std::make_unique<LoopbackStreamServer>(behaviour);
        connection = NetworkConnection::withHosts({"127.0.0.1"}, server->port());
        if (!connection->connectWithSettings(TestPreferences::hostSettings(tls ? "SSL" : "None"))) {
            throw std::runtime_error("no connection to the benchmark's own server");
        }
    }
    // The raw record the socket functions take; the connection owns it, so it lives only as long
    // as this Link.
    client* record() { return connection->clientstruct(); }
};


// The Source server keeps sending, so each iteration reads exactly chunkBytes; any result but 1
// skips the run and stops the loop. The bytes processed become the bytes_per_second counter that
// ComparingReporter reads, e.g. 1000 iterations give 40 MB.
void readThroughput(benchmark::State& state, bool tls) {
    Link link(Behaviour::Source, tls);
    std::vector<char> chunk(chunkBytes);
    for (auto _ : state) {
        if (readExactlyFromClient(link.record(), chunk.data(), chunkBytes) != 1) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(chunk.data());
    }
    state.SetBytesProcessed(state.iterations() * chunkBytes);
}

// The Sink server only drains, so each iteration measures one 40000-byte write and nothing comes
// back.
void writeThroughput(benchmark::State& state, bool tls) {
    Link link(Behaviour::Sink, tls);
    const std::vector<char> chunk(chunkBytes, 'x');
    for (auto _ : state) {
        if (writeToClient(link.record(), chunk.data(), chunkBytes) != 1) {
            state.SkipWithError("write failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * chunkBytes);
}

// As in a live session: the update thread writes while the read loop waits in a read.
void writeLatency(benchmark::State& state, bool tls) {
    Link link(Behaviour::Sink, tls);
    // Reads one byte at a time from the same record; the Sink server sends nothing, so this thread
    // sits in its read while the main thread writes, and it ends once a read returns 0 or less.
    std::thread readLoop([&link] {
        char byte = 0;
        while (readFromClient(link.record(), &byte, 1) > 0) {
        }
    });
    // A type byte of 4, a down flag of 1, two padding bytes and a four-byte key value.
    const char keyEvent[8] = {4, 1, 0, 0, 0, 0, static_cast<char>(0xff), static_cast<char>(0xe3)};
    for (auto _ : state) {
        if (writeToClient(link.record(), keyEvent, sizeof keyEvent) != 1) {
            state.SkipWithError("write failed");
            break;
        }
    }
    // Disconnect comes before join, so the waiting read has a way to return and the thread can
    // end.
    link.connection->disconnect();
    readLoop.join();
}

// With UseRealTime the run names become e.g. "readThroughput/plain/real_time", the exact keys
// printRow looks up.
BENCHMARK_CAPTURE(readThroughput, plain, false)->UseRealTime();
BENCHMARK_CAPTURE(readThroughput, tls, true)->UseRealTime();
BENCHMARK_CAPTURE(writeThroughput, plain, false)->UseRealTime();
BENCHMARK_CAPTURE(writeThroughput, tls, true)->UseRealTime();
BENCHMARK_CAPTURE(writeLatency, plain, false)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(writeLatency, tls, true)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Prints the usual table, then each TLS figure beside its plain baseline.
class ComparingReporter : public benchmark::ConsoleReporter {
public:
    // On a terminal the default options apply; piped output is laid out as a table.
    ComparingReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Errored runs and aggregates are skipped; with repetitions, a later run of the same
            // name overwrites the earlier figure.
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            const auto rate = run.counters.find("bytes_per_second");
            // Throughput runs store MB/s; the latency runs have no byte counter and store real
            // time in their own unit, microseconds.
            figures_[run.benchmark_name()] =
                rate != run.counters.end() ? rate->second.value / 1e6 : run.GetAdjustedRealTime();
        }
    }

    void printComparison() const {
        std::printf("\n%-40s %12s %12s %10s\n", "TLS beside plain, same run", "plain", "TLS", "TLS/plain");
        printRow("read throughput (MB/s)", "readThroughput");
        printRow("write throughput (MB/s)", "writeThroughput");
        printRow("write latency (us per 8-byte message)", "writeLatency");
    }

private:
    void printRow(const char* label, const std::string& benchmark) const {
        const auto plain = figures_.find(benchmark + "/plain/real_time");
        const auto tls = figures_.find(benchmark + "/tls/real_time");
        // A row is printed only when both figures exist, so a skipped run drops its row. For
        // example, 800 MB/s plain and 400 MB/s TLS give 0.50; for latency a ratio above 1 means
        // TLS is slower.
        if (plain == figures_.end() || tls == figures_.end()) return;
        std::printf("%-40s %12.2f %12.2f %10.2f\n", label, plain->second, tls->second, tls->second / plain->second);
    }

    std::map<std::string, double> figures_;
};

}  // namespace
}  // namespace teleskiff

int main(int argc, char** argv) {
    // Without this, a write to a peer that has closed would end the process instead of failing.
    std::signal(SIGPIPE, SIG_IGN);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    teleskiff::TestPreferences::isolated();
    teleskiff::certificates().good();
    // Holds for the rest of main, so the TLS client's default trust store can include the test
    // authority that signed the server's certificate.
    const teleskiff::ScopedEnvironment trustedRoots("SSL_CERT_FILE", teleskiff::certificates().authority().string());
    teleskiff::ComparingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printComparison();
    benchmark::Shutdown();
    return 0;
}
