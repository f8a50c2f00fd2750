#pragma once

#include "NotificationLog.h"
#include "RectangleValue.h"
#include "RendererFixture.h"
#include "TestPreferences.h"

#include <optional>
#include <string>

namespace teleskiff {

// A renderer in a window smaller than its framebuffer with smart zoom on, the window's focus
// and the pointer announced as the connection window and its view announce them, and what the
// renderer announced about the zoom.
class SmartZoomFixture : public RendererFixture {
protected:
    static constexpr std::uint16_t framebufferWidth = 1600;
    static constexpr std::uint16_t framebufferHeight = 1200;
    static constexpr int windowWidth = 1000;
    static constexpr int windowHeight = 750;

    void SetUp() override;
    void TearDown() override;

    // As RendererFixture::start, then records the zoom announcements.
    bool startShowing(const ScreenLayout& layout, std::uint16_t width = framebufferWidth,
                      std::uint16_t height = framebufferHeight);
    // Shows a framebuffer that a connection fills instead of the fixture's own.
    bool startShowingConnection(std::shared_ptr<SkiffScreen> screen);
    void setPreference(const char* key, bool on);
    void focus();
    void resignFocus();
    // The pointer over a window point, origin at the top left.
    void pointAt(float x, float y);
    // The last zoom announced: the inner rectangle's corner (x, y) and the framebuffer pixel shown
    // there (width, height); none when no zoom is shown or nothing was announced.
    std::optional<RectangleValue> announcedZoom() const;
    std::size_t announcements() const { return zoomLog_ ? zoomLog_->count() : 0; }
    // A frame read back from the view.
    ChannelImage frame();
    // The first pixel of the inner rectangle that does not show framebuffer pixel z + d, as
    // painted with ScreenLayout::paintPositions; empty when every one does.
    std::string innerRectangleMismatch(const ChannelImage& shown) const;

    platform::Defaults& preferences_ = TestPreferences::isolated();
    std::optional<NotificationLog> zoomLog_;
};

}  // namespace teleskiff
