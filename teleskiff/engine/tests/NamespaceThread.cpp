/*
 * Runs a function on a short-lived thread that joins a named network namespace, then waits for it
 * and rethrows any exception from that thread on the caller's thread.
 */
#include "NamespaceThread.h"

#include "OwnedSocket.h"

#include <fcntl.h>
#include <sched.h>

#include <cerrno>
#include <exception>
#include <system_error>
#include <thread>

namespace teleskiff {

void runInNamespace(const platform::testpeers::NetworkNamespace& network, const std::function<void()>& function) {
    const std::string handle = "/run/netns/" + network.name();
    const OwnedSocket namespaceFd(::open(handle.c_str(), O_RDONLY | O_CLOEXEC));
    if (!namespaceFd.valid()) throw std::system_error(errno, std::generic_category(), "open " + handle);
    std::exception_ptr failure;
    std::thread inside([&] {
        try {
            // setns changes only the calling thread, so the caller's own namespace is left as it
            // was.
            if (::setns(namespaceFd.get(), CLONE_NEWNET) != 0) {
                throw std::system_error(errno, std::generic_category(), "setns " + handle);
            }
            function();
        } catch (...) {
            // Caught here because an exception escaping a std::thread function would terminate the
            // process.
            failure = std::current_exception();
        }
    });
    inside.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace teleskiff
