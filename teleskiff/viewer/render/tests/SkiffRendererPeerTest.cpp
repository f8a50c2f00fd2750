// End to end, before the connection controller exists: the engine connected to Xvnc, a picture
// of many colours on Xvnc's screen, and the renderer drawing the framebuffer into a view in a
// plain window on the test's own X server. The window's pixels, as that X server holds them,
// must equal Xvnc's screen: exactly at 32 bits, within a five-bit step at 16 bits.

#include "ChannelImage.h"
#include "EventLoopWait.h"
#include "ImageComparison.h"
#include "ProgramSearch.h"
#include "ProtocolRig.h"
#include "ReadLoopEnd.h"
#include "RendererTestView.h"
#include "ScratchFolder.h"
#include "SkiffRenderer.h"
#include "ViewerSession.h"
#include "VncPeer.h"
#include "WindowPixels.h"
#include "XwdWriter.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <set>

namespace teleskiff {
namespace {

using namespace std::chrono_literals;

constexpr int screenWidth = 320;
constexpr int screenHeight = 240;

struct EndToEndCase {
    const char* name;
    int serverDepth;
    const char* colourDepth;
    ChannelImage::Pixel comparedOn;  // the channel scale of the comparison
    unsigned tolerance;
};

void PrintTo(const EndToEndCase& value, std::ostream* stream) {
    *stream << value.name;
}

// Every pixel a colour of its own at depth 24 (an odd multiplier is a bijection modulo 2^24);
// at depth 16 the same colours cut to 5-6-5.
ChannelImage distinctColours(const ChannelImage::Pixel& maxima) {
    ChannelImage image;
    image.width = screenWidth;
    image.height = screenHeight;
    image.maxima = maxima;
    for (std::uint32_t index = 0; index < screenWidth * screenHeight; ++index) {
        const std::uint32_t colour = (index * 2654435761u) & 0xffffff;
        image.pixels.push_back({static_cast<std::uint16_t>(((colour >> 16) & 0xff) * maxima[0] / 255),
                                static_cast<std::uint16_t>(((colour >> 8) & 0xff) * maxima[1] / 255),
                                static_cast<std::uint16_t>((colour & 0xff) * maxima[2] / 255)});
    }
    return image;
}

ChannelImage onScale(const ChannelImage& image, const ChannelImage::Pixel& scale) {
    ChannelImage result = image;
    result.maxima = scale;
    for (ChannelImage::Pixel& pixel : result.pixels)
        for (std::size_t channel = 0; channel < 3; ++channel)
            pixel[channel] = static_cast<std::uint16_t>((pixel[channel] * scale[channel] + image.maxima[channel] / 2) /
                                                        image.maxima[channel]);
    return result;
}

class SkiffRendererPeerTest : public testing::TestWithParam<EndToEndCase> {
protected:
    void SetUp() override {
        if (const auto missing = VncPeer::missingProgram(VncPeer::Kind::xvnc))
            GTEST_SKIP() << *missing << " is not installed";
        for (const char* program : {"xwud", "xdotool"})
            if (!platform::testpeers::findProgram(program)) GTEST_SKIP() << program << " is not installed";
        ProtocolRig::useTestPreferences();
        peer_ = std::make_unique<VncPeer>(VncPeer::Kind::xvnc, scratch_.path(),
                                          std::to_string(screenWidth) + "x" + std::to_string(screenHeight),
                                          GetParam().serverDepth);
    }

    // The read loop ends before the renderer stops observing the framebuffer.
    void TearDown() override {
        if (session_) {
            EXPECT_TRUE(endReadLoopServingTheMainThread(*session_));
        }
        session_.reset();
        renderer_.reset();
        view_.reset();
    }

    void showPicture() {
        const ChannelImage::Pixel maxima =
            GetParam().serverDepth == 16 ? ChannelImage::Pixel{31, 63, 31} : ChannelImage::Pixel{255, 255, 255};
        const std::filesystem::path picture = scratch_.path() / "picture.xwd";
        XwdWriter::write(picture, distinctColours(maxima), "skiffpicture");
        peer_->display().start({"xwud", "-noclick", "-in", picture.string(), "-geometry", "+0+0"});
        ASSERT_TRUE(peer_->display().waitForViewableWindow("xwud: skiffpicture", 10s));
    }

    platform::testpeers::ScratchFolder scratch_;
    std::unique_ptr<VncPeer> peer_;
    QWidget window_;
    std::unique_ptr<RendererTestView> view_;
    std::unique_ptr<SkiffRenderer> renderer_;
    std::unique_ptr<ViewerSession> session_;
};

TEST_P(SkiffRendererPeerTest, TheWindowShowsXvncsScreen) {
    showPicture();
    session_ = std::make_unique<ViewerSession>(peer_->port(), GetParam().colourDepth);
    window_.setGeometry(0, 0, screenWidth, screenHeight);
    view_ = std::make_unique<RendererTestView>(&window_);
    view_->setGeometry(0, 0, screenWidth, screenHeight);
    renderer_ = std::make_unique<SkiffRenderer>(session_->screenObject(), *view_);
    window_.show();

    const ChannelImage::Pixel& scale = GetParam().comparedOn;
    ChannelImage server;
    std::string difference;
    const bool shown = platform::spinEventLoopUntil([&] {
        server = peer_->display().grab();
        const ImageComparison comparison(onScale(windowPixels(window_, screenWidth, screenHeight), scale),
                                         onScale(server, scale), GetParam().tolerance);
        difference = comparison.description();
        return comparison.matches();
    });
    EXPECT_TRUE(shown) << difference;
    // The screens compared hold the picture, not an empty desktop.
    std::set<ChannelImage::Pixel> colours(server.pixels.begin(), server.pixels.end());
    EXPECT_GE(colours.size(), GetParam().serverDepth == 16 ? 30000u : 76000u);
}

INSTANTIATE_TEST_SUITE_P(Depths, SkiffRendererPeerTest,
                         testing::Values(EndToEndCase{"Depth24At32Bits", 24, "32 bit", {255, 255, 255}, 0},
                                         EndToEndCase{"Depth16At16Bits", 16, "16 bit", {31, 31, 31}, 1}),
                         [](const testing::TestParamInfo<EndToEndCase>& info) { return info.param.name; });

}  // namespace
}  // namespace teleskiff
