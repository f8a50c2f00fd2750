/*
 * Tests for the host editor in the host list window and for the preferences window. They drive
 * real Qt widgets with simulated keys and clicks, then check the live host entries, the stored
 * host list and, in one case, a separate `defaults` program that reads the same preferences.
 * HostEditorTest stores three hosts before each test and then builds a controller over them and a
 * window over that controller. PreferencesWindowTest builds only a preferences window over the
 * fixture's preferences.
 */
#include "HostListFixture.h"
#include "HostListWindow.h"
#include "PanelDriver.h"
#include "PreferenceKeys.h"
#include "PreferencesWindow.h"
#include "QBXDragArrayController.h"
#include "XmlPropertyListReader.h"

#include "ui_HostListWindow.h"
#include "ui_PreferencesWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QTest>

#include <memory>
#include <thread>

namespace teleskiff {
namespace {

using platform::plist::Array;
using platform::plist::Dictionary;
using platform::plist::Value;

class HostEditorTest : public HostListFixture {
protected:
    void SetUp() override {
        HostListFixture::SetUp();
        // "mac" stores its port as a number and "pc" stores it as text, yet the editor shows both.
        // "plain" has neither security nor port, so it shows defaults and placeholders.
        storeHosts({host("mac", "10.0.0.1", {{"securityindex", 1}, {"portnumber", 5901}}),
                    host("pc", "10.0.0.2", {{"securityindex", 2}, {"portnumber", "5902"}}), host("plain")});
        controller_ = std::make_unique<QBXDragArrayController>(preferences());
        window_ = std::make_unique<HostListWindow>(preferences(), *controller_);
        window_->show();
    }

    void TearDown() override {
        // The window was built with a reference to `*controller_`, so it is destroyed first.
        window_.reset();
        controller_.reset();
    }

    const Ui::HostListWindow& ui() const { return window_->ui(); }
    // Rows index the controller's full content order, not the filtered order. `at` throws on a row
    // past the end.
    HostEntryHandle entry(std::size_t row) const { return controller_->contentObjects().at(row); }

    // Select-all plus Backspace empties the field even when `text` is empty, so retyping "" leaves
    // the field blank. Return then commits the edit.
    static void retype(QLineEdit* field, const QString& text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }

    // `defaults read Teleskiff KEY`, run as a program of its own over the same preferences.
    Value readBySecondProcess(const QString& key) const {
        QProcess defaults;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Points the child at the fixture's config home, so it reads the same preference files
        // this process writes.
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString(configHome().string()));
        defaults.setProcessEnvironment(environment);
        defaults.start(QCoreApplication::applicationDirPath() + "/defaults", {"read", "Teleskiff", key});
        // Waits at most 30 seconds. On failure it records a non-fatal failure and returns an empty
        // Value, so the caller's `asArray` assertion fails too.
        if (!defaults.waitForFinished(30000) || defaults.exitCode() != 0) {
            ADD_FAILURE() << "defaults read failed: " << defaults.readAllStandardError().toStdString();
            return Value();
        }
        std::string error;
        const std::optional<Value> value =
            platform::plist::XmlPropertyListReader::read(defaults.readAllStandardOutput().toStdString(), error);
        EXPECT_TRUE(value) << error;
        return value ? *value : Value();
    }

