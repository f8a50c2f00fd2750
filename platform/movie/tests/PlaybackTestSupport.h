#pragma once

#include "MoviePlayback.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace platform::movie::testing {

// Small movies made once per test binary with ffmpeg, in a folder removed at exit:
//   tone.mp4    1 s, 160x120 test pattern at 25 fps, a 440 Hz tone
//   steps.mp4   3 s, 160x120 at 10 fps: red, lime, blue, one second each
//   pattern.mp4 1 s, 320x240 test pattern at 25 fps, no sound
std::filesystem::path playbackTestMovie(const std::string& name);

// Runs the event loop until the condition holds; false when a generous deadline passed first.
bool spinUntil(const std::function<bool()>& condition);

// Opened without picture output; sound to the given mpv driver ("null" unless told).
std::unique_ptr<MoviePlayback> openUnrendered(const std::string& name, MovieOutputs outputs = {false, "null", ""});

}  // namespace platform::movie::testing
