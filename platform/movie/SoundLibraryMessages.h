#pragma once

namespace platform::movie {

// The sound libraries that mpv tries for its output print their own diagnostics on the
// terminal: ALSA's configuration errors on a machine without a sound card, PipeWire's missing
// client configuration without a PipeWire daemon, sixteen lines and more for every movie
// opened. What matters of them reaches the log through mpv's own warnings (no sound), so they
// are kept off the terminal through the handlers both libraries offer for their messages.
class SoundLibraryMessages {
public:
    // Once per process, before the first mpv starts; later calls do nothing.
    static void keepOffTheTerminal();
};

}  // namespace platform::movie