    std::unique_ptr<QBXDragArrayController> controller_;
    std::unique_ptr<HostListWindow> window_;
};

TEST_F(HostEditorTest, AnEditTypedIntoTheEditorIsReadBackByAnotherProcess) {
    controller_->setSelectedObjects({entry(0)});

    retype(ui().addressField, "mac.example.org, 10.0.0.7");
    retype(ui().portField, "5905");
    ui().portField->clearFocus();

    // The read happens in another process, so it passes only if the edit reached the stored
    // preferences and not just the live entry.
    const Value stored = readBySecondProcess("skiffhosts");
    ASSERT_TRUE(stored.asArray());
    ASSERT_EQ(stored.asArray()->size(), 3u);
    // The port was typed as text "5905" but must be stored as the number 5905. The other keys of
    // the entry stay as they were.
    EXPECT_EQ((*stored.asArray())[0],
              Value(host("mac", "mac.example.org, 10.0.0.7", {{"securityindex", 1}, {"portnumber", 5905}})));
}

TEST_F(HostEditorTest, AnEditStillBeingTypedIsWrittenWhenTheListAsksForItBeforeAnEntryIsRead) {
    controller_->setSelectedObjects({entry(1)});
    ui().nameField->setFocus();
    ui().nameField->selectAll();
    QTest::keyClicks(ui().nameField, "windows box");
    // Without Return the typed name is still only in the field, and the entry keeps "pc".
    ASSERT_EQ(entry(1)->value(PreferenceKeys::hostName), Value("pc"));

    // Forces the pending edit into the entry and the stored list, as the list does before it reads
    // an entry.
    controller_->commitEditing();

    EXPECT_FALSE(controller_->isEditing());
    EXPECT_EQ(entry(1)->value(PreferenceKeys::hostName), Value("windows box"));
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"mac", "windows box", "plain"}));
}

TEST_F(HostEditorTest, TheEditorShowsTheSelectedHostAndWhereSeveralDifferSaysSo) {
    controller_->setSelectedObjects({entry(1)});
    EXPECT_EQ(ui().nameField->text(), "pc");
    EXPECT_EQ(ui().portField->text(), "5902");
    // securityindex 2 is shown as "SSH".
    EXPECT_EQ(ui().securityPopUp->currentText(), "SSH");

    controller_->setSelectedObjects({entry(2)});
    // Entry 2 ("plain") has no port or security key, so the field is empty with the default 5900
    // as placeholder, and the popup has no current item.
    EXPECT_EQ(ui().portField->text(), "");
    EXPECT_EQ(ui().portField->placeholderText(), "5900");
    EXPECT_EQ(ui().securityPopUp->currentIndex(), -1);
    EXPECT_EQ(ui().securityPopUp->placeholderText(), "As in Preferences");

    controller_->setSelectedObjects({entry(0), entry(1)});
    // "mac" and "pc" differ in name, so the field is emptied and says so in its placeholder.
    EXPECT_EQ(ui().nameField->text(), "");
    EXPECT_EQ(ui().nameField->placeholderText(), "Multiple Values");
    EXPECT_EQ(ui().securityPopUp->currentIndex(), -1);

    controller_->setSelectedObjects({});
    EXPECT_FALSE(ui().nameField->isEnabled());
    EXPECT_FALSE(ui().securityPopUp->isEnabled());
    EXPECT_FALSE(ui().encodingsList->isEnabled());
}

TEST_F(HostEditorTest, AnEditOfSeveralHostsSetsThemAll) {
    controller_->setSelectedObjects({entry(0), entry(2)});

    retype(ui().sshOptionsTextField, "-C -o ServerAliveInterval=30");

    EXPECT_EQ(entry(0)->value(PreferenceKeys::sshOptions), Value("-C -o ServerAliveInterval=30"));
    EXPECT_EQ(entry(2)->value(PreferenceKeys::sshOptions), Value("-C -o ServerAliveInterval=30"));
    // Entry 1 was not selected, so it has no value at all for the key.
    EXPECT_TRUE(entry(1)->value(PreferenceKeys::sshOptions).isNull());
}

TEST_F(HostEditorTest, AnEmptiedPortGoesBackToTheDefault) {
    controller_->setSelectedObjects({entry(0)});

    retype(ui().portField, "");

    // An empty port removes the key from the entry and the stored host rather than storing an
    // empty value.
    EXPECT_FALSE(entry(0)->contains(PreferenceKeys::portNumber));
    EXPECT_FALSE(storedHosts()[0].find(PreferenceKeys::portNumber));
}

