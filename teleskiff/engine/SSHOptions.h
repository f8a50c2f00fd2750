#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace teleskiff {

// The command line of a tunnel's ssh program: the user's own options from a host's
// "sshoptions", with their first local forward moved onto the tunnel's local port, and the fixed
// arguments that make ssh forward, print "Connected." once the forward stands, and exit when it
// cannot connect or forward.
class SSHOptions {
public:
    // A host's "sshoptions" value cut at every single blank; each piece is one option, empty
    // pieces (from two blanks in a row) included.
    static std::vector<std::string> split(const std::string& value);

    // Rewrites `userOptions` in order. The first "-L" forward ("-L" VALUE or "-LVALUE", VALUE
    // being LOCALPORT:HOST:PORT) becomes "-L" "<localPort>:HOST:PORT"; later ones pass unchanged.
    // A forward value that is missing or has not exactly three parts is logged and dropped with
    // its option. "-l" NAME and "-lNAME" name the login user (a missing or empty NAME after "-l"
    // is logged and dropped). `loginName` is the user when the options name none.
    SSHOptions(const std::vector<std::string>& userOptions, std::uint16_t localPort, std::string loginName);

    const std::vector<std::string>& options() const { return options_; }
    const std::string& loginName() const { return loginName_; }
    // Whether one of the user's forwards was moved onto the local port (then no default forward).
    bool forwardsLocalPort() const { return forwardRewritten_; }

    // Everything after the program name: the fixed arguments, the default forward to
    // 127.0.0.1:<remotePort> on the SSH host unless the user's forward took its place, the
    // options, then "--" and the host, so a host name cannot be taken for an option.
    std::vector<std::string> programArguments(std::uint16_t remotePort, const std::string& remoteHost) const;

private:
    // Consumes the forward option at `index` (and its value when separate); returns the index of
    // the next option.
    std::size_t takeForward(const std::vector<std::string>& userOptions, std::size_t index);
    std::size_t takeLoginName(const std::vector<std::string>& userOptions, std::size_t index);

    std::uint16_t localPort_;
    std::string loginName_;
    std::vector<std::string> options_;
    bool forwardRewritten_ = false;
};

}  // namespace teleskiff
