/*
 * Fills a buffer from getrandom, retrying after signal interruptions and short reads, and wipes
 * the whole buffer if the source fails.
 */
#include "SecureRandom.h"

#include <cerrno>
#include <cstddef>
#include <string.h>
#include <sys/random.h>

namespace teleskiff {

bool SecureRandom::fill(std::span<std::uint8_t> buffer) {
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        const ssize_t got = getrandom(buffer.data() + filled, buffer.size() - filled, 0);
        if (got < 0 && errno == EINTR) continue;
        // A zero-byte result also counts as failure, so the loop cannot spin forever.
        if (got <= 0) {
            // Wipes the bytes already filled too, so no partial key material remains.
            explicit_bzero(buffer.data(), buffer.size());
            return false;
        }
        filled += static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace teleskiff
