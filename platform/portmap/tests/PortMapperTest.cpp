// The mapper with a NAT-PMP gateway on this host's loopback, where nothing answers, and no UPnP
// search: its traffic never leaves the host. What a round leaves behind, how its
// notifications reach the main thread, and the rounds that follow a failed one by themselves.

#include "PortMapper.h"
#include "WorkNotifications.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

namespace platform::portmap {
namespace {

using namespace std::chrono_literals;

// Stands in for the main thread's queue: handed-over work runs when the test says so.
class HandOverQueue {
public:
    PortMapper::MainThreadHandOver handOver() {
        return [this](std::function<void()> work) {
            const std::lock_guard<std::mutex> guard(lock_);
            queued_.push_back(std::move(work));
        };
    }

    void runQueued() {
        std::vector<std::function<void()>> work;
        {
            const std::lock_guard<std::mutex> guard(lock_);
            work.swap(queued_);
        }
        for (auto& item : work) item();
    }

private:
    std::mutex lock_;
    std::vector<std::function<void()>> queued_;
};

const PortMapping reversePort{.localPort = 5970, .desiredExternalPort = 5970, .transportProtocol = TransportProtocol::tcp};

class PortMapperTest : public ::testing::Test {
protected:
    std::chrono::steady_clock::time_point generousDeadline() const { return std::chrono::steady_clock::now() + 60s; }

    WorkNotifications seen;
    HandOverQueue mainThread;
    PortMapper mapper{{.natPmpGateway = "127.0.0.1", .upnp = false, .handOver = mainThread.handOver(), .center = &seen.center()}};
};

TEST_F(PortMapperTest, RoundWithoutAGatewayLeavesTheMappingUnmappedAndPostsOnlyThroughTheHandOver) {
    mapper.addPortMapping(reversePort);
    mapper.addPortMapping(reversePort);

    mapper.start();
    ASSERT_TRUE(mapper.waitUntilIdle(generousDeadline()));

    EXPECT_TRUE(seen.names().empty());
    mainThread.runQueued();
    EXPECT_EQ(seen.names(), (std::vector<std::string>{PortMapper::didStartWorkNotification,
                                                      PortMapper::didFinishWorkNotification}));
    const std::vector<PortMapping> mappings = mapper.portMappings();
    ASSERT_EQ(mappings.size(), 1U);
    EXPECT_EQ(mappings[0].mappingStatus, PortMapping::Status::unmapped);
    EXPECT_EQ(mapper.externalIPAddress(), "");
    EXPECT_EQ(mapper.lastFailure(), MappingFailure::noGatewayAnswered);
}

// The loopback's closed NAT-PMP port refuses at once, so each round is short and the time
// between two rounds' starts is the wait between them and hardly more. A wait never ends early,
// so only lower bounds are checked.
TEST(PortMapperRetryTest, RoundThatMapsNothingIsTriedAgainWithLongerWaitsWithoutAnotherStart) {
    constexpr std::chrono::milliseconds firstRetry = 200ms;
    WorkNotifications seen;
    PortMapper mapper{{.natPmpGateway = "127.0.0.1",
                       .upnp = false,
                       .center = &seen.center(),
                       .timing = {.firstRetry = firstRetry, .longestRetry = 10 * firstRetry}}};
    mapper.addPortMapping(reversePort);

    mapper.start();

    ASSERT_TRUE(seen.waitFor(PortMapper::didStartWorkNotification, 3, 60s));
    const std::vector<std::chrono::steady_clock::time_point> starts =
        seen.arrivals(PortMapper::didStartWorkNotification);
    EXPECT_GE(starts[1] - starts[0], firstRetry);
    EXPECT_GE(starts[2] - starts[1], 2 * firstRetry);
    EXPECT_TRUE(mapper.stopBlocking());
    EXPECT_EQ(mapper.lastFailure(), MappingFailure::none);
}

TEST_F(PortMapperTest, StopForgetsTheMappingsAndDropsNotificationsStillOnTheirWay) {
    mapper.addPortMapping(reversePort);
    mapper.start();
    ASSERT_TRUE(mapper.waitUntilIdle(generousDeadline()));

    EXPECT_TRUE(mapper.stopBlocking());
    mainThread.runQueued();

    EXPECT_TRUE(seen.names().empty());
    EXPECT_TRUE(mapper.portMappings().empty());
}

TEST_F(PortMapperTest, StartAfterAStopWorksOnlyOnWhatWasAddedSince) {
    mapper.addPortMapping(reversePort);
    mapper.start();
    mapper.stop();
    PortMapping other = reversePort;
    other.localPort = other.desiredExternalPort = 5971;
    mapper.addPortMapping(other);

    mapper.start();
    ASSERT_TRUE(mapper.waitUntilIdle(generousDeadline()));
    mainThread.runQueued();

    EXPECT_EQ(seen.count(PortMapper::didFinishWorkNotification), 1U);
    const std::vector<PortMapping> mappings = mapper.portMappings();
    ASSERT_EQ(mappings.size(), 1U);
    EXPECT_EQ(mappings[0].localPort, 5971);
}

TEST_F(PortMapperTest, StopWithoutAStartReturnsAtOnceWithNothingToDo) {
    EXPECT_TRUE(mapper.stopBlocking());
    mainThread.runQueued();
    EXPECT_TRUE(seen.names().empty());
}

}  // namespace
}  // namespace platform::portmap
