// The catalogue's small windows closed from the keyboard, with keys the X server delivers
// (XTest) to the active window, as a user types them.
#include "ApplistTableView.h"
#include "CatalogueTestSupport.h"
#include "EventLoopWait.h"
#include "ItemSearchField.h"
#include "MainInterface.h"
#include "RecordKeys.h"
#include "ScriptedAlertPresenter.h"
#include "XTestInput.h"

#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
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
    void openInfoWindow() {
        ObjectRef item = interface().appDelegate().managedObjectContext()->insertObject(recordKeys::filelist);
        item->setValue(recordKeys::uniqueId, QStringLiteral("00000001"));
        item->setValue(recordKeys::title, QStringLiteral("Summer"));
        item->setValue(recordKeys::filePath, QStringLiteral("/nowhere/summer.mp4"));
        interface().filelistArrayController().rearrangeObjects();
        interface().filelistArrayController().setSelectedObjects({item});
        interface().viewItemInfo().openInfoWindow();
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
// Ctrl+W.
TEST_F(WindowCloseKeysTest, TheKeysWorkWhileAFieldHasTheKeyboard) {
    openInfoWindow();
    ItemInfoWindow& panel = interface().infoWindow();
    ASSERT_TRUE(activate(panel));
    panel.txtTitle()->setFocus();
    ASSERT_TRUE(spinUntil([&] { return panel.txtTitle()->hasFocus(); }));
    type({"AB01"});  // z
    EXPECT_TRUE(spinUntil([&] { return panel.txtTitle()->text().endsWith(QLatin1Char('z')); })) << "the field takes typing";
    type(ctrlW);
    EXPECT_TRUE(spinUntil([&] { return !panel.isVisible(); }));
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

}  // namespace
}  // namespace cinebrook::testing
