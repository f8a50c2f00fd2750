/*
 * Runs each connection test against real servers and ends whatever it started. SetUp skips the
 * test when a server program is missing, and otherwise loads the shared test preferences. Every
 * public start goes through one private start. That start makes the controller and records a weak
 * reference together with its address. It then hands the only strong reference to the connection
 * thread. ended and endAndWait read that record to tell when the clean-up has run, and TearDown
 * ends every recorded connection.
 */
#include "ConnectionPeerFixture.h"

#include "ConnectionTestSupport.h"
#include "LiveConnectionControllers.h"
#include "ProgramSearch.h"

namespace teleskiff {

void ConnectionPeerFixture::SetUp() {
    // GTEST_SKIP here only leaves SetUp, which is why derived fixtures check IsSkipped before
    // going on.
    for (const char* program : {"Xvnc", "vncpasswd", "vncconfig"}) {
        if (!platform::testpeers::findProgram(program)) GTEST_SKIP() << program << " is not installed";
    }
    // Called for its side effect: the shipped defaults are registered once, before any controller
    // reads them.
    connectionTestPreferences();
}

std::string ConnectionPeerFixture::hostName() {
    return testing::UnitTest::GetInstance()->current_test_info()->name();
}

void ConnectionPeerFixture::TearDown() {
    // Connections the test already ended are waited on again too; ended answers true for them at
    // once.
    for (const auto& [controller, address] : started_) endAndWait(controller);
}

std::weak_ptr<ConnectionController> ConnectionPeerFixture::start(platform::plist::Dictionary settings) {
    return start(std::move(settings), application);
}

std::weak_ptr<ConnectionController> ConnectionPeerFixture::start(platform::plist::Dictionary settings,
                                                                 EngineApplication& engineApplication) {
    return start(std::move(settings), entry, engineApplication);
}

std::weak_ptr<ConnectionController> ConnectionPeerFixture::startWithoutEntry(platform::plist::Dictionary settings) {
    return start(std::move(settings), nullptr, application);
}

std::weak_ptr<ConnectionController> ConnectionPeerFixture::start(platform::plist::Dictionary settings,
                                                                 HostEntryHandle listEntry,
                                                                 EngineApplication& engineApplication) {
    std::shared_ptr<ConnectionController> controller =
        ConnectionController::create(std::move(settings), std::move(listEntry), engineApplication);
    // A failed create is recorded as a test failure, and the empty weak reference returned reads
    // as not running and as already ended.
    EXPECT_TRUE(controller) << "no controller";
    if (!controller) return {};
    const std::weak_ptr<ConnectionController> weak = controller;
    // The address is kept because, once the weak reference has expired, it is the only way to ask
    // whether the clean-up has unlisted the controller.
    started_.emplace_back(weak, controller.get());
    // The strong reference is moved away, so the fixture holds none and the thread alone decides
    // when the controller dies.
    EXPECT_TRUE(ConnectionController::startConnectionThread(std::move(controller)));
    return weak;
}

bool ConnectionPeerFixture::readLoopRuns(const std::weak_ptr<ConnectionController>& weak) {
    const std::shared_ptr<ConnectionController> controller = weak.lock();
    return controller && controller->eventManager() != nullptr;
}

bool ConnectionPeerFixture::ended(const std::weak_ptr<ConnectionController>& weak) const {
    if (!weak.expired()) return false;
    for (const auto& [controller, address] : started_) {
        // Owner comparison matches control blocks, so it still finds the entry after the
        // controller is gone, where lock would give nothing.
        const bool same = !controller.owner_before(weak) && !weak.owner_before(controller);
        if (same) return !LiveConnectionControllers::isListed(address);
    }
    // A reference never started here counts as ended.
    return true;
}

void ConnectionPeerFixture::endAndWait(const std::weak_ptr<ConnectionController>& weak) {
    // Only a live controller is told to disconnect; the wait below runs either way.
    if (const std::shared_ptr<ConnectionController> controller = weak.lock()) controller->disconnect();
    EXPECT_TRUE(waitUntil([&] { return ended(weak); })) << "the connection did not end";
}

}  // namespace teleskiff
