/*
 * Tests that SSHBoxController shows the SSH label and options fields only when the whole selection
 * uses security index 2, and that it lifts the sub box by one row height when it hides them. The
 * fixture stores five hosts and builds the array controller, a HostListWindow over that
 * controller, and the box controller on the window's widgets. It records the sub box's designed
 * top before the box controller can move anything. Tests choose rows through the controller's
 * selection and check the box position against that recorded top.
 */
#include "HostListFixture.h"
#include "HostListWindow.h"
#include "PreferenceKeys.h"
#include "QBXDragArrayController.h"
#include "SSHBoxController.h"

#include "ui_HostListWindow.h"

#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QTest>

#include <memory>
#include <ostream>

namespace teleskiff {
namespace {

using platform::plist::Dictionary;
using platform::plist::Value;

class SSHBoxControllerTest : public HostListFixture {
protected:
    void SetUp() override {
        HostListFixture::SetUp();
        // Rows 0 and 1 use index 2, row 2 uses index 1, and row 3 has no index. Row 4 holds the
        // text "2", which the selection cases expect not to count as the tunnel.
        storeHosts({host("tunnel", "10.0.0.1", {{"securityindex", 2}}), host("tunnel too", "10.0.0.2", {{"securityindex", 2}}),
                    host("ssl", "10.0.0.3", {{"securityindex", 1}}), host("no choice"),
                    host("index as text", "10.0.0.4", {{"securityindex", "2"}})});
        controller_ = std::make_unique<QBXDragArrayController>(preferences());
        window_ = std::make_unique<HostListWindow>(preferences(), *controller_);
        // This is read before the box controller exists or is told the launch finished, so it is
        // the position from the form itself.
        designedTop_ = ui().subBox->y();
        box_ = std::make_unique<SSHBoxController>(ui().sshLabelTextField, ui().sshOptionsTextField, ui().subBox,
                                                  *controller_);
        box_->applicationDidFinishLaunching();
        window_->show();
    }

    void TearDown() override {
        // Teardown runs in the reverse order of construction, because the box controller uses the
        // window's widgets and the controller, and the window uses the controller.
        box_.reset();
        window_.reset();
        controller_.reset();
    }

    const Ui::HostListWindow& ui() const { return window_->ui(); }

    void select(const std::vector<std::size_t>& rows) {
        std::vector<HostEntryHandle> entries;
        // at() throws for a row beyond the five stored hosts, which fails the test.
        for (std::size_t row : rows) entries.push_back(controller_->contentObjects().at(row));
        controller_->setSelectedObjects(entries);
    }

    void expectSSHFieldsShown(bool shown) {
        EXPECT_EQ(ui().sshLabelTextField->isVisible(), shown);
        EXPECT_EQ(ui().sshOptionsTextField->isVisible(), shown);
        // Hidden fields lift the box by exactly one rowHeight. For example, a designed top of 200
        // with a rowHeight of 30 is expected at 170.
        EXPECT_EQ(ui().subBox->y(), shown ? designedTop_ : designedTop_ - SSHBoxController::rowHeight);
    }

    std::unique_ptr<QBXDragArrayController> controller_;
    std::unique_ptr<HostListWindow> window_;
    std::unique_ptr<SSHBoxController> box_;
    int designedTop_ = 0;
};

struct SelectionCase {
    const char* name;
    std::vector<std::size_t> rows;
    bool sshShown;
};

// Names each parameter in gtest's output by its case name.
void PrintTo(const SelectionCase& c, std::ostream* out) { *out << c.name; }

class SSHBoxSelectionTest : public SSHBoxControllerTest, public testing::WithParamInterface<SelectionCase> {};

TEST_P(SSHBoxSelectionTest, ShowsTheFieldsOnlyForTheTunnel) {
    // From the other state, so that every case has to move the box.
    select(GetParam().sshShown ? std::vector<std::size_t>{2} : std::vector<std::size_t>{0});

    select(GetParam().rows);

    expectSSHFieldsShown(GetParam().sshShown);
}

// The lambda names each instance by its case, as in .../MixedSelection. MixedSelection hides the
// fields because one of its two hosts is not index 2.
INSTANTIATE_TEST_SUITE_P(Cases, SSHBoxSelectionTest,
                         testing::Values(SelectionCase{"TunnelHost", {0}, true},
                                         SelectionCase{"TwoTunnelHosts", {0, 1}, true},
                                         SelectionCase{"OtherSecurity", {2}, false},
                                         SelectionCase{"NoIndexOfItsOwn", {3}, false},
                                         SelectionCase{"IndexWrittenAsText", {4}, false},
                                         SelectionCase{"MixedSelection", {0, 2}, false},
                                         SelectionCase{"NoSelection", {}, false}),
                         [](const testing::TestParamInfo<SelectionCase>& info) { return std::string(info.param.name); });

TEST_F(SSHBoxControllerTest, ChoosingTheTunnelInTheEditorShowsTheFieldsAtOnceAndLeavingItLiftsTheBox) {
    select({2});
    expectSSHFieldsShown(false);
    QComboBox* security = ui().securityPopUp;

    // setCurrentIndex does not emit activated, so the test emits it as a user's choice would. The
    // stored securityIndex must then follow.
    security->setCurrentIndex(2);
    emit security->activated(2);

    expectSSHFieldsShown(true);
    EXPECT_EQ(controller_->contentObjects().at(2)->value(PreferenceKeys::securityIndex), Value(2));

    security->setCurrentIndex(0);
    emit security->activated(0);
    expectSSHFieldsShown(false);
}

TEST_F(SSHBoxControllerTest, AResizeLeavesTheBoxAndTheNextChangePlacesItByTheDistanceMeasuredAtSetUp) {
    select({0});
    const QSize designed = window_->size();

    // A resize alone must not move the box. The next selection change still places the box from
    // the top measured at SetUp.
    window_->resize(designed.width() + 200, designed.height() + 150);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_->size() == QSize(designed.width() + 200, designed.height() + 150); }));
    EXPECT_EQ(ui().subBox->y(), designedTop_);

    select({2});
    expectSSHFieldsShown(false);
    select({1});
    expectSSHFieldsShown(true);
}

}  // namespace
}  // namespace teleskiff
