/*
 * Tests the movie helpers against movies made on the spot with the ffmpeg command-line program.
 * They cover picking a frame at a given time, getting no frame from a sound-only file, content
 * types, and the start and stop notifications. Each ffmpeg test skips when the program cannot be
 * found. Its movies go into a scratch folder that is removed with the test.
 */
#include "CommandResult.h"
#include "MovieAttributeExtension.h"
#include "MovieFile.h"
#include "NotificationCenter.h"
#include "ObserverRegistration.h"
#include "ProgramSearch.h"
#include "ScratchFolder.h"

#include <QColor>

#include <gtest/gtest.h>

#include <fstream>

#include <string>
#include <vector>

namespace cinebrook::testing {
namespace {

namespace movies = movieAttributeExtension_;
using platform::testpeers::runCommand;

// Runs ffmpeg quietly, overwriting outputs and never reading standard input, so a test cannot
// stall on a prompt. A failed ASSERT stops only this helper; the caller then fails when it opens
// the missing file.
void runFfmpeg(const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const platform::testpeers::CommandResult result = runCommand(command);
    ASSERT_EQ(result.exitStatus, 0) << result.output;
}

// Uses EXPECT so that the reason for an open failure is printed and a null pointer is returned;
// callers stop with their own ASSERT.
std::unique_ptr<platform::movie::MovieFile> openMovie(const std::filesystem::path& path) {
    std::string failure;
    auto movie = platform::movie::MovieFile::open(path, failure);
    EXPECT_TRUE(movie) << failure;
    return movie;
}

// The colour at the frame's centre, told apart from the other colours of the test movie.
std::string centreColour(const QImage& image) {
    // The wide thresholds absorb the colour shift of lossy mjpeg encoding; anything not clearly
    // red or blue is "other".
    const QColor colour = image.pixelColor(image.width() / 2, image.height() / 2);
    if (colour.red() > 200 && colour.green() < 60 && colour.blue() < 60) return "red";
    if (colour.blue() > 200 && colour.red() < 60 && colour.green() < 60) return "blue";
    return "other";
}

TEST(MovieAttributeExtension, FrameAtASecondIsClampedToTheMovie) {
    if (!platform::testpeers::findProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    platform::testpeers::ScratchFolder scratch;
    // One second of red, then one of blue, every frame a key frame.
    const auto path = scratch.path() / "red-blue.mov";
    // Ten frames per second for two seconds gives twenty frames: 0.0 to 0.9 s are red and 1.0 to
    // 1.9 s are blue.
    runFfmpeg({"-f", "lavfi", "-i", "color=c=red:size=64x48:rate=10:duration=1", "-f", "lavfi", "-i",
               "color=c=blue:size=64x48:rate=10:duration=1", "-filter_complex", "[0][1]concat=n=2:v=1:a=0",
               "-c:v", "mjpeg", "-q:v", "2", path.string()});
    auto movie = openMovie(path);
    ASSERT_TRUE(movie);
    // Times past the end clamp to the last frame (1000 s gives blue) and negative times clamp to
    // the first (-3 s gives red); 1.95 s falls inside the final blue frame.
    const struct {
        float seconds;
        const char* colour;
    } cases[] = {{0.0f, "red"}, {0.5f, "red"}, {1.5f, "blue"}, {1000.0f, "blue"}, {-3.0f, "red"}, {1.95f, "blue"}};
    for (const auto& sample : cases) {
        const QImage frame = movies::createMovieFrameImageAtTime(*movie, sample.seconds);
        ASSERT_FALSE(frame.isNull()) << sample.seconds;
        EXPECT_EQ(frame.size(), QSize(64, 48)) << sample.seconds;
        EXPECT_EQ(centreColour(frame), sample.colour) << sample.seconds;
    }
}

TEST(MovieAttributeExtension, NoFrameFromAMovieWithoutPictures) {
    if (!platform::testpeers::findProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    platform::testpeers::ScratchFolder scratch;
    const auto path = scratch.path() / "sound.m4a";
    // A sound-only file that opens as a movie but has no picture, so no frame image can be made
    // from it.
    runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a", "aac", path.string()});
    auto movie = openMovie(path);
    ASSERT_TRUE(movie);
    EXPECT_TRUE(movies::createMovieFrameImageAtTime(*movie, 0.5f).isNull());
}

TEST(MovieAttributeExtension, ContentTypeTellsProtectedMovies) {
    if (!platform::testpeers::findProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    platform::testpeers::ScratchFolder scratch;
    const auto plain = scratch.path() / "plain.mp4";
    const auto ciphered = scratch.path() / "ciphered.mp4";
    const auto text = scratch.path() / "notes.txt";
    runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=1", "-c:v", "libx264", "-pix_fmt",
               "yuv420p", plain.string()});
    const std::string key = "00112233445566778899aabbccddeeff";
    // Copies the streams of the plain movie unchanged and only adds encryption, so the two files
    // differ just in being protected.
    runFfmpeg({"-i", plain.string(), "-c", "copy", "-encryption_scheme", "cenc-aes-ctr", "-encryption_key", key,
               "-encryption_kid", key, ciphered.string()});
    std::ofstream(text) << "not a movie\n";

    EXPECT_EQ(movies::contentTypeOfFile(QString::fromStdString(plain.string())), "video/mp4");
    EXPECT_EQ(movies::contentTypeOfFile(QString::fromStdString(ciphered.string())), movies::protectedMpeg4ContentType);
    // An ordinary text file also gets its own content type, not only movies.
    EXPECT_EQ(movies::contentTypeOfFile(QString::fromStdString(text.string())), "text/plain");
}

TEST(MovieAttributeExtension, OperationNotificationsCarryNoObject) {
    // The observer lives only as long as the registration. heard must match exactly, so any other
    // notification seen while it lives fails the test.
    std::vector<std::pair<std::string, const void*>> heard;
    const platform::ObserverRegistration registration(
        platform::NotificationCenter::defaultCenter(), "", nullptr,
        [&](const platform::Notification& notification) { heard.emplace_back(notification.name, notification.sender); });
    // The notifications are expected in call order, started then stopped, each with a null sender.
    movies::postMovieProcDidChangedNotification(true);
    movies::postMovieProcDidChangedNotification(false);
    const std::vector<std::pair<std::string, const void*>> expected = {{"movieProcDidStarted", nullptr},
                                                                       {"movieProcDidStopped", nullptr}};
    EXPECT_EQ(heard, expected);
}

}  // namespace
}  // namespace cinebrook::testing
