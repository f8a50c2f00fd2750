// Every decoder against a real server: the test draws known content on the server's X display
// (a patterned root, an xterm with coloured text, the X logo, a photograph-like image), lets
// the engine decode the updates of one announced encoding, and compares our framebuffer pixel
// by pixel with a grab of the X screen. Nothing may differ, except that a channel may be one
// step off where the server rounds it to fewer bits for us (a 24-bit screen, 16-bit pixels).
// Tight rectangles sent as JPEG are compared by their mean error. The server's statistics show
// that it really used the encoding.
//
// The scene is built in steps, each waited for until our framebuffer equals the screen: the
// plain screen of the first full update, then the root, the xterm and the logo, and only then
// the photograph. A server that encodes the photograph as JPEG may take whatever it sends in the
// same rectangles along (x11vnc answers a full request in full-width bands), so the photograph
// must reach it as a change of its own, never inside the first update, whatever the speed of
// the X clients.

#include "ChannelImage.h"
#include "ImageComparison.h"
#include "ProgramSearch.h"
#include "ProtocolRig.h"
#include "Readiness.h"
#include "ScratchFolder.h"
#include "ViewerSession.h"
#include "VncPeer.h"
#include "XDisplayClients.h"
#include "XwdWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

namespace teleskiff {
namespace {

using namespace std::chrono_literals;
using platform::plist::Array;
using platform::plist::Dictionary;

constexpr auto patience = 10s;
const std::string screenGeometry = "400x300";

// Where the windows go on the 400 x 300 screen. The photograph lies in the lower right corner,
// well away from the rest: a server that sends it as JPEG may take its surroundings into the
// same rectangles (Xvnc in blocks of 16 pixels, x11vnc in tiles of 32), but not the regions
// that must stay exact.
struct Placement {
    std::size_t x, y, width, height;
};
constexpr Placement photoPlace{220, 160, 160, 120};
constexpr std::array<Placement, 2> regionsAwayFromPhoto{{{0, 0, 400, 130}, {0, 130, 160, 170}}};

ChannelImage partOf(const ChannelImage& image, const Placement& place) {
    return image.region(place.x, place.y, place.width, place.height);
}

enum class Scene {
    pattern,           // patterned root, xterm, logo
    patternWithPhoto,  // the same and the photograph
    solidWithPhoto,    // a plain root, xterm, logo and the photograph, for JPEG
};

struct ComparisonCase {
    const char* name;
    VncPeer::Kind server;
    int serverDepth;
    const char* colourDepth;
    const char* encoding;  // the name in "encodingtypes"
    Scene scene;
    const char* serverStatistics;  // a line of the server's log that shows the encoding was used
    double photoMeanError;         // > 0: the photograph is compared by its mean error only
};

void PrintTo(const ComparisonCase& value, std::ostream* stream) { *stream << value.name; }

bool eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// Smooth gradients, waves and a little noise: many colours and no flat areas, as in a photograph.
// The channels have the given maxima, so that a screen of that depth shows the image unchanged.
ChannelImage photographLikeImage(std::size_t width, std::size_t height, const ChannelImage::Pixel& maxima) {
    ChannelImage image;
    image.width = width;
    image.height = height;
    image.maxima = maxima;
    std::uint32_t noise = 12345;
    std::size_t channel = 0;
    const auto clamped = [&](double value) {
        const double eightBit = std::clamp(value, 0.0, 255.0);
        return static_cast<std::uint16_t>(std::lround(eightBit * maxima[channel++ % 3] / 255.0));
    };
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            noise = noise * 1103515245 + 12345;
            const double grain = static_cast<double>((noise >> 16) % 9) - 4.0;
            const double fx = static_cast<double>(x);
            const double fy = static_cast<double>(y);
            image.pixels.push_back({clamped(128 + 90 * std::sin(fx * 0.07 + fy * 0.03) + grain),
                                    clamped(30 + 1.3 * fx * (0.6 + 0.4 * std::cos(fy * 0.05)) + grain),
                                    clamped(128 + 100 * std::cos(std::hypot(fx - 80, fy - 60) * 0.12) + grain)});
        }
    }
    return image;
}

class DecoderComparisonPeerTest : public testing::TestWithParam<ComparisonCase> {
protected:
    void SetUp() override {
        if (const auto missing = VncPeer::missingProgram(GetParam().server))
            GTEST_SKIP() << *missing << " is not installed";
        for (const char* program : {"xterm", "xlogo", "xwud", "xdotool"})
            if (!platform::testpeers::findProgram(program)) GTEST_SKIP() << program << " is not installed";
        ProtocolRig::useTestPreferences();
        peer_ = std::make_unique<VncPeer>(GetParam().server, scratch_.path(), screenGeometry, GetParam().serverDepth);
    }