TEST_F(HostEditorTest, EncodingsAreSwitchedAndReorderedKeepingTheirOtherKeys) {
    // zrle has no "use" key and hextile carries an extra "note" key. Both must survive the edits
    // below.
    entry(0)->setValue(PreferenceKeys::encodingTypes,
                       Array{Dictionary{{"name", "zrle"}}, Dictionary{{"name", "hextile"}, {"use", 1}, {"note", "x"}},
                             Dictionary{{"name", "rre"}, {"use", 0}}});
    controller_->setSelectedObjects({entry(0)});
    QListWidget* list = ui().encodingsList;
    ASSERT_EQ(list->count(), 3);
    // An encoding without a "use" key shows as checked, and "use" 0 shows as unchecked.
    EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(list->item(2)->checkState(), Qt::Unchecked);

    list->item(1)->setCheckState(Qt::Unchecked);
    // Moves rre from the last row to the first. Worked example: [zrle, hextile(use 0 after
    // unchecking), rre] becomes [rre, zrle, hextile]. zrle stays without a "use" key and hextile
    // keeps its note.
    ASSERT_TRUE(list->model()->moveRow(QModelIndex(), 2, QModelIndex(), 0));

    const Array expected{Dictionary{{"name", "rre"}, {"use", 0}}, Dictionary{{"name", "zrle"}},
                         Dictionary{{"name", "hextile"}, {"use", 0}, {"note", "x"}}};
    EXPECT_EQ(entry(0)->value(PreferenceKeys::encodingTypes), Value(expected));
    EXPECT_EQ(*storedHosts()[0].find(PreferenceKeys::encodingTypes), Value(expected));
    EXPECT_EQ(list->item(0)->text(), "rre");
}

TEST_F(HostEditorTest, DiscoveryActionsChooseFromTheGlobalLists) {
    // The global list is changed after the window was built, so the popup must follow a change
    // made while it is shown.
    ASSERT_TRUE(preferences().setValue("bonjourconnectionactions", Array{"default", "Do nothing", "Autoconnect"}));
    // The registered global list is what autoconnecting reads; the user's full list is not.
    EXPECT_EQ(ui().bonjourActionPopUp->count(), 2);
    EXPECT_EQ(ui().bonjourActionPopUp->itemText(1), "Autoconnect");
}

class PreferencesWindowTest : public HostListFixture {
protected:
    void SetUp() override {
        HostListFixture::SetUp();
        window_ = std::make_unique<PreferencesWindow>(preferences());
        window_->show();
    }

    const Ui::PreferencesWindow& ui() const { return window_->ui(); }

    std::unique_ptr<PreferencesWindow> window_;
};

TEST_F(PreferencesWindowTest, ControlsWriteTheirPreferencesAndFollowChangesMadeElsewhere) {
    ui().allowReverseConnectionBox->click();
    // A click on the box writes the preference.
    EXPECT_TRUE(preferences().boolForKey(PreferenceKeys::allowReverseConnection));
    ASSERT_TRUE(preferences().setValue(PreferenceKeys::allowReverseConnection, false));
    // A change made directly in the preferences unchecks the box.
    EXPECT_FALSE(ui().allowReverseConnectionBox->isChecked());
    // A change made on another thread reaches the window on the main thread.
    std::thread([&] { preferences().setValue(PreferenceKeys::allowReversePortMapping, true); }).join();
    // Polls the event loop until the cross-thread change has been delivered to the box.
    EXPECT_TRUE(paneldriver::processEventsUntil([&] { return ui().allowReversePortMappingBox->isChecked(); }));

    QComboBox* security = ui().securityPopUp;
    EXPECT_EQ(security->count(), 3);
    security->setCurrentIndex(2);
    // `setCurrentIndex` alone does not emit `activated`, so the test emits it as a user's choice
    // would.
    emit security->activated(2);
    EXPECT_EQ(preferences().userValue(PreferenceKeys::securityIndex), Value(2));

    // With no user value the field shows 5500.
    EXPECT_EQ(ui().reversePortField->text(), "5500");
    ui().reversePortField->selectAll();
    QTest::keyClicks(ui().reversePortField, "5901");
    QTest::keyClick(ui().reversePortField, Qt::Key_Return);
    // Text typed into the field is stored as a number.
    EXPECT_EQ(preferences().userValue(PreferenceKeys::reversePortNumber), Value(5901));
}

}  // namespace
}  // namespace teleskiff
