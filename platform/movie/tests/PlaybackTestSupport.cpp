/*
 * Makes the small test movies on demand by running ffmpeg with a fixed recipe per file name,
 * caching them in one scratch folder for the whole run. It also gives tests a polling wait that
 * keeps the Qt event loop turning, and a helper that opens a movie or throws with the reason.
 */
#include "PlaybackTestSupport.h"

#include "CommandResult.h"
#include "ScratchFolder.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <map>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace platform::movie::testing {

namespace {

using Arguments = std::vector<std::string>;

const std::map<std::string, Arguments>& recipes()
{
    // Each recipe holds only ffmpeg's inputs and encoding options; playbackTestMovie adds the
    // common prefix and the output path.
    static const std::map<std::string, Arguments> table{
        {"tone.mp4",
         {"-f", "lavfi", "-i", "testsrc=duration=1:size=160x120:rate=25", "-f", "lavfi", "-i",
          "sine=frequency=440:duration=1", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a",
          "aac", "-shortest"}},
        {"steps.mp4",
         {"-f", "lavfi", "-i", "color=c=red:size=160x120:rate=10:duration=1", "-f", "lavfi", "-i",
          "color=c=lime:size=160x120:rate=10:duration=1", "-f", "lavfi", "-i",
          "color=c=blue:size=160x120:rate=10:duration=1", "-filter_complex", "[0][1][2]concat=n=3:v=1:a=0", "-c:v",
          "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"}},
        {"pattern.mp4",
         {"-f", "lavfi", "-i", "testsrc=duration=1:size=320x240:rate=25", "-c:v", "libx264", "-preset", "ultrafast",
          "-pix_fmt", "yuv420p"}},
    };
    return table;
}

}  // namespace

std::filesystem::path playbackTestMovie(const std::string& name)
{
    // Static, so every call shares one folder and a file made once is reused; the mutex keeps two
    // threads from running ffmpeg for the same name at once.
    static platform::testpeers::ScratchFolder folder;
    static std::mutex making;
    const std::lock_guard lock(making);
    const std::filesystem::path movie = folder.path() / name;
    if (std::filesystem::exists(movie))
        return movie;
    // -y overwrites a leftover file, -nostdin stops ffmpeg reading the terminal, and error-level
    // logging keeps the output to what explains a failure.
    Arguments arguments{"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
    // at() throws std::out_of_range for a name without a recipe.
    const Arguments& recipe = recipes().at(name);
    arguments.insert(arguments.end(), recipe.begin(), recipe.end());
    arguments.push_back(movie.string());
    const auto result = platform::testpeers::runCommand(arguments);
    if (result.exitStatus != 0)
        throw std::runtime_error("ffmpeg could not make " + name + ": " + result.output);
    return movie;
}

bool spinUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The condition is tried before the deadline, so one already true returns at once without
    // spinning.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // Up to 10 ms of events, then a short sleep, so the view can repaint between checks
        // without a busy loop.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

std::unique_ptr<MoviePlayback> openUnrendered(const std::string& name, MovieOutputs outputs)
{
    std::string reason;
    auto movie = MoviePlayback::open(playbackTestMovie(name), outputs, reason);
    if (!movie)
        throw std::runtime_error(name + " did not open: " + reason);
    return movie;
}

}  // namespace platform::movie::testing
