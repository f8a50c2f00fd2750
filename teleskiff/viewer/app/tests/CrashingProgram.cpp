// A small program that installs the crash handler as Teleskiff does and then dies the way its
// argument says, for the crash-handler tests. It writes "1\n" to descriptor 3 once the handler
// is in place.
#include "QBXCrashReporter.h"

#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>

// Exported (the program is linked with its symbols visible) so that the report's backtrace names
// them: the tests look for them there.
extern "C" __attribute__((noinline)) void crashByWritingThroughNull() {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
}

// Never cleared; read each time, so the recursion has an end the compiler cannot rule out.
volatile bool keepRecursing = true;

// Each frame keeps a buffer alive past the call, so the compiler can neither drop nor loop it.
extern "C" __attribute__((noinline)) int overflowTheStack(int depth) {
    if (!keepRecursing) return depth;
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    return overflowTheStack(depth + 1) + frame[0];
}

namespace {

constexpr int readyDescriptor = 3;

void reportReady() {
    const char line[] = "1\n";
    if (::write(readyDescriptor, line, std::strlen(line)) < 0) std::_Exit(4);
    ::close(readyDescriptor);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    // Crashing is the point here: leave no core files behind.
    ::prctl(PR_SET_DUMPABLE, 0);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);

    if (!teleskiff::QBXCrashReporter::installCrashHandler()) return 3;
    reportReady();

    const std::string_view mode = argv[1];
    if (mode == "wait-for-signal") {
        for (;;) ::pause();
    }
    if (mode == "write-through-null") crashByWritingThroughNull();
    if (mode == "overflow-stack") return overflowTheStack(0);
    if (mode == "abort") std::abort();
    return 2;
}
