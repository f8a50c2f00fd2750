/*
 * Builds the ssh tunnel's argument list from a host's user options. The constructor walks the
 * pieces once and hands each -L or -l option to takeForward or takeLoginName, which return the
 * index of the next unread option; every other option is copied unchanged. The first well-formed
 * forward is moved onto the local port and sets forwardRewritten_. That flag leaves later forwards
 * alone and keeps programArguments from adding its default forward.
 */
#include "SSHOptions.h"

#include "EngineLog.h"

namespace teleskiff {

namespace {

constexpr std::string_view forwardOption = "-L";
constexpr std::string_view loginOption = "-l";
constexpr int connectTimeoutSeconds = 60;

// Empty parts are kept: "a::b" gives "a", "", "b", and a value with no colon gives one part, so an
// empty value yields a single empty part.
std::vector<std::string> splitAtColons(const std::string& value) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t colon = value.find(':'); colon != std::string::npos; colon = value.find(':', start)) {
        parts.push_back(value.substr(start, colon - start));
        start = colon + 1;
    }
    parts.push_back(value.substr(start));
    return parts;
}

}  // namespace

// Empty pieces (a cleared field, doubled or trailing blanks) are left out: ssh would take an
// empty argument for the host name and every connection of that host would fail.
std::vector<std::string> SSHOptions::split(const std::string& value) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // A blank directly after another adds nothing: "-p  22 " gives "-p" and "22", and the trailing
    // blank leaves start at the end, so no last piece is added.
    for (std::size_t blank = value.find(' '); blank != std::string::npos; blank = value.find(' ', start)) {
        if (blank > start) pieces.push_back(value.substr(start, blank - start));
        start = blank + 1;
    }
    if (start < value.size()) pieces.push_back(value.substr(start));
    return pieces;
}

SSHOptions::SSHOptions(const std::vector<std::string>& userOptions, std::uint16_t localPort, std::string loginName)
    : localPort_(localPort), loginName_(std::move(loginName)) {
    for (std::size_t index = 0; index < userOptions.size();) {
        const std::string& option = userOptions[index];
        if (!forwardRewritten_ && option.starts_with(forwardOption)) {
            index = takeForward(userOptions, index);
        } else if (option.starts_with(loginOption)) {
            index = takeLoginName(userOptions, index);
        } else {
            options_.push_back(option);
            ++index;
        }
    }
}

std::size_t SSHOptions::takeForward(const std::vector<std::string>& userOptions, std::size_t index) {
    const std::string& option = userOptions[index];
    const bool separateValue = option == forwardOption;
    std::string value;
    if (!separateValue) {
        value = option.substr(forwardOption.size());
    } else if (index + 1 < userOptions.size()) {
        value = userOptions[index + 1];
    }
    // When -L is the last option, the value stays empty and next lies past the end, which ends the
    // constructor's loop.
    const std::size_t next = index + (separateValue ? 2 : 1);
    const std::vector<std::string> parts = splitAtColons(value);
    // "8080:host:5900" splits into "8080", "host" and "5900" and becomes "<localPort>:host:5900",
    // so the user's own local port is discarded. A bind address or an IPv6 host adds parts, and
    // the forward is dropped.
    if (value.empty() || parts.size() != 3) {
        ENGINE_LOG("Was not able to parse -L option: %s - ignoring", value.c_str());
        return next;
    }
    options_.emplace_back(forwardOption);
    options_.push_back(std::to_string(localPort_) + ":" + parts[1] + ":" + parts[2]);
    forwardRewritten_ = true;
    return next;
}

std::size_t SSHOptions::takeLoginName(const std::vector<std::string>& userOptions, std::size_t index) {
    const std::string& option = userOptions[index];
    // "-lNAME" is kept as written, and NAME, which cannot be empty here, becomes the login name.
    if (option != loginOption) {
        options_.push_back(option);
        loginName_ = option.substr(loginOption.size());
        return index + 1;
    }
    const std::string name = index + 1 < userOptions.size() ? userOptions[index + 1] : std::string();
    if (name.empty()) {
        ENGINE_LOG("Was not able to parse -l option: %s - ignoring", name.c_str());
        return index + 2;
    }
    options_.emplace_back(loginOption);
    options_.push_back(name);
    // Each -l replaces the earlier name, so the last one named wins.
    loginName_ = name;
    return index + 2;
}

std::vector<std::string> SSHOptions::programArguments(std::uint16_t remotePort, const std::string& remoteHost) const {
    // -N runs no remote command, -T asks for no terminal and "-e none" turns off the escape
    // character. LocalCommand runs once the connection stands and prints the text the caller waits
    // for.
    std::vector<std::string> arguments{"-N",
                                       "-T",
                                       "-o",
                                       "ConnectTimeout=" + std::to_string(connectTimeoutSeconds),
                                       "-o",
                                       "ExitOnForwardFailure=yes",
                                       "-e",
                                       "none",
                                       "-o",
                                       "PermitLocalCommand=yes",
                                       "-o",
                                       "LocalCommand=/bin/sh -c 'echo Connected.'"};
    if (!forwardRewritten_) {
        arguments.emplace_back(forwardOption);
        arguments.push_back(std::to_string(localPort_) + ":127.0.0.1:" + std::to_string(remotePort));
    }
    arguments.insert(arguments.end(), options_.begin(), options_.end());
    arguments.emplace_back("--");
    arguments.push_back(remoteHost);
    return arguments;
}

}  // namespace teleskiff
