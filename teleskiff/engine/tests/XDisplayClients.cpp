/*
 * Runs X programs against one display by putting `env DISPLAY=<name>` in front of each command.
 * run waits for a tool and turns a non-zero exit into an exception. start keeps long-lived clients
 * in clients_, with each client's output logged under folder_. grab dumps the root window into
 * folder_ and decodes it with XwdReader. waitForViewableWindow polls xdotool until a visible
 * window with the name appears or the time runs out.
 */
#include "XDisplayClients.h"

#include "CommandResult.h"
#include "XwdReader.h"

#include <stdexcept>
#include <thread>

namespace teleskiff {

XDisplayClients::XDisplayClients(std::string displayName, std::filesystem::path folder)
    : displayName_(std::move(displayName)), folder_(std::move(folder)) {}

std::vector<std::string> XDisplayClients::withDisplay(const std::vector<std::string>& arguments) const {
    // Going through env sets DISPLAY for the child only and leaves this process's environment
    // alone; e.g. display ":5" with {"xdotool", "search"} gives {"env", "DISPLAY=:5", "xdotool",
    // "search"}.
    std::vector<std::string> command{"env", "DISPLAY=" + displayName_};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

std::string XDisplayClients::run(const std::vector<std::string>& arguments) {
    const platform::testpeers::CommandResult result = platform::testpeers::runCommand(withDisplay(arguments));
    // arguments must not be empty, since front() names the tool in the message.
    if (result.exitStatus != 0)
        throw std::runtime_error(arguments.front() + " failed (" + std::to_string(result.exitStatus) +
                                 "): " + result.output);
    return result.output;
}

std::filesystem::path XDisplayClients::start(const std::vector<std::string>& arguments) {
    // The index is the number of clients started so far, so two starts of one program log to
    // separate files, e.g. xterm-0.log then xterm-1.log.
    const std::filesystem::path log = folder_ / (arguments.front() + "-" + std::to_string(clients_.size()) + ".log");
    // Owning each client in clients_ ties its life to this object.
    clients_.push_back(std::make_unique<platform::testpeers::PeerProcess>(
        platform::testpeers::PeerProcess::Options{.arguments = arguments,
                                                  .extraEnvironment = {"DISPLAY=" + displayName_},
                                                  .logFile = log}));
    return log;
}

ChannelImage XDisplayClients::grab() {
    // Every grab reuses one file name, so each call overwrites the last dump; run throws on a
    // failed xwd before the reader can see an old file.
    const std::filesystem::path file = folder_ / "screen.xwd";
    run({"xwd", "-root", "-silent", "-out", file.string()});
    return XwdReader::read(file);
}

bool XDisplayClients::waitForViewableWindow(const std::string& name, std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    do {
        // ^ and $ make only an exact title match count, but regular-expression characters in the
        // name still act as such.
        const std::vector<std::string> search{"xdotool", "search", "--onlyvisible", "--name", "^" + name + "$"};
        // A zero exit is taken as a match and anything else as "not yet", so runCommand is called
        // directly rather than run, which would throw.
        if (platform::testpeers::runCommand(withDisplay(search)).exitStatus == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

}  // namespace teleskiff
