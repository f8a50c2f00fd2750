// The catalogue's small windows closed from the keyboard, with keys the X server delivers
// (XTest) to the active window, as a user types them.
#include "ApplistTableView.h"
#include "CatalogueTestSupport.h"
#include "EventLoopWait.h"
#include "ItemSearchField.h"
#include "MainInterface.h"
#include "RecordKeys.h"
#include "ScriptedAlertPresenter.h"
#include "UserDefaultsExtension.h"
#include "ViewItemInfo.h"
#include "WindowCloseRequest.h"
#include "XTestInput.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace cinebrook::testing {
namespace {

using platform::objectstore::ObjectRef;

// The library window shown, as the program shows it, with the keyboard at hand.
class WindowCloseKeysTest : public FreshUserTest {
protected:
    void SetUp() override {
        FreshUserTest::SetUp();
        interface_ = std::make_unique<MainInterface>(alerts_);
        interface_->mainWindow().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&interface_->mainWindow()));
    }
    void TearDown() override { interface_.reset(); }

    MainInterface& interface() { return *interface_; }

    // The panel filled for one selected item: it shows nothing without a selection.
    ObjectRef openInfoWindow() {
        ObjectRef item = interface().appDelegate().managedObjectContext()->insertObject(recordKeys::filelist);
        item->setValue(recordKeys::uniqueId, QStringLiteral("00000001"));
        item->setValue(recordKeys::title, QStringLiteral("Summer"));
        item->setValue(recordKeys::filePath, QStringLiteral("/nowhere/summer.mp4"));
        interface().filelistArrayController().rearrangeObjects();
        interface().filelistArrayController().setSelectedObjects({item});
        interface().viewItemInfo().openInfoWindow();
        return item;
    }

    // Gives the window the keyboard, as a click on it would.
    static bool activate(QWidget& window) {
        window.raise();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }

    void type(const std::vector<std::string>& xkbKeyNames) {
        std::vector<std::uint32_t> keys;
        for (const std::string& name : xkbKeyNames) keys.push_back(input_.keyCodeOf(name));
        input_.chord(keys);
    }

    ScriptedAlertPresenter alerts_;
    std::unique_ptr<MainInterface> interface_;
    platform::XTestInput input_;
};

const std::vector<std::string> ctrlW{"LCTL", "AD02"};
const std::vector<std::string> escape{"ESC"};
// The answers to "Change item info?".
constexpr int change = 1000;
constexpr int cancel = 1001;

TEST_F(WindowCloseKeysTest, EachSmallWindowClosesOnCtrlWAndOnEscape) {
    const struct {
        const char* name;
        std::function<QWidget&()> open;  // shows the window, answers it
    } windows[] = {
        {"information panel", [&]() -> QWidget& { openInfoWindow(); return interface().infoWindow(); }},
        {"thumbnail settings", [&]() -> QWidget& {
             openInfoWindow();
             interface().viewItemInfo().openThumbsSettingWindow();
             return interface().thumbsSettingWindow();
         }},
        {"preferences", [&]() -> QWidget& { interface().viewPrefs().openPrefsWindow(); return *interface().viewPrefs().prefsWindow(); }},
        {"help", [&]() -> QWidget& { interface().viewPrefs().openHelpWindow(); return *interface().viewPrefs().helpWindow(); }},
        {"log", [&]() -> QWidget& {
             interface().viewLog().presentLog(QStringLiteral("Import Log"), QStringLiteral("notes.txt\n"));
             return *interface().viewLog().logWindow();
         }},
    };
    const struct {
        const char* name;
        const std::vector<std::string>& keys;
    } keyCases[] = {{"Ctrl+W", ctrlW}, {"Escape", escape}};

    for (const auto& window : windows) {
        for (const auto& keyCase : keyCases) {
            SCOPED_TRACE(std::string(window.name) + ", " + keyCase.name);
            QWidget& shown = window.open();
            ASSERT_TRUE(shown.isVisible());
            ASSERT_TRUE(activate(shown));
            type(keyCase.keys);
            EXPECT_TRUE(spinUntil([&] { return !shown.isVisible(); }));
            EXPECT_TRUE(interface().mainWindow().isVisible()) << "the library window stays";
        }
    }
    // The settings window goes alone: the panel it was opened from stays open.
    openInfoWindow();
    interface().viewItemInfo().openThumbsSettingWindow();
    ASSERT_TRUE(activate(interface().thumbsSettingWindow()));
    type(escape);
    EXPECT_TRUE(spinUntil([&] { return !interface().thumbsSettingWindow().isVisible(); }));
    EXPECT_TRUE(interface().infoWindow().isVisible());
}

