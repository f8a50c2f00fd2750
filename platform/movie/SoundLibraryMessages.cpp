#include "SoundLibraryMessages.h"

#include <alsa/asoundlib.h>
#include <pipewire/pipewire.h>

#include <mutex>

namespace platform::movie {

namespace {

extern "C" void dropAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void SoundLibraryMessages::keepOffTheTerminal() {
    static std::once_flag once;
    std::call_once(once, [] {
        snd_lib_error_set_handler(dropAlsaMessage);
        // PipeWire sets its logging up once per process, in the first pw_init: done here first,
        // mpv's own later call keeps what is set now.
        pw_init(nullptr, nullptr);
        pw_log_set_level(SPA_LOG_LEVEL_NONE);
    });
}

}  // namespace platform::movie
