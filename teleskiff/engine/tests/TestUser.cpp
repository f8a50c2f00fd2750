/*
 * Creates a system account with a password for one test and deletes it again: the constructor
 * hashes the password with openssl's SHA-512 crypt (-6) and hands the hash to useradd, throwing
 * with the tool's output if either step fails, and the destructor runs userdel.
 */
#include "TestUser.h"

#include "CommandResult.h"

#include <unistd.h>

#include <atomic>
#include <stdexcept>

namespace teleskiff {

namespace {

std::string freshName() {
    static std::atomic<int> made{0};
    // The process id and a counter keep names apart across processes and within one, e.g.
    // skiffssh4321n0 then skiffssh4321n1 for process 4321.
    return "skiffssh" + std::to_string(::getpid()) + "n" + std::to_string(made++);
}

std::string trailingNewlineRemoved(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

}  // namespace

TestUser::TestUser(const std::string& password) : name_(freshName()) {
    using platform::testpeers::runCommand;
    const auto hash = runCommand({"openssl", "passwd", "-6", password});
    if (hash.exitStatus != 0) throw std::runtime_error("openssl passwd failed: " + hash.output);
    // The hash openssl prints ends in a newline, which would otherwise become part of the hash.
    const auto added = runCommand({"useradd", "-M", "-s", "/bin/sh", "-p", trailingNewlineRemoved(hash.output), name_});
    if (added.exitStatus != 0) throw std::runtime_error("useradd failed: " + added.output);
}

TestUser::~TestUser() {
    // Errors are swallowed so the destructor never throws; userdel's exit status is not checked.
    try {
        platform::testpeers::runCommand({"userdel", name_});
    } catch (const std::exception&) {
    }
}

}  // namespace teleskiff