// The keys close the window from any of its controls: typing in the panel's title field, then
// Ctrl+W, which asks about the typed title first.
TEST_F(WindowCloseKeysTest, TheKeysWorkWhileAFieldHasTheKeyboard) {
    const ObjectRef item = openInfoWindow();
    ItemInfoWindow& panel = interface().infoWindow();
    ASSERT_TRUE(activate(panel));
    panel.txtTitle()->setFocus();
    ASSERT_TRUE(spinUntil([&] { return panel.txtTitle()->hasFocus(); }));
    type({"AB01"});  // z
    EXPECT_TRUE(spinUntil([&] { return panel.txtTitle()->text().endsWith(QLatin1Char('z')); })) << "the field takes typing";
    alerts_.script({change});
    type(ctrlW);
    EXPECT_TRUE(spinUntil([&] { return !panel.isVisible(); }));
    EXPECT_EQ(item->stringValue(recordKeys::title), QStringLiteral("Summerz"));
}

// Escape while a name is edited in place ends the edit and leaves the window; the next Escape
// closes it. The library window is never closed by the keys.
TEST_F(WindowCloseKeysTest, EscapeInANameBeingEditedEndsTheEditFirst) {
    interface().viewApplist().createItem(QStringLiteral("Player"), QString());
    interface().viewPrefs().openPrefsWindowWithSender(1);
    QWidget& prefs = *interface().viewPrefs().prefsWindow();
    ASSERT_TRUE(activate(prefs));
    ApplistTableView& table = interface().applistTableView();
    const QModelIndex name = table.model()->index(0, 1);
    table.setCurrentIndex(name);
    table.edit(name);
    QPointer<QLineEdit> editor = table.findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(spinUntil([&] { return editor->hasFocus(); }));
    type({"AB01"});  // z
    ASSERT_TRUE(spinUntil([&] { return editor->text().endsWith(QLatin1Char('z')); }));

    type(escape);
    EXPECT_TRUE(spinUntil([&] { return editor.isNull() || !editor->isVisible(); }));
    EXPECT_TRUE(prefs.isVisible()) << "the first Escape ends the edit only";
    EXPECT_EQ(interface().applistArrayController().arrangedObjects()[0]->stringValue(recordKeys::appName),
              QStringLiteral("Player"))
        << "and drops what was typed";
    type(escape);
    EXPECT_TRUE(spinUntil([&] { return !prefs.isVisible(); }));

    // A key typed after them shows they all arrived.
    ASSERT_TRUE(activate(interface().mainWindow()));
    QLineEdit* search = interface().mainWindow().searchField();
    search->setFocus();
    ASSERT_TRUE(spinUntil([&] { return search->hasFocus(); }));
    type(escape);
    type(ctrlW);
    type({"AB01"});  // z
    ASSERT_TRUE(spinUntil([&] { return search->text() == QStringLiteral("z"); }));
    EXPECT_TRUE(interface().mainWindow().isVisible());
}

enum class CloseWay { ctrlW, escape, closeButton, quitting };

// One way of closing the panel with what it holds, the answer given to "Change item info?" and
// what must follow.
struct UnsavedEditCase {
    const char* name;
    CloseWay way;
    const char* typedTitle;  // "" leaves the title as it was filled
    std::deque<int> answers;  // one answer is one question asked
    bool closes;
    const char* storedTitle;
    std::function<void(MainInterface&, const ObjectRef& item)> before = {};
    std::function<void(MainInterface&)> after = {};
};

void PrintTo(const UnsavedEditCase& row, std::ostream* out) { *out << row.name; }

class UnsavedEditOnClose : public WindowCloseKeysTest, public ::testing::WithParamInterface<UnsavedEditCase> {
protected:
    void closePanel(CloseWay way) {
        ItemInfoWindow& panel = interface().infoWindow();
        switch (way) {
        case CloseWay::ctrlW: type(ctrlW); break;
        case CloseWay::escape: type(escape); break;
        case CloseWay::closeButton:
            // The tests' display has no window manager: the request is sent as one would send it.
            ASSERT_TRUE(platform::testpeers::requestWindowClose(std::getenv("DISPLAY"), std::to_string(panel.winId())));
            break;
        case CloseWay::quitting:
            // Quitting outside a running event loop leaves the windows to be closed as it would.
            ASSERT_TRUE(interface().terminate());
            panel.close();
            break;
        }
    }
};

