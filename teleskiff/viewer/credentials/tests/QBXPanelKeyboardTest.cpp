// The credentials panel driven from the keyboard alone, with real key presses (XTest) on an X
// display without a window manager: the panel takes the keyboard when it opens, with the focus
// in the field a user types into first; Tab goes round every control and back to it; Return
// answers with what was typed.

#include "CredentialsPanelTest.h"

#include "XTestInput.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace teleskiff {
namespace {

using platform::plist::Array;
using platform::plist::Dictionary;
using namespace paneldriver;

// Only letters without Shift, so that every key of it is a plain key on any layout's keymap.
const std::string typedPassword = "sekrit";

struct KeyboardCase {
    const char* name;
    Array offered;
    std::string stored;           // empty: nothing in the keyring
    const char* focusedField;     // where typing goes when the panel opens
    const char* focusedFieldText; // what it holds then
    Dictionary answer;            // after typing `typedPassword` and Return
};

void PrintTo(const KeyboardCase& value, std::ostream* out) { *out << value.name; }

class PanelKeyboard : public CredentialsPanelTest, public ::testing::WithParamInterface<KeyboardCase> {
protected:
    void SetUp() override {
        CredentialsPanelTest::SetUp();
        if (IsSkipped()) return;
        input = std::make_unique<platform::XTestInput>();
    }

    void typeWithKeys(const std::string& letters) {
        for (const char letter : letters) input->tapKey(input->keyCodeOfKeysym(std::string(1, letter)));
    }

    // Presses Tab and waits for the focus to move on.
    QWidget* tabToNext() {
        QWidget* const before = QApplication::focusWidget();
        input->tapKey(input->keyCodeOfKeysym("Tab"));
        processEventsUntil([&] { return QApplication::focusWidget() != before; });
        return QApplication::focusWidget();
    }

    std::unique_ptr<platform::XTestInput> input;
};

// The controls in the order Tab visits them, starting anywhere in the cycle: the type pop-up
// (when there is one), the fields of the shown type from the top down, the check box, Cancel, OK.
std::vector<QWidget*> keyboardCycle(QBXPanelWindow* panel, const Array& offered) {
    std::vector<QWidget*> cycle;
    std::size_t shownType = 0;
    if (QComboBox* popUp = panel->credentialTypeButton()) {
        cycle.push_back(popUp);
        shownType = static_cast<std::size_t>(popUp->currentIndex());
    }
    const Array& fields = *offered.at(shownType).find(CredentialsProvider::fieldsKey)->asArray();
    for (std::size_t index = 0; index + 1 < fields.size(); index += 2) {
        cycle.push_back(inputField(panel, QString::fromStdString(fields[index].toString())));
    }
    cycle.push_back(panel->saveToKeyChainButton());
    cycle.push_back(panel->cancelButton());
    cycle.push_back(panel->okButton());
    return cycle;
}

TEST_P(PanelKeyboard, OpensWithTheKeyboardInTheFirstFieldToTypeTabGoesRoundAndReturnAnswers) {
    const KeyboardCase& keyboard = GetParam();
    if (!keyboard.stored.empty()) storeForHome(keyboard.stored);
    CredentialsAsker asker = askOnWorker(keyboard.offered, true);
    QBXPanelWindow* panel = waitForPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return panel->isActiveWindow(); })) << "the panel never got the keyboard";

    QLineEdit* focused = inputField(panel, keyboard.focusedField);
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), focused);
    EXPECT_EQ(focused->text().toStdString(), keyboard.focusedFieldText);
    typeWithKeys(typedPassword);
    EXPECT_TRUE(processEventsUntil([&] { return focused->text().toStdString() == typedPassword; }))
        << "the field holds \"" << focused->text().toStdString() << "\"";

    const std::vector<QWidget*> cycle = keyboardCycle(panel, keyboard.offered);
    const auto start = std::find(cycle.begin(), cycle.end(), focused);
    ASSERT_NE(start, cycle.end());
    std::size_t at = static_cast<std::size_t>(start - cycle.begin());
    for (std::size_t step = 0; step < cycle.size(); ++step) {
        at = (at + 1) % cycle.size();
        QWidget* reached = tabToNext();
        ASSERT_EQ(reached, cycle[at]) << "Tab number " << step + 1 << " reached "
                                      << (reached != nullptr ? reached->objectName().toStdString() : "nothing");
    }
    EXPECT_EQ(QApplication::focusWidget(), focused);

    input->tapKey(input->keyCodeOfKeysym("Return"));
    ASSERT_TRUE(asker.waitForAnswer());
    EXPECT_EQ(asker.answer(), keyboard.answer);
}

INSTANTIATE_TEST_SUITE_P(
    Panels, PanelKeyboard,
    ::testing::Values(
        KeyboardCase{"Empty", {vncPassword()}, "", "Password", "", {{"Password", typedPassword}, {"Protocol", "VNC Password"}}},
        // A stored password that the server refused: typing replaces it.
        KeyboardCase{"Prefilled", {vncPassword()}, "Password=stale", "Password", "stale",
                     {{"Password", typedPassword}, {"Protocol", "VNC Password"}}},
        KeyboardCase{"SeveralTypes", {userLogin(), vncPassword()}, "", "Username", "",
                     {{"Username", typedPassword}, {"Protocol", "User Login"}}},
        // The user name is kept: the password is what to type.
        KeyboardCase{"KnownUserName", {userLogin(), vncPassword()}, "Protocol=User Login&Username=bob", "Password", "",
                     {{"Username", "bob"}, {"Password", typedPassword}, {"Protocol", "User Login"}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace teleskiff
