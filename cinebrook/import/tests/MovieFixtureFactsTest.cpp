// The movie layer over the formats a library meets, read from the test movies.
#include "LoopbackListener.h"
#include "MovieFile.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

// Where the build put the folder of test movies (defined in a source the build makes).
extern const char* const cinebrookTestMovies;

namespace {

namespace fs = std::filesystem;
using platform::movie::MovieFile;

// Joins a name onto the folder of test movies made by the build; a missing file shows up as an
// open failure with its reason.
fs::path testMovie(const std::string& name) { return fs::path(cinebrookTestMovies) / name; }

// Expected facts of one fixture file: duration in seconds, display size (0 by 0 when there is no
// picture), whether it has video, and its title when the container names one.
struct FactsCase {
    const char* file;
    double duration;
    int width;
    int height;
    bool hasVideo;
    std::optional<std::string> title;
};

// Names the case by its file in failure messages.
void PrintTo(const FactsCase& c, std::ostream* out) { *out << c.file; }

class MovieFacts : public ::testing::TestWithParam<FactsCase> {};

TEST_P(MovieFacts, AreReadFromEachFormat) {
    const FactsCase& c = GetParam();
    std::string reason;

    const auto movie = MovieFile::open(testMovie(c.file), reason);

    ASSERT_NE(movie, nullptr) << reason;
    // Containers round the end of the sound track to their own packet sizes.
    EXPECT_NEAR(movie->facts().durationSeconds, c.duration, 0.06);
    EXPECT_EQ(movie->facts().displayWidth, c.width);
    EXPECT_EQ(movie->facts().displayHeight, c.height);
    EXPECT_EQ(movie->facts().hasVideo, c.hasVideo);
    EXPECT_EQ(movie->facts().title, c.title);
    if (c.hasVideo) {
        // Only files with video must give a poster frame, and its size must equal the display size
        // reported in the facts.
        const auto poster = movie->posterFrame(reason);
        ASSERT_TRUE(poster) << reason;
        EXPECT_EQ(poster->width, c.width);
        EXPECT_EQ(poster->height, c.height);
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MovieFacts,
                         ::testing::Values(FactsCase{"clip.mp4", 2.0, 320, 240, true, std::nullopt},
                                           FactsCase{"clip.mkv", 2.0, 320, 240, true, std::nullopt},
                                           FactsCase{"clip.webm", 2.0, 320, 240, true, std::nullopt},
                                           FactsCase{"clip.avi", 2.0, 320, 240, true, std::nullopt},
                                           FactsCase{"clip.ogv", 2.0, 320, 240, true, std::nullopt},
                                           FactsCase{"clip.ts", 2.0, 320, 240, true, std::nullopt},
                                           FactsCase{"sound-only.m4a", 2.0, 0, 0, false, std::nullopt},
                                           FactsCase{"cover-art.mp3", 2.0, 0, 0, false, std::nullopt},
                                           FactsCase{"titled.mkv", 1.0, 160, 120, true, "A Titled Clip"},
                                           FactsCase{"long-gop-1080p.mp4", 3.0, 1920, 1080, true, std::nullopt},
                                           FactsCase{"colour-steps.mp4", 4.0, 160, 120, true, std::nullopt}),
                         [](const auto& info) {
                             // Parameter names may hold only letters, digits and underscores, so
                             // every other character becomes '_': "long-gop-1080p.mp4" becomes
                             // "long_gop_1080p_mp4". The cast keeps isalnum defined for bytes
                             // above 127.
                             std::string name = info.param.file;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

TEST(MovieRefusal, TruncatedFileWithoutItsIndex) {
    std::string reason;
    EXPECT_EQ(MovieFile::open(testMovie("truncated.mp4"), reason), nullptr);
    // A refusal must carry a reason, and this one must mention invalid data.
    EXPECT_NE(reason.find("Invalid data"), std::string::npos) << reason;
}

// Opening a FIFO for reading waits for a writer that never comes: it must be refused before.
TEST(MovieRefusal, NamedPipeIsRefusedWithoutWaitingForAWriter) {
    platform::testpeers::ScratchFolder scratch;
    const fs::path fifo = scratch.path() / "movie.mp4";
    // A named pipe with a movie's name, so only its file type can give it away.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::promise<std::string> refusal;
    std::future<std::string> refused = refusal.get_future();
    // Opens on another thread, so a blocked open can be timed out instead of hanging the whole
    // test run.
    std::thread opener([&] {
        std::string reason;
        auto movie = MovieFile::open(fifo, reason);
        refusal.set_value(movie ? std::string("opened") : reason);
    });

    const bool answered = refused.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    // Opening the write end without blocking releases a reader stuck in open, and closing it at
    // once gives that reader end of file, so the join below can return.
    if (!answered) ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));  // let a stuck reader go
    // Must come after the release above; joining first would wait forever on a stuck opener.
    opener.join();

    ASSERT_TRUE(answered) << "still waiting on the pipe after 30 s";
    EXPECT_NE(refused.get().find("not a regular file"), std::string::npos);
}

// A playlist names other places to read from; only the file itself may ever be read.
TEST(MovieRefusal, PlaylistMakesNoConnection) {
    platform::testpeers::LoopbackListener listener;
    platform::testpeers::ScratchFolder scratch;
    const std::string url = "http://127.0.0.1:" + std::to_string(listener.port());
    for (const char* name : {"list.m3u", "list.m3u8"}) {
        const fs::path playlist = scratch.path() / name;
        // The same listing is written under both playlist extensions and names a segment and a
        // movie on the loopback listener.
        std::ofstream(playlist) << "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\n"
                                << url << "/segment.ts\n#EXT-X-ENDLIST\n"
                                << url << "/movie.mp4\n";
        std::string reason;

        EXPECT_EQ(MovieFile::open(playlist, reason), nullptr) << name;

        pollfd pending{listener.fd(), POLLIN, 0};
        // A connection attempt would leave the listening socket readable, so poll returning 0
        // after 200 ms means nothing connected.
        EXPECT_EQ(::poll(&pending, 1, 200), 0) << name << ": something connected to the listener";
    }
}

}  // namespace