TEST_P(UnsavedEditOnClose, AsksAsNextAndUpdateAskBeforeThePanelCloses) {
    const UnsavedEditCase& row = GetParam();
    const ObjectRef item = openInfoWindow();
    ItemInfoWindow& panel = interface().infoWindow();
    if (row.before) row.before(interface(), item);
    ASSERT_TRUE(activate(panel));
    const QString typed = QString::fromUtf8(row.typedTitle);
    if (!typed.isEmpty()) panel.txtTitle()->setText(typed);
    alerts_.script(row.answers);
    const std::size_t questions = row.answers.size();

    closePanel(row.way);
    if (row.closes) {
        EXPECT_TRUE(spinUntil([&] { return !panel.isVisible(); }));
    } else {
        ASSERT_TRUE(spinUntil([&] { return alerts_.shown().size() == questions; }));
        QApplication::processEvents();
        EXPECT_TRUE(panel.isVisible()) << "Cancel keeps the panel";
        EXPECT_EQ(panel.txtTitle()->text().toStdString(), row.typedTitle) << "and the edit";
    }
    EXPECT_EQ(alerts_.shown().size(), questions);
    if (!alerts_.shown().empty()) {
        EXPECT_EQ(alerts_.shown()[0].messageText, QStringLiteral("Change item info?"));
        EXPECT_EQ(alerts_.shown()[0].buttonTitles, (QStringList{QStringLiteral("Change"), QStringLiteral("Cancel")}));
    }
    if (!item->isDeleted()) {
        EXPECT_EQ(item->stringValue(recordKeys::title).toStdString(), row.storedTitle);
    }
    if (row.after) row.after(interface());
}

const auto libraryWindowClosed = [](MainInterface& interface, const ObjectRef&) {
    interface.mainWindow().close();
    ASSERT_TRUE(spinUntil([&] { return !interface.mainWindow().isVisible(); }));
};
// The quit sequence saves the store: unsaved changes tell whether it ran.
const auto notQuit = [](MainInterface& interface) {
    EXPECT_TRUE(interface.appDelegate().managedObjectContext()->hasChanges()) << "the quit sequence did not run";
};
const auto savedByTheQuit = [](MainInterface& interface) {
    EXPECT_FALSE(interface.appDelegate().managedObjectContext()->hasChanges()) << "the change went into the store";
};

INSTANTIATE_TEST_SUITE_P(
    Ways, UnsavedEditOnClose,
    ::testing::Values(
        UnsavedEditCase{"CtrlWCancelled", CloseWay::ctrlW, "Renamed", {cancel}, false, "Summer"},
        UnsavedEditCase{"EscapeCancelled", CloseWay::escape, "Renamed", {cancel}, false, "Summer"},
        UnsavedEditCase{"CloseButtonCancelled", CloseWay::closeButton, "Renamed", {cancel}, false, "Summer"},
        UnsavedEditCase{"CtrlWChanges", CloseWay::ctrlW, "Renamed", {change}, true, "Renamed"},
        UnsavedEditCase{"EscapeChanges", CloseWay::escape, "Renamed", {change}, true, "Renamed"},
        UnsavedEditCase{"CloseButtonChanges", CloseWay::closeButton, "Renamed", {change}, true, "Renamed"},
        UnsavedEditCase{"CtrlWWithoutEdit", CloseWay::ctrlW, "", {}, true, "Summer"},
        UnsavedEditCase{"EscapeWithoutEdit", CloseWay::escape, "", {}, true, "Summer"},
        UnsavedEditCase{"CloseButtonWithoutEdit", CloseWay::closeButton, "", {}, true, "Summer"},
        // As for Next: without the question the edit is applied.
        UnsavedEditCase{"EscapeWithoutTheQuestion", CloseWay::escape, "Renamed", {}, true, "Renamed",
                        [](MainInterface&, const ObjectRef&) {
                            userDefaultsExtension_::setDefaultBoolValue(false, ViewItemInfo::showAlertBeforeChangeKey);
                        }},
        // An edit with nothing left to write to does not hold the panel open.
        UnsavedEditCase{"EscapeAfterTheItemWasDeleted", CloseWay::escape, "Renamed", {}, true, "",
                        [](MainInterface& interface, const ObjectRef& item) {
                            interface.appDelegate().managedObjectContext()->deleteObject(item);
                            interface.appDelegate().managedObjectContext()->processPendingChanges();
                        }},
        // The last window's close quits: the question comes first, and Cancel quits nothing.
        UnsavedEditCase{"LastWindowCancelled", CloseWay::escape, "Renamed", {cancel}, false, "Summer", libraryWindowClosed, notQuit},
        UnsavedEditCase{"LastWindowChanges", CloseWay::escape, "Renamed", {change}, true, "Renamed", libraryWindowClosed,
                        savedByTheQuit},
        // The store was saved before quitting closes the windows: nothing asked then would be kept.
        UnsavedEditCase{"Quitting", CloseWay::quitting, "Renamed", {}, true, "Summer"}),
    [](const ::testing::TestParamInfo<UnsavedEditCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cinebrook::testing
