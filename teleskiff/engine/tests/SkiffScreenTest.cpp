#include "SkiffScreen.h"

#include "LogCapture.h"
#include "NotificationCenter.h"
#include "ObserverRegistration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

using platform::Notification;
using platform::NotificationCenter;
using platform::ObserverRegistration;
using teleskiff::SkiffScreen;

// What a resize leaves in the record, field by field.
struct RecordFields {
    std::uint16_t width;
    std::uint16_t height;
    std::uint8_t bytesPerPixel;
    std::uint16_t bytesPerRow;
    std::uint32_t memorySize;
    std::uint16_t tilesX;
    std::uint16_t tilesY;
};

struct GeometryCase {
    const char* name;
    std::uint16_t width;
    std::uint16_t height;
    std::uint8_t bytesPerPixel;
    bool accepted;
    RecordFields expected;  // unused when refused: the previous framebuffer must stay
    std::vector<std::string> logLines;
};

constexpr std::uint32_t previousShader = 7;
constexpr std::uint32_t requestedShader = 565;
constexpr RecordFields previousFields{64, 32, 2, 128, 4096, 1, 1};

const std::vector<GeometryCase> geometryCases = {
    {"OnePixel", 1, 1, 4, true, {1, 1, 4, 16, 16, 1, 1}, {}},
    {"ExactlyOneTileColumn", 128, 64, 4, true, {128, 64, 4, 512, 32768, 1, 1}, {}},
    {"OnePixelIntoSecondTileColumn", 129, 64, 4, true, {129, 64, 4, 528, 33792, 2, 1}, {}},
    {"CommonScreen", 1024, 768, 4, true, {1024, 768, 4, 4096, 3145728, 8, 6}, {}},
    {"RightTilesCutByTheEdge", 1000, 700, 3, true, {1000, 700, 3, 3008, 2105600, 8, 6}, {}},
    {"RowRoundedUpToSixteen", 1070, 1, 3, true, {1070, 1, 3, 3216, 3216, 9, 1}, {}},
    {"WidestRowThatFits", 16380, 1, 4, true, {16380, 1, 4, 65520, 65520, 128, 1}, {}},
    {"ZeroHeightWorkaround", 1024, 0, 4, true, {1024, 768, 4, 4096, 3145728, 8, 6},
     {"Server send us weird screensize: 1024 0 4 - trying workaround"}},
    {"ZeroBytesPerPixelWorkaround", 800, 600, 0, true, {800, 600, 16, 12800, 7680000, 7, 5},
     {"Server send us weird screensize: 800 600 0 - trying workaround"}},
    {"AllZeroWorkaround", 0, 0, 0, true, {1024, 768, 16, 16384, 12582912, 8, 6},
     {"Server send us weird screensize: 0 0 0 - trying workaround"}},
    {"RowTooLongForSixteenBits", 16381, 10, 4, false, {},
     {"Refusing framebuffer 16381x10 at 4 bytes per pixel: it does not fit the record"}},
    {"WorkaroundRowTooLong", 0, 10, 255, false, {},
     {"Server send us weird screensize: 0 10 255 - trying workaround",
      "Refusing framebuffer 1024x10 at 255 bytes per pixel: it does not fit the record"}},
};

void PrintTo(const GeometryCase& geometry, std::ostream* stream) {
    *stream << geometry.name;
}

RecordFields fieldsOf(const teleskiff::skiffscreen& record) {
    return {record.width, record.height, record.bytesperpixel, record.bytesperrow,
            record.memorysize, record.tilesx, record.tilesy};
}

void expectFields(const teleskiff::skiffscreen& record, const RecordFields& expected) {
    const RecordFields actual = fieldsOf(record);
    EXPECT_EQ(actual.width, expected.width);
    EXPECT_EQ(actual.height, expected.height);
    EXPECT_EQ(actual.bytesPerPixel, expected.bytesPerPixel);
    EXPECT_EQ(actual.bytesPerRow, expected.bytesPerRow);
    EXPECT_EQ(actual.memorySize, expected.memorySize);
    EXPECT_EQ(actual.tilesX, expected.tilesX);
    EXPECT_EQ(actual.tilesY, expected.tilesY);
}

bool everyTileFlagIs(const teleskiff::skiffscreen& record, std::uint8_t value) {
    return std::all_of(record.tilehaschanged, record.tilehaschanged + record.tilesx * record.tilesy,
                       [value](const std::atomic<std::uint8_t>& flag) { return flag.load() == value; });
}

bool everyPixelByteIs(const teleskiff::skiffscreen& record, std::uint8_t value) {
    return std::all_of(record.localmemory, record.localmemory + record.memorysize,
                       [value](std::uint8_t byte) { return byte == value; });
}