    void connect() {
        viewer_ = std::make_unique<ViewerSession>(peer_->port(), GetParam().colourDepth,
                                                  Array{Dictionary{{"name", GetParam().encoding}, {"use", 1}}});
    }

    // The root, the xterm and the logo.
    void drawSceneBesidesThePhotograph(Scene scene) {
        XDisplayClients& display = peer_->display();
        if (scene == Scene::solidWithPhoto)
            display.run({"xsetroot", "-solid", "#406080"});
        else
            display.run({"xsetroot", "-mod", "3", "5", "-fg", "#c04020", "-bg", "#2060a0"});
        const std::filesystem::path text = scratch_.path() / "text";
        std::ofstream(text) << "plain \033[31mred\033[0m \033[1;32mbold green\033[0m\n"
                               "\033[44;33m yellow on blue \033[0m \033[7minverse\033[0m\n";
        display.start({"xterm", "-T", "skiffterm", "-geometry", "30x6+8+8", "-fg", "#f0f0a0", "-bg", "#003040",
                       "-hold", "-e", "cat", text.string()});
        display.start({"xlogo", "-title", "skifflogo", "-geometry", "90x90+220+8", "-fg", "#802080", "-bg",
                       "#e0e0a0"});
        for (const char* window : {"skiffterm", "skifflogo"})
            ASSERT_TRUE(display.waitForViewableWindow(window, patience)) << window;
        ASSERT_TRUE(waitForStableScreen());
    }

    void showPhotograph() {
        XDisplayClients& display = peer_->display();
        const std::filesystem::path photo = scratch_.path() / "photo.xwd";
        const ChannelImage::Pixel maxima =
            GetParam().serverDepth == 16 ? ChannelImage::Pixel{31, 63, 31} : ChannelImage::Pixel{255, 255, 255};
        XwdWriter::write(photo, photographLikeImage(photoPlace.width, photoPlace.height, maxima), "skiffphoto");
        display.start({"xwud", "-noclick", "-in", photo.string(), "-geometry",
                       "+" + std::to_string(photoPlace.x) + "+" + std::to_string(photoPlace.y)});
        ASSERT_TRUE(display.waitForViewableWindow("xwud: skiffphoto", patience));
        ASSERT_TRUE(waitForStableScreen());
    }

    // The clients draw after their windows appear; two equal grabs a moment apart show they are done.
    bool waitForStableScreen() {
        ChannelImage previous = peer_->display().grab();
        return eventually([&] {
            std::this_thread::sleep_for(50ms);
            ChannelImage current = peer_->display().grab();
            const bool stable = current.pixels == previous.pixels;
            previous = std::move(current);
            return stable;
        });
    }

    // A server that converts its pixels to a format with fewer bits rounds; one that sends its
    // own format or a wider one must arrive unchanged.
    static unsigned allowedSteps(const ChannelImage& ours, const ChannelImage& theirs) {
        for (std::size_t channel = 0; channel < 3; ++channel)
            if (ours.maxima[channel] < theirs.maxima[channel]) return 1;
        return 0;
    }

    // Waits until the check accepts our framebuffer against the screen: nothing then, else
    // the description of the last difference when the patience ran out.
    std::string lastDifference(const std::function<std::string(const ChannelImage&, const ChannelImage&)>& check) {
        std::string difference;
        eventually([&] {
            difference = check(viewer_->framebuffer(), peer_->display().grab());
            return difference.empty();
        });
        return difference;
    }

    static std::string exactProblem(const ChannelImage& ours, const ChannelImage& theirs) {
        const ImageComparison comparison(ours, theirs, allowedSteps(ours, theirs));
        return comparison.matches() ? std::string() : comparison.description();
    }

    // Our side has gone; the server then logs its statistics.
    void expectServerStatistics() {
        ASSERT_TRUE(viewer_->disconnect(patience));
        EXPECT_TRUE(platform::testpeers::waitForFileText(peer_->logFile(), GetParam().serverStatistics, patience))
            << "no \"" << GetParam().serverStatistics << "\" in " << peer_->logFile();
    }

    platform::testpeers::ScratchFolder scratch_;
    std::unique_ptr<VncPeer> peer_;
    std::unique_ptr<ViewerSession> viewer_;
};

