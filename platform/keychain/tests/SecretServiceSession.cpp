#include "SecretServiceSession.h"

#include "CommandResult.h"
#include "ProgramSearch.h"
#include "Readiness.h"

#include <gio/gio.h>
#include <libsecret/secret.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace platform {

namespace {

using namespace std::chrono_literals;

// A test process that dies without its destructors (a crash, a sanitizer's halt) must not leave
// daemons behind: the kernel sends them SIGTERM when the thread that started them ends. The
// session is started from a test's main thread, which lives as long as the process. setpriv
// execs the daemon, so the PID we hold stays the daemon's own.
std::vector<std::string> endingWithThisProcess(std::vector<std::string> command) {
    command.insert(command.begin(), {"setpriv", "--pdeathsig", "TERM", "--"});
    return command;
}
constexpr auto startTimeout = 10000ms;
constexpr const char* keyringPassword = "session-keyring-password";

void writeFile(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The line of dbus-daemon's output that holds the address it listens on.
std::string printedAddress(const std::string& log) {
    const auto start = log.find("unix:");
    if (start == std::string::npos) return {};
    return log.substr(start, log.find('\n', start) - start);
}

// libsecret's connection is the process's session bus singleton; by default it ends the process
// when the bus goes away, which must not happen when the session stops. Held from start to stop
// so that the setting stays with the one connection libsecret uses.
GDBusConnection* heldBusConnection = nullptr;

GDBusConnection* sessionBusConnection() {
    GError* error = nullptr;
    GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (connection == nullptr) {
        const std::string reason = error ? error->message : "unknown";
        if (error) g_error_free(error);
        throw std::runtime_error("cannot connect to the private session bus: " + reason);
    }
    g_dbus_connection_set_exit_on_close(connection, FALSE);
    return connection;
}

// True once the keyring answers for its default collection (the unlocked "login" keyring).
bool defaultCollectionReady(GDBusConnection* connection) {
    GVariant* reply = g_dbus_connection_call_sync(
        connection, "org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.Secret.Service",
        "ReadAlias", g_variant_new("(s)", "default"), G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NO_AUTO_START,
        1000, nullptr, nullptr);
    if (reply == nullptr) return false;
    const gchar* path = nullptr;
    g_variant_get(reply, "(&o)", &path);
    const bool ready = std::string_view(path) != "/";
    g_variant_unref(reply);
    return ready;
}

}  // namespace

bool SecretServiceSession::available() {
    return testpeers::findProgram("gnome-keyring-daemon").has_value();
}

SecretServiceSession& SecretServiceSession::shared() {
    static std::unique_ptr<SecretServiceSession> session(new SecretServiceSession());
    return *session;
}

SecretServiceSession::SecretServiceSession() {
    std::filesystem::create_directories(scratch_.path() / "home/.local/share");
    std::filesystem::create_directories(scratch_.path() / "run");
    std::filesystem::permissions(scratch_.path() / "run", std::filesystem::perms::owner_all);
    writeFile(scratch_.path() / "keyring-password", keyringPassword);
    startBus();
    startKeyring();
    waitForDefaultCollection();
}

SecretServiceSession::~SecretServiceSession() {
    closeClientConnections();
    if (keyring_) keyring_->stop();
    if (bus_) bus_->stop();
}

void SecretServiceSession::startBus() {
    const auto log = scratch_.path() / "dbus.log";
    const std::string home = scratch_.path() / "home";
    bus_ = std::make_unique<testpeers::PeerProcess>(testpeers::PeerProcess::Options{
        .arguments = endingWithThisProcess({"dbus-daemon", "--session", "--nofork", "--print-address=1",
                                            "--address=unix:path=" + (scratch_.path() / "bus").string()}),
        .extraEnvironment = {"HOME=" + home, "XDG_RUNTIME_DIR=" + (scratch_.path() / "run").string(),
                             "XDG_DATA_HOME=" + home + "/.local/share"},
        .logFile = log});
    if (!testpeers::waitForFileText(log, "guid=", startTimeout)) {
        throw std::runtime_error("dbus-daemon did not start: " + bus_->logText());
    }
    busAddress_ = printedAddress(readFile(log));
    ::setenv("DBUS_SESSION_BUS_ADDRESS", busAddress_.c_str(), 1);
}

void SecretServiceSession::startKeyring() {
    const std::string home = scratch_.path() / "home";
    // The keyring reads its unlock password from stdin; sh hands it the file and becomes the
    // daemon, so the PID we hold is the daemon's own.
    keyring_ = std::make_unique<testpeers::PeerProcess>(testpeers::PeerProcess::Options{
        .arguments = endingWithThisProcess(
            {"sh", "-c", "exec gnome-keyring-daemon --foreground --unlock --components=secrets < \"$1\"", "sh",
             (scratch_.path() / "keyring-password").string()}),
        .extraEnvironment = {"DBUS_SESSION_BUS_ADDRESS=" + busAddress_, "HOME=" + home,
                             "XDG_RUNTIME_DIR=" + (scratch_.path() / "run").string(),
                             "XDG_DATA_HOME=" + home + "/.local/share"},
        .logFile = scratch_.path() / "keyring.log"});
}

void SecretServiceSession::waitForDefaultCollection() {
    heldBusConnection = sessionBusConnection();
    GDBusConnection* connection = heldBusConnection;
    const auto deadline = std::chrono::steady_clock::now() + startTimeout;
    bool ready = false;
    while (!(ready = defaultCollectionReady(connection)) && std::chrono::steady_clock::now() < deadline &&
           keyring_->isRunning()) {
        std::this_thread::sleep_for(20ms);
    }
    if (!ready) throw std::runtime_error("gnome-keyring did not come up: " + keyring_->logText());
}

void SecretServiceSession::closeClientConnections() {
    secret_service_disconnect();
    if (heldBusConnection == nullptr) return;
    g_dbus_connection_close_sync(heldBusConnection, nullptr, nullptr);
    g_object_unref(heldBusConnection);
    heldBusConnection = nullptr;
}

std::optional<std::string> SecretServiceSession::lookupFromOutside(std::string_view service,
                                                                   std::string_view account) const {
    const auto result = testpeers::runCommand(
        {"secret-tool", "lookup", "service", std::string(service), "account", std::string(account)});
    if (result.exitStatus != 0) return std::nullopt;
    return result.output;
}

std::string SecretServiceSession::searchFromOutside(std::string_view service) const {
    return testpeers::runCommand({"secret-tool", "search", "--all", "service", std::string(service)}).output;
}

void SecretServiceSession::storeFromOutside(const std::map<std::string, std::string>& attributes,
                                            std::string_view secret) const {
    const auto secretFile = scratch_.path() / "secret-to-store";
    writeFile(secretFile, secret);
    std::vector<std::string> arguments{"sh", "-c", "file=$1; shift; exec secret-tool store --label=test \"$@\" < \"$file\"",
                                       "sh", secretFile.string()};
    for (const auto& [name, value] : attributes) {
        arguments.push_back(name);
        arguments.push_back(value);
    }
    const auto result = testpeers::runCommand(arguments);
    std::filesystem::remove(secretFile);
    if (result.exitStatus != 0) throw std::runtime_error("secret-tool store failed: " + result.output);
}

}  // namespace platform
