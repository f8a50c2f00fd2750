#pragma once

#include "ObserverRegistration.h"
#include "TerminalChild.h"

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace teleskiff {

class CredentialsProvider;

// Posted, with the tunnel as sender and no user info, when the ssh program of a tunnel that had
// been set up has ended. Posted on the tunnel's own reading thread.
inline constexpr const char* QBXSSHTaskDidExitNotification = "QBXSSHTaskDidExitNotification";
// Posted by the application, with any sender, when it is about to quit: running tunnels end
// their ssh programs then.
inline constexpr const char* QBXApplicationWillTerminateNotification = "QBXApplicationWillTerminateNotification";

// An SSH tunnel: the ssh program on a pseudo-terminal, forwarding a local port on 127.0.0.1 to
// the RFB server's port on the SSH host's loopback. launch() watches the program's output until
// the forward stands or fails, and answers its questions through the application: the unknown
// host key as a yes/no question, the password and the key's pass phrase as credential requests.
// Passwords and pass phrases are written to the program and never logged.
class SSHSubTask {
public:
    static constexpr std::chrono::milliseconds defaultSetUpTimeout{60000};

    // `credentials` answers the program's questions; it must outlive the tunnel. Without one,
    // every question fails the launch.
    explicit SSHSubTask(CredentialsProvider* credentials);
    // Ends a program still running (SIGKILL, reaped) and stops watching it; no exit is posted.
    ~SSHSubTask();
    SSHSubTask(const SSHSubTask&) = delete;
    SSHSubTask& operator=(const SSHSubTask&) = delete;

    // "ssh" unless changed, searched on the PATH.
    void setLaunchPath(std::string launchPath) { launchPath_ = std::move(launchPath); }
    void setRemoteHostname(std::string hostName) { remoteHostname_ = std::move(hostName); }
    // The user's extra options (SSHOptions::split of the host's "sshoptions").
    void setArguments(std::vector<std::string> options) { argumentArray_ = std::move(options); }
    void setLocalTunnelPort(std::uint16_t port) { localTunnelPort_ = port; }
    void setRemoteTunnelPort(std::uint16_t port) { remoteTunnelPort_ = port; }
    // How long launch() waits for the forward: 60 s unless changed.
    void setSetUpTimeout(std::chrono::milliseconds timeout) { setUpTimeout_ = timeout; }

    // The local end of the forward; chosen by launch() from 20000 to 65534 when it was 0.
    std::uint16_t localTunnelPort() const { return localTunnelPort_; }
    // The user's options; after launch() as rewritten for the program (see SSHOptions).
    const std::vector<std::string>& arguments() const { return argumentArray_; }
    // The ssh program's PID while it is recorded, else 0.
    pid_t processId() const { return child_.processId(); }

    // Starts ssh and blocks until the forward stands (true) or the program fails, ends, asks
    // something that is refused, or the set-up time-out passes (false, logged as "Could not
    // create tunnel."). The program is left running after a failure: terminate() ends it. Never
    // on the thread that must answer the application's questions. Called once.
    bool launch();

    // False when there is no program. Else SIGTERM and at once SIGKILL, and true once it is
    // gone. From any thread.
    bool terminate();

    // Whether the program still runs; one that has ended is forgotten (processId() 0).
    bool isRunning();

private:
    bool watchUntilForwarded();
    bool answerHostKeyQuestion(const std::string& question);
    bool answerPasswordPrompt(bool& askedBefore);
    bool answerPassphrasePrompt(bool& askedBefore);
    void writeSecret(std::string secret);
    void watchUntilExit();
    static std::uint16_t randomLocalPort();
    static std::string currentLoginName();

    CredentialsProvider* const credentials_;
    std::vector<std::string> argumentArray_;
    std::string launchPath_ = "ssh";
    std::string remoteHostname_;
    std::string userName_;
    std::uint16_t remoteTunnelPort_ = 0;
    std::uint16_t localTunnelPort_ = 0;
    std::chrono::milliseconds setUpTimeout_ = defaultSetUpTimeout;
    TerminalChild child_;
    std::atomic<bool> stopping_{false};
    std::thread exitWatch_;
    platform::ObserverRegistration willTerminateObserver_;
};

}  // namespace teleskiff