TEST_P(DecoderComparisonPeerTest, FramebufferMatchesTheServersScreen) {
    const auto exactly = [](const ChannelImage& ours, const ChannelImage& theirs) {
        return exactProblem(ours, theirs);
    };
    connect();
    ASSERT_EQ(lastDifference(exactly), "") << "the plain screen of the first update";
    drawSceneBesidesThePhotograph(GetParam().scene);
    if (HasFatalFailure()) return;
    ASSERT_EQ(lastDifference(exactly), "") << "the scene without the photograph";
    if (GetParam().scene != Scene::pattern) {
        showPhotograph();
        if (HasFatalFailure()) return;
    }

    if (GetParam().photoMeanError > 0) {
        const double bound = GetParam().photoMeanError;
        EXPECT_EQ(lastDifference([&](const ChannelImage& ours, const ChannelImage& theirs) {
                      std::string problem;
                      for (const Placement& place : regionsAwayFromPhoto) {
                          const std::string regionProblem = exactProblem(partOf(ours, place), partOf(theirs, place));
                          if (!regionProblem.empty())
                              problem += " region at (" + std::to_string(place.x) + "," + std::to_string(place.y) +
                                         "): " + regionProblem;
                      }
                      const ImageComparison photo(partOf(ours, photoPlace), partOf(theirs, photoPlace), 255);
                      if (!photo.sameSize() || photo.meanError() > bound)
                          problem += " photograph: " + photo.description();
                      return problem;
                  }),
                  "");
    } else {
        EXPECT_EQ(lastDifference(exactly), "");
    }
    expectServerStatistics();
}

using VncPeer::Kind::x11vnc;
using VncPeer::Kind::xvnc;
// x11vnc's statistics table: the encoding's name in 20 columns, then a colon.
constexpr const char* x11vncZlib = " zlib                :";
constexpr const char* x11vncTight = " tight               :";

// Xvnc's statistics name the encoder classes it used; x11vnc lists its encodings by name.
INSTANTIATE_TEST_SUITE_P(
    Encodings, DecoderComparisonPeerTest,
    testing::Values(
        ComparisonCase{"RawDepth24As32Bit", xvnc, 24, "32 bit", "Raw", Scene::patternWithPhoto,
                       "EncodeManager:   Raw:", 0},
        ComparisonCase{"RawDepth16ServerDecides", xvnc, 16, "Server decides", "Raw", Scene::patternWithPhoto,
                       "EncodeManager:   Raw:", 0},
        ComparisonCase{"RREDepth24As32Bit", xvnc, 24, "32 bit", "rre", Scene::patternWithPhoto,
                       "EncodeManager:   RRE:", 0},
        ComparisonCase{"RREDepth16ServerDecides", xvnc, 16, "Server decides", "rre", Scene::patternWithPhoto,
                       "EncodeManager:   RRE:", 0},
        ComparisonCase{"HextileDepth24As32Bit", xvnc, 24, "32 bit", "hextile", Scene::patternWithPhoto,
                       "EncodeManager:   Hextile:", 0},
        ComparisonCase{"HextileDepth16ServerDecides", xvnc, 16, "Server decides", "hextile", Scene::patternWithPhoto,
                       "EncodeManager:   Hextile:", 0},
        ComparisonCase{"ZRLEDepth24As32Bit", xvnc, 24, "32 bit", "zrle", Scene::patternWithPhoto,
                       "EncodeManager:   ZRLE:", 0},
        ComparisonCase{"ZRLEDepth24As16Bit", xvnc, 24, "16 bit", "zrle", Scene::patternWithPhoto,
                       "EncodeManager:   ZRLE:", 0},
        ComparisonCase{"ZRLEDepth16ServerDecides", xvnc, 16, "Server decides", "zrle", Scene::patternWithPhoto,
                       "EncodeManager:   ZRLE:", 0},
        ComparisonCase{"TightDepth24As32Bit", xvnc, 24, "32 bit", "tight high bandwidth", Scene::pattern,
                       "EncodeManager:   Tight:", 0},
        ComparisonCase{"TightDepth16ServerDecides", xvnc, 16, "Server decides", "tight high bandwidth", Scene::pattern,
                       "EncodeManager:   Tight:", 0},
        ComparisonCase{"TightJpegDepth24As32Bit", xvnc, 24, "32 bit", "tight high bandwidth", Scene::solidWithPhoto,
                       "EncodeManager:   Tight (JPEG):", 1.5},
        ComparisonCase{"TightJpegDepth24As16Bit", xvnc, 24, "16 bit", "tight high bandwidth", Scene::solidWithPhoto,
                       "EncodeManager:   Tight (JPEG):", 3.5},
        ComparisonCase{"TightJpegDepth16ServerDecides", xvnc, 16, "Server decides", "tight high bandwidth",
                       Scene::solidWithPhoto, "EncodeManager:   Tight (JPEG):", 3.5},
        ComparisonCase{"ZlibX11vncAs32Bit", x11vnc, 24, "32 bit", "zlib", Scene::patternWithPhoto, x11vncZlib, 0},
        ComparisonCase{"ZlibX11vncAs16Bit", x11vnc, 24, "16 bit", "zlib", Scene::patternWithPhoto, x11vncZlib, 0},
        ComparisonCase{"TightX11vncAs32Bit", x11vnc, 24, "32 bit", "tight high bandwidth", Scene::patternWithPhoto,
                       x11vncTight, 1.5}),
    [](const testing::TestParamInfo<ComparisonCase>& info) { return info.param.name; });

}  // namespace
}  // namespace teleskiff
