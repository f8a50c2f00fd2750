// The read loop on arbitrary server bytes after the handshake. The first byte chooses the pixel
// size (its lowest bit: 2-byte pixels, else 4-byte), the rest is the server's stream.
// The loop turns every failure into a log line and ends the connection; a failure that is not
// one of the engine's own exceptions is a finding here.

#include "LogCapture.h"
#include "ReadLoopSession.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using teleskiff::fuzzing::ReadLoopSession;

constexpr std::uint8_t resolutionChange[4] = {0xFF, 0xFF, 0xFF, 0x21};  // encoding -223
constexpr std::uint32_t largestFramebufferPixels = 256 * 256;

// The engine may rightly take a framebuffer of up to 65535 x 65535 pixels from the server,
// lazily zeroed by the system; filling one from a few bytes would measure the machine, not the
// code. Streams that could announce more than 256 x 256 pixels anywhere are left out.
bool couldAskForHugeFramebuffer(const std::uint8_t* stream, std::size_t length) {
    for (std::size_t end = 12; end <= length; ++end) {
        const std::uint8_t* header = stream + end - 12;
        if (header[8] != resolutionChange[0] || header[9] != resolutionChange[1] ||
            header[10] != resolutionChange[2] || header[11] != resolutionChange[3])
            continue;
        const std::uint32_t width = std::uint32_t{header[4]} << 8 | header[5];
        const std::uint32_t height = std::uint32_t{header[6]} << 8 | header[7];
        if (width * height > largestFramebufferPixels) return true;
    }
    return false;
}

// The loop's catch-alls log these for a failure that is not an engine exception.
bool foreignFailureLogged(const platform::LogCapture& log) {
    return log.containsText("Caught std::exception: ") || log.containsText("Caught unknown exception: ");
}

}  // namespace

// The engine's log lines still reach stderr and the log capture, but not the system log: the
// read loop logs every byte of an unknown message, and a system logger that is not there is
// looked for anew at every line, which would cost more than the decoding under test.
extern "C" void syslog(int, const char*, ...) {}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool sixteenBitPixels = (data[0] & 1) != 0;
    const std::uint8_t* stream = data + 1;
    const std::size_t length = size - 1;
    if (length > ReadLoopSession::longestStream || couldAskForHugeFramebuffer(stream, length)) return -1;

    platform::LogCapture log;
    ReadLoopSession(sixteenBitPixels, stream, length).run();
    if (foreignFailureLogged(log)) {
        for (const std::string& line : log.lines()) std::fprintf(stderr, "%s\n", line.c_str());
        std::fprintf(stderr, "fuzz_read_loop: a failure that is not an engine exception ended the read loop\n");
        std::abort();
    }
    return 0;
}