// A framebuffer already in use: sized, drawn into, tiles uploaded, renderer waiting for updates.
// A resize must replace all of it; a refused one must leave all of it.
class SkiffScreenResize : public testing::TestWithParam<GeometryCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(screen.resizeToWidth(previousFields.width, previousFields.height, previousFields.bytesPerPixel,
                                         previousShader));
        std::memset(record.localmemory, 0xAB, record.memorysize);
        for (int tile = 0; tile < record.tilesx * record.tilesy; ++tile) record.tilehaschanged[tile] = 0;
        record.screenhaschanged = 0;
        record.notifyofscreenchanges = 1;
        previousMemory = record.localmemory;
        observer = ObserverRegistration(NotificationCenter::defaultCenter(), "", &screen,
                                        [this](const Notification& notification) {
                                            posted.push_back(notification.name);
                                        });
    }

    SkiffScreen screen;
    teleskiff::skiffscreen& record = *screen.screenstruct();
    std::uint8_t* previousMemory = nullptr;
    std::vector<std::string> posted;
    ObserverRegistration observer;
};

TEST_P(SkiffScreenResize, SetsEveryRecordFieldOrLeavesTheOldFramebuffer) {
    const GeometryCase& geometry = GetParam();
    platform::LogCapture log;

    const bool resized = screen.resizeToWidth(geometry.width, geometry.height, geometry.bytesPerPixel,
                                              requestedShader);

    EXPECT_EQ(log.lines(), geometry.logLines);
    ASSERT_EQ(resized, geometry.accepted);
    if (geometry.accepted) {
        expectFields(record, geometry.expected);
        EXPECT_EQ(record.shader, requestedShader);
        EXPECT_TRUE(everyTileFlagIs(record, 1));
        EXPECT_TRUE(everyPixelByteIs(record, 0));
        EXPECT_EQ(record.screenhaschanged, 1);
        EXPECT_EQ(record.notifyofscreenchanges, 0);
        EXPECT_EQ(posted, (std::vector<std::string>{teleskiff::QBXScreenWillChangeNotification,
                                                    teleskiff::QBXScreenDidChangeNotification}));
    } else {
        expectFields(record, previousFields);
        EXPECT_EQ(record.shader, previousShader);
        EXPECT_EQ(record.localmemory, previousMemory);
        EXPECT_TRUE(everyTileFlagIs(record, 0));
        EXPECT_TRUE(everyPixelByteIs(record, 0xAB));
        EXPECT_EQ(record.screenhaschanged, 0);
        EXPECT_EQ(record.notifyofscreenchanges, 1);
        EXPECT_TRUE(posted.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Geometries, SkiffScreenResize, testing::ValuesIn(geometryCases),
                         [](const testing::TestParamInfo<GeometryCase>& info) { return info.param.name; });

// Observers of the resize notifications must be able to take the locks, and must see the old
// framebuffer before the change and the new one after it.
TEST(SkiffScreen, WillChangeSeesTheOldRecordAndDidChangeTheNewOneWithBothLocksFree) {
    SkiffScreen screen;
    ASSERT_TRUE(screen.resizeToWidth(640, 480, 4));
    teleskiff::skiffscreen* record = screen.screenstruct();
    std::vector<std::string> seen;
    auto lockOrReport = [&](std::mutex& lock, const char* name) {
        if (!lock.try_lock()) {
            seen.push_back(std::string(name) + " held");
            return;
        }
        lock.unlock();
    };
    auto recordWhatIsSeen = [&](const Notification& notification) {
        lockOrReport(record->screenlock, "screenlock");
        lockOrReport(record->tilelock, "tilelock");
        seen.push_back(notification.name + " " + std::to_string(record->width) + "x" +
                       std::to_string(record->height));
    };
    ObserverRegistration observer(NotificationCenter::defaultCenter(), "", &screen, recordWhatIsSeen);

    ASSERT_TRUE(screen.resizeToWidth(800, 600, 4));

    EXPECT_EQ(seen, (std::vector<std::string>{"QBXScreenWillChangeNotification 640x480",
                                              "QBXScreenDidChangeNotification 800x600"}));
}

TEST(SkiffScreen, ResizeWithoutShaderKeepsTheCurrentShader) {
    SkiffScreen screen;
    ASSERT_TRUE(screen.resizeToWidth(640, 480, 2, 565));
    ASSERT_TRUE(screen.resizeToWidth(800, 600, 2));

    const teleskiff::skiffscreen& record = *screen.screenstruct();
    EXPECT_EQ(record.shader, 565u);
    expectFields(record, {800, 600, 2, 1600, 960000, 7, 5});
}

TEST(SkiffScreen, AccessorsAndDescriptionReportTheGeometry) {
    SkiffScreen screen;
    ASSERT_TRUE(screen.resizeToWidth(1024, 768, 4));

    EXPECT_EQ(screen.description(), "1024x768@32 bit");
    EXPECT_EQ(screen.depth(), 4);
    EXPECT_EQ(screen.width(), 1024);
    EXPECT_EQ(screen.height(), 768);
    EXPECT_EQ(screen.bytesPerRow(), 4096);
    EXPECT_EQ(screen.size().width, 1024.0f);
    EXPECT_EQ(screen.size().height, 768.0f);
}

TEST(SkiffScreen, UpdateNotificationIsPostedWithTheScreenAsSender) {
    SkiffScreen screen;
    std::vector<std::string> posted;
    ObserverRegistration observer(NotificationCenter::defaultCenter(), "", &screen,
                                  [&](const Notification& notification) { posted.push_back(notification.name); });

    screen.updateNotification();

    EXPECT_EQ(posted, std::vector<std::string>{teleskiff::QBXScreenDidUpdateNotification});
}

}  // namespace
