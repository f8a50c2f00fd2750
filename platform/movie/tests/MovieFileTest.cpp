/*
 * Tests MovieFile against the ffmpeg command-line program. Each test movie is generated by ffmpeg
 * when first asked for and opened through MovieFile::open. Its facts and decoded frames are then
 * compared with what ffmpeg itself extracts as a raw RGB picture. movieNamed makes movies lazily
 * in one scratch folder that lasts the whole test program, deriving some from others, so tests can
 * run in any order. The refusal suites build broken or textual files in a per-test folder and
 * check both the common "cannot open <path>: " prefix and a cause-specific part of the reason.
 */
#include "MovieFile.h"
#include "CommandResult.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <sys/stat.h>

using platform::movie::MovieFile;
using platform::movie::MovieFrame;
using platform::testpeers::runCommand;
using platform::testpeers::ScratchFolder;

namespace {

namespace fs = std::filesystem;

void runFfmpeg(std::vector<std::string> arguments)
{
    // The fixed options go in front of the caller's: only errors are printed, standard input is
    // never read, and existing output is overwritten without asking.
    arguments.insert(arguments.begin(), {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y"});
    const auto result = runCommand(arguments);
    // An ASSERT in a void helper only returns from the helper, but the test is still marked failed
    // and ffmpeg's output is printed.
    ASSERT_EQ(result.exitStatus, 0) << result.output;
}

std::vector<std::string> testPattern(const char* seconds, const char* size, const char* rate)
{
    // A single lavfi test-pattern input; for example ("2", "320x240", "25") gives
    // testsrc=duration=2:size=320x240:rate=25, which is 50 frames.
    return {"-f", "lavfi", "-i",
            std::string("testsrc=duration=") + seconds + ":size=" + size + ":rate=" + rate};
}

std::vector<std::string> joined(std::vector<std::string> first, const std::vector<std::string>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

std::vector<std::string> recipeFor(const std::string& name, const fs::path& folder)
{
    // H.264 with 4:2:0 chroma, shared by most of the recipes below.
    const std::vector<std::string> h264 = {"-c:v", "libx264", "-pix_fmt", "yuv420p"};
    const std::string output = (folder / name).string();
    // Each name maps to a complete argument list that ends in the output path; test.mov adds two
    // seconds of sine sound as AAC and a title that the Facts test reads back.
    if (name == "test.mov")
        return joined(joined(testPattern("2", "320x240", "25"), {"-f", "lavfi", "-i", "sine=frequency=440:duration=2"}),
                      joined(h264, {"-c:a", "aac", "-shortest", "-metadata", "title=Test Pattern", output}));
    if (name == "mjpeg.mov")
        return joined(testPattern("2", "320x240", "25"), {"-c:v", "mjpeg", "-q:v", "5", output});
    // A sample aspect ratio of 2 makes each stored pixel twice as wide, so the stored 160x120
    // picture displays as 320x120.
    if (name == "wide-pixels.mov")
        return joined(testPattern("1", "160x120", "10"), joined(h264, {"-vf", "setsar=2", output}));
    if (name == "upright.mov")
        return joined(testPattern("1", "160x120", "10"), joined(h264, {output}));
    if (name == "steps.mp4") {
        // Red, lime, blue, white for a second each at ten frames a second, one key frame, and
        // B-frames, so that the decoder gives frames out of the order it takes packets in.
        std::vector<std::string> arguments;
        for (const char* colour : {"red", "lime", "blue", "white"})
            arguments.insert(arguments.end(),
                             {"-f", "lavfi", "-i", std::string("color=c=") + colour + ":size=64x48:rate=10:duration=1"});
        // concat joins the four colour inputs into one four-second stream; -bf 3 allows B-frames,
        // and a group size of 1000 with scene cuts off keeps the first frame as the only key
        // frame.
        return joined(arguments, joined(h264, {"-filter_complex", "[0][1][2][3]concat=n=4:v=1:a=0", "-bf", "3", "-g", "1000",
                                               "-x264-params", "scenecut=0", output}));
    }
    if (name == "sound.m4a")
        return {"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a", "aac", output};
    if (name == "whole.mkv")
        return joined(joined(testPattern("6", "320x240", "25"), {"-f", "lavfi", "-i", "sine=frequency=440:duration=6"}),
                      joined(h264, {"-g", "25", "-c:a", "libopus", output}));
    // An unknown name yields no arguments, so ffmpeg runs with only its fixed options and fails
    // the exit-status check.
    return {};
}

// Movies are made on first use and kept for the rest of the test program: each test runs in
// a process of its own, and should pay only for the movies it reads.
fs::path movieNamed(const std::string& name)
{
    // A function-local static, created on the first call and destroyed only at program exit, so
    // every movie made during the run shares one folder.
    static ScratchFolder scratch;
    const fs::path path = scratch.path() / name;
    // An existing file counts as already made; the derived movies below call movieNamed for their
    // source, which makes that source first if needed.
    if (fs::exists(path))
        return path;
    if (name == "turned.mov") {
        // The muxer takes rotation metadata only when copying the stream.
        runFfmpeg({"-i", movieNamed("upright.mov").string(), "-c", "copy", "-metadata:s:v:0", "rotate=90",
                   path.string()});
    } else if (name == "protected.mp4") {
        // Common encryption: the samples are ciphered and described by a protected sample entry.
        const std::string key = "00112233445566778899aabbccddeeff";
        // The same hex string serves as both the key and the key identifier.
        runFfmpeg({"-i", movieNamed("upright.mov").string(), "-c", "copy", "-encryption_scheme", "cenc-aes-ctr",
                   "-encryption_key", key, "-encryption_kid", key, path.string()});
    } else if (name == "truncated.mkv") {
        // The start of a Matroska file, as a download cut short leaves it: it plays for its
        // first second, but the index of its key frames (the cues, written last) is gone.
        const fs::path whole = movieNamed("whole.mkv");
        std::ifstream in(whole, std::ios::binary);
        // Keeps 15 percent of the whole file, computed as size * 15 / 100 so the integer division
        // comes last: a 200000-byte file keeps its first 30000 bytes.
        std::vector<char> bytes(static_cast<std::size_t>(fs::file_size(whole)) * 15 / 100);
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // The temporary ofstream is flushed and closed at the end of this statement, before the
        // path is returned.
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    } else {
        // Every other name comes from recipeFor and is written into the shared scratch folder.
        runFfmpeg(recipeFor(name, scratch.path()));
    }
    return path;
}

std::unique_ptr<MovieFile> openMovie(const fs::path& path)
{
    std::string reason;
    // EXPECT rather than ASSERT, so a null pointer is still returned; each caller asserts on it
    // before use.
    auto movie = MovieFile::open(path, reason);
    EXPECT_NE(movie, nullptr) << reason;
    return movie;
}

MovieFrame readPpm(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maximum = 0;
    MovieFrame frame;
    in >> magic >> frame.width >> frame.height >> maximum;
    // Skips the single whitespace byte after the maximum value, because the binary pixel data
    // starts right after it.
    in.get();
    frame.stride = static_cast<std::size_t>(frame.width) * 3;
    // The rest of the file is the pixels: three bytes a pixel with no row padding, which matches
    // the stride set above.
    frame.pixels.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    EXPECT_EQ(magic, "P6");
    EXPECT_EQ(maximum, 255);
    return frame;
}

// What the ffmpeg program shows at that time, which rotates but leaves pixel aspect alone.
MovieFrame referenceFrame(const fs::path& movie, const std::string& seconds, const std::string& filter)
{
    ScratchFolder scratch;
    const fs::path ppm = scratch.path() / "ref.ppm";
    // -ss before -i seeks in the input, and exactly one frame is written as packed RGB, so its
    // bytes compare directly with MovieFrame pixels.
    std::vector<std::string> arguments = {"-ss", seconds, "-i", movie.string(), "-frames:v", "1", "-pix_fmt", "rgb24"};
    // An empty filter string means no -vf option at all.
    if (!filter.empty())
        arguments.insert(arguments.end(), {"-vf", filter});
    arguments.push_back(ppm.string());
    runFfmpeg(arguments);
    return readPpm(ppm);
}

int largestDifference(const MovieFrame& a, const MovieFrame& b)
{
    int largest = 0;
    // Compares only the common length, so frames of different sizes stay in range; the result only
    // feeds failure messages.
    for (std::size_t i = 0; i < std::min(a.pixels.size(), b.pixels.size()); ++i)
        largest = std::max(largest, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
    return largest;
}

// The expected facts for each file; the sound-only file expects a 0x0 display size, no title and
// no video.
struct FactsCase {
    const char* file;
    double duration;
    int width;
    int height;
    std::optional<std::string> title;
    bool hasVideo;
};

// Lets gtest name each case by its file instead of dumping the struct's bytes.
void PrintTo(const FactsCase& c, std::ostream* out)
{
    *out << c.file;
}

class Facts : public ::testing::TestWithParam<FactsCase> {};

TEST_P(Facts, AreReadFromTheFile)
{
    const FactsCase& c = GetParam();
    const auto movie = openMovie(movieNamed(c.file));
    ASSERT_NE(movie, nullptr);

    // Durations may differ slightly from the nominal length given to ffmpeg, hence the 0.05 second
    // tolerance.
    EXPECT_NEAR(movie->facts().durationSeconds, c.duration, 0.05);
    EXPECT_EQ(movie->facts().displayWidth, c.width);
    EXPECT_EQ(movie->facts().displayHeight, c.height);
    EXPECT_EQ(movie->facts().title, c.title);
    EXPECT_EQ(movie->facts().hasVideo, c.hasVideo);
}

// wide-pixels.mov is stored at 160x120 but expected at 320x120 through its pixel aspect;
// turned.mov is 160x120 turned a quarter, so 120x160.
INSTANTIATE_TEST_SUITE_P(Movies, Facts,
                         ::testing::Values(FactsCase{"test.mov", 2.0, 320, 240, "Test Pattern", true},
                                           FactsCase{"mjpeg.mov", 2.0, 320, 240, std::nullopt, true},
                                           FactsCase{"wide-pixels.mov", 1.0, 320, 120, std::nullopt, true},
                                           FactsCase{"turned.mov", 1.0, 120, 160, std::nullopt, true},
                                           FactsCase{"sound.m4a", 1.0, 0, 0, std::nullopt, false}));

// The time asked of MovieFile as a number, the same time as text for ffmpeg's -ss, and an optional
// ffmpeg filter for the reference.
struct FrameCase {
    const char* file;
    double seconds;
    const char* referenceSeconds;
    const char* referenceFilter;
};

void PrintTo(const FrameCase& c, std::ostream* out)
{
    *out << c.file << " at " << c.referenceSeconds;
}

class Frames : public ::testing::TestWithParam<FrameCase> {};

TEST_P(Frames, MatchWhatFfmpegShows)
{
    const FrameCase& c = GetParam();
    const fs::path path = movieNamed(c.file);
    const auto movie = openMovie(path);
    ASSERT_NE(movie, nullptr);
    std::string reason;

    const auto frame = movie->frameAt(c.seconds, reason);

    ASSERT_TRUE(frame) << reason;
    const MovieFrame reference = referenceFrame(path, c.referenceSeconds, c.referenceFilter);
    EXPECT_EQ(frame->width, movie->facts().displayWidth);
    EXPECT_EQ(frame->height, movie->facts().displayHeight);
    ASSERT_EQ(frame->width, reference.width);
    ASSERT_EQ(frame->height, reference.height);
    ASSERT_EQ(frame->pixels.size(), reference.pixels.size());
    // Pixels must match exactly; on failure, the message gives the largest per-byte difference.
    EXPECT_TRUE(frame->pixels == reference.pixels) << "largest difference " << largestDifference(*frame, reference);
}

// At 25 frames a second, 0.52 is the time of frame 13, which is not on a whole second. The
// wide-pixels reference is scaled to 320x120 because ffmpeg's own output keeps the stored 160x120
// pixels.
INSTANTIATE_TEST_SUITE_P(Movies, Frames,
                         ::testing::Values(FrameCase{"test.mov", 1.0, "1.0", ""},
                                           FrameCase{"test.mov", 0.52, "0.52", ""},
                                           FrameCase{"turned.mov", 0.5, "0.5", ""},
                                           FrameCase{"wide-pixels.mov", 0.5, "0.5", "scale=320:120"},
                                           FrameCase{"mjpeg.mov", 1.0, "1.0", ""}));

TEST(MovieFile, PosterFrameIsTheFirstFrame)
{
    const fs::path path = movieNamed("test.mov");
    const auto movie = openMovie(path);
    ASSERT_NE(movie, nullptr);
    std::string reason;

    const auto poster = movie->posterFrame(reason);

    ASSERT_TRUE(poster) << reason;
    // For ffmpeg, time 0 gives the first frame, and the poster must equal it byte for byte.
    EXPECT_TRUE(poster->pixels == referenceFrame(path, "0", "").pixels);
}

// Without cues a seek finds no place to start from; the frames are read from the file's start.
TEST(MovieFile, TruncatedMatroskaGivesItsFirstFrameAndLaterOnes)
{
    const fs::path path = movieNamed("truncated.mkv");
    const auto movie = openMovie(path);
    ASSERT_NE(movie, nullptr);
    std::string reason;

    const auto poster = movie->posterFrame(reason);
    ASSERT_TRUE(poster) << reason;
    // The reference comes from the whole file: ffmpeg itself, asked to seek, shows nothing of the cut one.
    EXPECT_TRUE(poster->pixels == referenceFrame(movieNamed("whole.mkv"), "0", "").pixels);
    const auto later = movie->frameAt(0.6, reason);
    ASSERT_TRUE(later) << reason;
    EXPECT_TRUE(later->pixels == referenceFrame(movieNamed("whole.mkv"), "0.6", "").pixels);
}

TEST(MovieFile, TimePastTheEndGivesTheLastFrame)
{
    const auto movie = openMovie(movieNamed("test.mov"));
    ASSERT_NE(movie, nullptr);
    std::string reason;

    // The file is two seconds long at 25 frames a second, so its last frame starts at 1.96; 30
    // seconds lies far beyond that.
    const auto pastEnd = movie->frameAt(30.0, reason);
    const auto last = movie->frameAt(1.96, reason);
    const auto earlier = movie->frameAt(1.0, reason);

    ASSERT_TRUE(pastEnd && last && earlier) << reason;
    EXPECT_TRUE(pastEnd->pixels == last->pixels);
    // The frame one second in differs from the last one, so a match above cannot come from both
    // requests getting the same arbitrary frame.
    EXPECT_FALSE(pastEnd->pixels == earlier->pixels);
}

// Later times are decoded on from the frame given last; each must be the frame a fresh file
// gives at that time, whose colour the second tells.
TEST(MovieFile, SuccessiveLaterTimesGiveEveryFrameInTurn)
{
    const fs::path path = movieNamed("steps.mp4");
    const auto movie = openMovie(path);
    ASSERT_NE(movie, nullptr);
    const std::vector<std::vector<std::uint8_t>> colours = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    std::string reason;

    // Forty requests, a tenth of a second apart, cover each frame of the four-second,
    // ten-frames-a-second movie in increasing order on one MovieFile.
    for (int tenth = 0; tenth < 40; ++tenth) {
        const double seconds = tenth / 10.0;
        const auto frame = movie->frameAt(seconds, reason);
        ASSERT_TRUE(frame) << reason << " at " << seconds;
        // The freshly opened file is a temporary, destroyed at the end of this statement, so each
        // pass opens a new one.
        const auto fresh = openMovie(path)->frameAt(seconds, reason);
        ASSERT_TRUE(fresh) << reason;
        EXPECT_TRUE(frame->pixels == fresh->pixels) << "at " << seconds;
        // Halves the byte count and rounds it down to a multiple of three so it starts a pixel:
        // 9216 bytes give 9216 / 2 / 3 = 1536, times 3 is byte 4608.
        const std::size_t centre = (frame->pixels.size() / 2 / 3) * 3;
        const std::vector<std::uint8_t> colour(frame->pixels.begin() + static_cast<std::ptrdiff_t>(centre),
                                               frame->pixels.begin() + static_cast<std::ptrdiff_t>(centre) + 3);
        // tenth / 10 picks that second's colour: tenths 0 to 9 are red, 10 to 19 lime, 20 to 29
        // blue and 30 to 39 white. A slack of 16 levels absorbs losses from the 4:2:0 colour
        // conversion.
        for (std::size_t channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(colour[channel], colours[static_cast<std::size_t>(tenth / 10)][channel], 16)
                << "at " << seconds << ", channel " << channel;
    }
}

// After the frames ran out ahead, a time past the end and an earlier one are still found.
TEST(MovieFile, LaterTimePastTheLastFrameAndAnEarlierOneAreFoundAgain)
{
    const fs::path path = movieNamed("steps.mp4");
    const auto movie = openMovie(path);
    ASSERT_NE(movie, nullptr);
    std::string reason;

    // 3.9 is the last frame at ten frames a second and 4.5 lies past it; 1.0 then lies behind the
    // frames already decoded, and it is asked for twice.
    const auto last = movie->frameAt(3.9, reason);
    const auto pastEnd = movie->frameAt(4.5, reason);
    const auto earlier = movie->frameAt(1.0, reason);
    const auto again = movie->frameAt(1.0, reason);

    ASSERT_TRUE(last && pastEnd && earlier && again) << reason;
    EXPECT_TRUE(pastEnd->pixels == last->pixels);
    // The earlier frame is checked against what a freshly opened file gives for the same time.
    EXPECT_TRUE(earlier->pixels == openMovie(path)->frameAt(1.0, reason)->pixels);
    EXPECT_TRUE(again->pixels == earlier->pixels);
}

TEST(MovieFile, SoundOnlyMovieHasNoFrames)
{
    const auto movie = openMovie(movieNamed("sound.m4a"));
    ASSERT_NE(movie, nullptr);
    std::string reason;

    EXPECT_FALSE(movie->posterFrame(reason));
    // A failed poster request fills reason, here with text that contains "no video".
    EXPECT_NE(reason.find("no video"), std::string::npos) << reason;
}

TEST(MovieFile, TellsEncryptedSamplesFromPlainOnes)
{
    const auto plain = openMovie(movieNamed("upright.mov"));
    const auto protectedMovie = openMovie(movieNamed("protected.mp4"));
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(protectedMovie, nullptr);

    EXPECT_FALSE(plain->carriesEncryptedSamples());
    EXPECT_TRUE(protectedMovie->carriesEncryptedSamples());
}

TEST(MovieFile, FollowsSymbolicLinkToAMovie)
{
    ScratchFolder scratch;
    // The link lives in a per-test folder, while its target stays in the shared movie folder.
    fs::create_symlink(movieNamed("test.mov"), scratch.path() / "link.mov");

    const auto movie = openMovie(scratch.path() / "link.mov");

    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->facts().displayWidth, 320);
}

// The kinds of path that MovieFile::open must refuse, each built by makeBroken.
enum class Broken { Truncated, TextFile, Fifo, Directory, SymlinkLoop, Missing };

struct RefusalCase {
    const char* name;
    Broken kind;
    const char* reasonPart;
};

void PrintTo(const RefusalCase& c, std::ostream* out)
{
    *out << c.name;
}

// Every case uses the same name, broken.mov, in a fresh folder, so a movie-like extension never
// decides the outcome.
fs::path makeBroken(Broken kind, const fs::path& folder)
{
    const fs::path path = folder / "broken.mov";
    switch (kind) {
    case Broken::Truncated:
        fs::copy_file(movieNamed("test.mov"), path);
        // Half of a valid movie, with the container's start intact and the rest cut off.
        fs::resize_file(path, fs::file_size(path) / 2);
        break;
    case Broken::TextFile:
        std::ofstream(path) << "This is a note about a movie, not a movie.\n";
        break;
    case Broken::Fifo:
        ::mkfifo(path.c_str(), 0600);
        break;
    case Broken::Directory:
        fs::create_directory(path);
        break;
    case Broken::SymlinkLoop:
        // Two links that point at each other, so resolving either one never ends and the system
        // reports too many levels of symbolic links.
        fs::create_symlink(folder / "other.mov", path);
        fs::create_symlink(path, folder / "other.mov");
        break;
    case Broken::Missing:
        // Nothing is created, so the path does not exist.
        break;
    }
    return path;
}

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, GivesAReason)
{
    ScratchFolder scratch;
    const fs::path path = makeBroken(GetParam().kind, scratch.path());
    std::string reason;

    const auto movie = MovieFile::open(path, reason);

    EXPECT_EQ(movie, nullptr);
    // Every refusal starts with "cannot open", the path and a colon, and is followed by the cause.
    EXPECT_NE(reason.find("cannot open " + path.string() + ": "), std::string::npos) << reason;
    EXPECT_NE(reason.find(GetParam().reasonPart), std::string::npos) << reason;
}

INSTANTIATE_TEST_SUITE_P(Files, Refusal,
                         ::testing::Values(RefusalCase{"Truncated", Broken::Truncated, "Invalid data"},
                                           RefusalCase{"TextFile", Broken::TextFile, "Invalid data"},
                                           RefusalCase{"Fifo", Broken::Fifo, "not a regular file"},
                                           RefusalCase{"Directory", Broken::Directory, "not a regular file"},
                                           RefusalCase{"SymlinkLoop", Broken::SymlinkLoop, "Too many levels"},
                                           RefusalCase{"Missing", Broken::Missing, "No such file"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Text that FFmpeg opens, as pictures of its characters or as subtitles, is no movie.
struct TextFileCase {
    const char* name;
    const char* fileName;
    const char* content;
    // A fragment of the expected reason: plain text files expect "is text", and subtitle files
    // expect "no audio or video".
    const char* reasonPart;
};

void PrintTo(const TextFileCase& c, std::ostream* out)
{
    *out << c.name;
}

class TextFile : public ::testing::TestWithParam<TextFileCase> {};

TEST_P(TextFile, IsRefusedAsNoMovie)
{
    ScratchFolder scratch;
    const fs::path path = scratch.path() / GetParam().fileName;
    std::ofstream(path, std::ios::binary) << GetParam().content;
    std::string reason;

    const auto movie = MovieFile::open(path, reason);

    EXPECT_EQ(movie, nullptr);
    EXPECT_NE(reason.find("cannot open " + path.string() + ": "), std::string::npos) << reason;
    EXPECT_NE(reason.find(GetParam().reasonPart), std::string::npos) << reason;
}

// Two cues in SubRip form, used under both the .srt and the .mp4 extension, so the refusal cannot
// rest on the file name.
constexpr const char* kSubRip = "1\n00:00:01,000 --> 00:00:02,000\nHello\n\n2\n00:00:03,000 --> 00:00:04,000\nWorld\n";

// The ANSI case holds escape bytes as well as text; each test is named by its case's name field.
INSTANTIATE_TEST_SUITE_P(
    Files, TextFile,
    ::testing::Values(TextFileCase{"ReleaseNotes", "release.nfo", "Release notes\nA fine movie\n", "is text"},
                      TextFileCase{"Description", "file_id.diz", "A fine movie, two parts\n", "is text"},
                      TextFileCase{"AnsiArt", "logo.ans", "\x1b[1;31mHello\x1b[0m art\n", "is text"},
                      TextFileCase{"SubRip", "movie.srt", kSubRip, "no audio or video"},
                      TextFileCase{"SubRipNamedAsMovie", "movie.mp4", kSubRip, "no audio or video"},
                      TextFileCase{"WebVtt", "movie.vtt", "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\nHello\n",
                                   "no audio or video"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
