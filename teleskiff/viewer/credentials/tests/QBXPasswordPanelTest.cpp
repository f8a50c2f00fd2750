/*
 * Tests how the provider and its password panel answer credential requests against a test keyring.
 * A stored login goes out without a window only when it fits the destination and the offered
 * types; otherwise a panel opens, prefilled where it can be. Each test stores data through the
 * fixture and starts a request on a worker thread. It then waits for the panel on the main thread
 * and drives it with clicks, typed text or synthetic key events. Last it checks the answer, the
 * keyring's stored text and the captured log. Later groups cover cancelling, retries after a
 * refused stored login, unreadable or fieldless entries, empty answers, and requests made on the
 * main thread or refused outright.
 */
#include "CredentialsPanelTest.h"

#include "LogCapture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

namespace teleskiff {
namespace {

using platform::plist::Array;
using platform::plist::Dictionary;
using namespace paneldriver;

// True when any captured log line contains the text; used to show that a secret never reaches the
// log.
bool anyLineContains(const platform::LogCapture& log, const std::string& text) {
    for (const std::string& line : log.lines()) {
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    // Each search restarts one past the last hit, so overlapping matches are counted: "aaa" holds
    // "aa" twice.
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// One row: the stored keyring text, the offered types, the destination, and the answer expected
// without a panel.
struct SilentCase {
    const char* description;
    std::string stored;
    Array offered;
    CredentialsDestination destination;
    Dictionary expected;
};

void PrintTo(const SilentCase& input, std::ostream* out) {
    *out << input.description;
}

class SilentLogin : public CredentialsPanelTest, public ::testing::WithParamInterface<SilentCase> {};

TEST_P(SilentLogin, AFittingStoredAnswerComesBackWithoutAWindow) {
    storeForHome(GetParam().stored);

    // The false argument lets a fitting stored login answer without showing a panel.
    CredentialsAsker asker = askOnWorker(GetParam().offered, false, GetParam().destination);

    ASSERT_TRUE(asker.waitForAnswer());
    EXPECT_EQ(visiblePanel(), nullptr);
    EXPECT_EQ(asker.answer(), GetParam().expected);
}

// A stored login fits when its Protocol is among the offered types, or when it has none and only
// one type is offered, which then names the answer. Escaped values come back decoded, and the
// destination's addresses match in any order.
INSTANTIATE_TEST_SUITE_P(
    Table, SilentLogin,
    ::testing::Values(
        SilentCase{"StoredProtocolIsOffered",
                   "Password=pw1&Protocol=User Login&Username=bob",
                   {vncPassword(), userLogin()},
                   home(),
                   {{"Password", "pw1"}, {"Protocol", "User Login"}, {"Username", "bob"}}},
        SilentCase{"NoProtocolAndOneType", "Password=pw2", {vncPassword()}, home(),
                   {{"Password", "pw2"}, {"Protocol", "VNC Password"}}},
        SilentCase{"EscapedValues", "Password=a%26b%3Dc%25d", {vncPassword()}, home(),
                   {{"Password", "a&b=c%d"}, {"Protocol", "VNC Password"}}},
        SilentCase{"SameAddressesInAnotherOrder", "Password=pw3", {vncPassword()}, {"192.0.2.11,192.0.2.10", 5900},
                   {{"Password", "pw3"}, {"Protocol", "VNC Password"}}}),
    [](const auto& info) { return std::string(info.param.description); });

// The keyring is asked on the asking thread: a login that may go out silently needs nothing of
// the main thread, which may be busy making another connection's window.
TEST_F(CredentialsPanelTest, AFittingStoredAnswerNeedsNoEventsOfTheMainThread) {
    storeForHome("Password=pw4");

    CredentialsAsker asker = askOnWorker({vncPassword()}, false);
    // This thread runs no events until the answer is there (or the deadline has passed).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // This wait runs no events. If the answer needed the main thread's event loop, it would not
    // arrive before the 60-second deadline.
    while (!asker.answered() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    EXPECT_TRUE(asker.answered());
    ASSERT_TRUE(asker.waitForAnswer());
    EXPECT_EQ(asker.answer(), (Dictionary{{"Password", "pw4"}, {"Protocol", "VNC Password"}}));
}

struct PrefilledCase {
    const char* description;
    std::string stored;
    // Whether the item carries the attributes loginBinding(home()) gives; without them it is saved
    // for no destination.
    bool storedWithBinding;
    Array offered;
    CredentialsDestination destination;
};

void PrintTo(const PrefilledCase& input, std::ostream* out) {
    *out << input.description;
}

class StoredAnswerNotUsedSilently : public CredentialsPanelTest,
                                    public ::testing::WithParamInterface<PrefilledCase> {};

TEST_P(StoredAnswerNotUsedSilently, ShowsThePanelPrefilledAndOkWithoutSavingLeavesTheKeyring) {
    const PrefilledCase& input = GetParam();
    // Stored from outside, so the item has exactly the attributes passed here.
    storeFromOutside(input.stored, input.storedWithBinding ? QBXPasswordPanel::loginBinding(home())
                                                           : platform::KeychainAttributes{});

    CredentialsAsker asker = askOnWorker(input.offered, false, input.destination);
    QBXPanelWindow* panel = waitForPanel();
    ASSERT_NE(panel, nullptr);
    QLineEdit* password = inputField(panel, "Password");
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(password->text(), "stored-pw");
    panel->okButton()->click();

    ASSERT_TRUE(asker.waitForAnswer());
    ASSERT_TRUE(asker.answer().has_value());
    EXPECT_EQ(asker.answer()->at("Password"), "stored-pw");
    // OK without ticking save leaves the stored text unchanged.
    EXPECT_EQ(storedData(), input.stored);
}

// Each row breaks one condition of a silent answer: another address or port, no binding, a stored
// Protocol that is not offered, or no Protocol while several types are offered.
INSTANTIATE_TEST_SUITE_P(
    Table, StoredAnswerNotUsedSilently,
    ::testing::Values(
        // A server elsewhere that has taken the saved host's name.
        PrefilledCase{"AddressDiffers", "Password=stored-pw", true, {vncPassword()}, {"192.0.2.99", 5900}},
        PrefilledCase{"PortDiffers", "Password=stored-pw", true, {vncPassword()}, {"192.0.2.10,192.0.2.11", 5901}},
        PrefilledCase{"SavedForNoDestination", "Password=stored-pw", false, {vncPassword()}, home()},
        PrefilledCase{"StoredProtocolNotOffered", "Password=stored-pw&Protocol=Other", true,
                      {vncPassword(), userLogin()}, home()},
        PrefilledCase{"NoProtocolAndSeveralTypes", "Password=stored-pw", true, {vncPassword(), userLogin()}, home()}),
    [](const auto& info) { return std::string(info.param.description); });

TEST_F(CredentialsPanelTest, TypedAndSavedAnswerReachesTheAskerAndTheKeyringAndNoLog) {
    platform::LogCapture log;
    CredentialsAsker asker = askOnWorker({userLogin()}, false);
    QBXPanelWindow* panel = waitForPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(inputField(panel, "Username"), nullptr);
    ASSERT_NE(inputField(panel, "Password"), nullptr);

    typeInto(inputField(panel, "Username"), "alice");
    // The password holds &, = and %, which must be escaped in the stored text.
    typeInto(inputField(panel, "Password"), "s3cr&t=%");
    panel->saveToKeyChainButton()->click();
    panel->okButton()->click();

    ASSERT_TRUE(asker.waitForAnswer());
    EXPECT_EQ(asker.answer(), (Dictionary{{"Username", "alice"}, {"Password", "s3cr&t=%"}, {"Protocol", "User Login"}}));
    // The stored text holds the escaped fields without the Protocol entry: & became %26, = became
    // %3D and % became %25.
    EXPECT_EQ(storedData(), "Password=s3cr%26t%3D%25&Username=alice");
    const std::string listing = session->searchFromOutside(service());
    // The item is bound to the destination's addresses and port.
    EXPECT_NE(listing.find("attribute.addresses = 192.0.2.10,192.0.2.11"), std::string::npos) << listing;
    EXPECT_NE(listing.find("attribute.port = 5900"), std::string::npos) << listing;
    // Neither the plain nor the escaped form of the password appears in any log line.
    EXPECT_FALSE(anyLineContains(log, "s3cr"));
    EXPECT_FALSE(anyLineContains(log, "%26t"));

    // The saved answer now fits this destination: the next silent request needs no window.
    CredentialsAsker again = askOnWorker({userLogin()}, false);
    // The saved item now fits this destination, so the same silent request answers at once with
    // the same dictionary.
    ASSERT_TRUE(again.waitForAnswer());
    EXPECT_EQ(visiblePanel(), nullptr);
    EXPECT_EQ(again.answer(), asker.answer());
}

TEST_F(CredentialsPanelTest, ClosingThePanelGivesNothingAndLeavesTheKeyring) {
    storeForHome("Password=old");
    CredentialsAsker asker = askOnWorker({vncPassword()}, true);
    QBXPanelWindow* panel = waitForPanel();
    ASSERT_NE(panel, nullptr);

    retype(inputField(panel, "Password"), "typed-but-cancelled");
    // The click ticks save, yet closing must still store nothing.
    panel->saveToKeyChainButton()->click();
    panel->close();

    ASSERT_TRUE(asker.waitForAnswer());
    // Closing counts as a cancel: nothing is answered.
    EXPECT_EQ(asker.answer(), std::nullopt);
    EXPECT_EQ(storedData(), "Password=old");
}

TEST_F(CredentialsPanelTest, OkWithSaveChangesTheOneStoredItem) {
    storeForHome("Password=old&Username=bob");
    CredentialsAsker asker = askOnWorker({userLogin()}, true);
    QBXPanelWindow* panel = waitForPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(inputField(panel, "Username")->text(), "bob");

    retype(inputField(panel, "Password"), "new");
    panel->saveToKeyChainButton()->click();
    panel->okButton()->click();

    ASSERT_TRUE(asker.waitForAnswer());
    EXPECT_EQ(storedData(), "Password=new&Username=bob");
    // Exactly one "label = " in the listing: the save updated the existing item instead of adding
    // a second one.
    EXPECT_EQ(occurrences(session->searchFromOutside(service()), "label = "), 1U);
}

TEST_F(CredentialsPanelTest, OkWithSaveAndNothingChangedWritesNothing) {
    // Any write through us would replace the attributes and lose the marker.
    platform::KeychainAttributes attributes = QBXPasswordPanel::loginBinding(home());
    attributes["marker"] = "untouched";
    storeFromOutside("Password=same", attributes);
    CredentialsAsker asker = askOnWorker({vncPassword()}, true);
    QBXPanelWindow* panel = waitForPanel();
    ASSERT_NE(panel, nullptr);

    // Save is ticked, but the prefilled password is left as it was. Nothing is written, so the
    // marker attribute survives.
    panel->saveToKeyChainButton()->click();
    panel->okButton()->click();

    ASSERT_TRUE(asker.waitForAnswer());
    EXPECT_EQ(asker.answer(), (Dictionary{{"Password", "same"}, {"Protocol", "VNC Password"}}));
    EXPECT_NE(session->searchFromOutside(service()).find("attribute.marker = untouched"), std::string::npos);
}

// ---- answering from the keyboard ----------------------------------------------------------------

void pressKey(QWidget* widget, Qt::Key key) {
    // Press and release are sent straight to the widget, and each is handled before sendEvent
    // returns; no real keyboard or window focus is needed.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QCoreApplication::sendEvent(widget, &release);
}

TEST_F(CredentialsPanelTest, ReturnInTheFieldAnswersAsOkDoes) {
    CredentialsAsker asker = askOnWorker({vncPassword()}, true);
    QBXPanelWindow* panel = waitForPanel();
    ASSERT_NE(panel, nullptr);
    typeInto(inputField(panel, "Password"), "typed");

    // Return in the line edit answers just as clicking OK does.
    pressKey(inputField(panel, "Password"), Qt::Key_Return);

    ASSERT_TRUE(asker.waitForAnswer());
    EXPECT_EQ(asker.answer(), (Dictionary{{"Password", "typed"}, {"Protocol", "VNC Password"}}));
}

struct CancelCase {
    const char* name;
    // Dismisses the panel after the field has been changed and save ticked.
    std::function<void(QBXPanelWindow*)> cancel;
};

void PrintTo(const CancelCase& value, std::ostream* out) { *out << value.name; }

class CancelledPanel : public CredentialsPanelTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CancelledPanel, GivesNothingAndLeavesTheKeyring) {
    storeForHome("Password=old");
    CredentialsAsker asker = askOnWorker({vncPassword()}, true);
    QBXPanelWindow* panel = waitForPanel();
    ASSERT_NE(panel, nullptr);
    retype(inputField(panel, "Password"), "typed-but-cancelled");
    panel->saveToKeyChainButton()->setChecked(true);

    GetParam().cancel(panel);

    ASSERT_TRUE(asker.waitForAnswer());
    EXPECT_EQ(asker.answer(), std::nullopt);
    EXPECT_EQ(storedData(), "Password=old");
}

INSTANTIATE_TEST_SUITE_P(
    Ways, CancelledPanel,
    ::testing::Values(CancelCase{"EscapeInTheField",
                                 [](QBXPanelWindow* panel) { pressKey(inputField(panel, "Password"), Qt::Key_Escape); }},
                      CancelCase{"CancelButton", [](QBXPanelWindow* panel) { panel->cancelButton()->click(); }},
                      CancelCase{"ReturnOnTheFocusedCancelButton",
                                 [](QBXPanelWindow* panel) {
                                     // Cancel is given the focus before Return is sent to it.
                                     panel->cancelButton()->setFocus();
                                     pressKey(panel->cancelButton(), Qt::Key_Return);
                                 }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- a stored login that no longer works ----------------------------------------------------------

struct RetryCase {
    const char* name;
    bool firstSilent;                 // the first request may use the stored login without asking
    bool firstSaved;                  // the first answer, typed in the panel, was kept in the keyring
    CredentialsDestination second;    // where the second request's login goes
    // Whether the second panel opens with save already ticked; this also decides what the keyring
    // holds at the end.
    bool saveTicked;
};

void PrintTo(const RetryCase& value, std::ostream* out) { *out << value.name; }

class SecondRequestOfAThread : public CredentialsPanelTest, public ::testing::WithParamInterface<RetryCase> {};

// A connection asks again on its own thread only when the login it was given was refused. When
// that login is the keyring's own (taken from it, or just put into it), the stored login no
// longer works and the next panel offers to replace it.
TEST_P(SecondRequestOfAThread, TicksSaveWhenTheRefusedLoginIsTheStoredOne) {
    storeForHome("Password=stale");
    const RetryCase& retry = GetParam();
    CredentialsAsker asker([&] {
        const Array types{vncPassword()};
        // The first request passes !firstSilent, so it may take the stored login without asking.
        // When the first answer is empty, no second request follows.
        const Answer first = provider.credentialsForItem(item, std::nullopt, types, !retry.firstSilent, home());
        if (!first) return first;
        // A second request on the same thread, always shown in a panel.
        return provider.credentialsForItem(item, std::nullopt, types, true, retry.second);
    });
    if (!retry.firstSilent) {
        QBXPanelWindow* first = waitForPanel();
        ASSERT_NE(first, nullptr);
        if (retry.firstSaved) {
            retype(inputField(first, "Password"), "kept");
            first->saveToKeyChainButton()->setChecked(true);
        }
        first->okButton()->click();
        // Waiting until the first panel is gone keeps waitForPanel from returning that panel
        // again.
        ASSERT_TRUE(processEventsUntil([] { return visiblePanel() == nullptr; }));
    }
    QBXPanelWindow* panel = waitForPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->saveToKeyChainButton()->isChecked(), retry.saveTicked);

    retype(inputField(panel, "Password"), "fresh");
    panel->okButton()->click();

    ASSERT_TRUE(asker.waitForAnswer());
    // The text is "fresh" when the second panel started ticked; otherwise it is what the first
    // panel kept, or the original "stale".
    EXPECT_EQ(storedData(), retry.saveTicked ? "Password=fresh" : retry.firstSaved ? "Password=kept" : "Password=stale");
}

// In the last row the second request goes to another destination, so the refused login was not the
// stored one and save stays unticked.
INSTANTIATE_TEST_SUITE_P(
    Cases, SecondRequestOfAThread,
    ::testing::Values(RetryCase{"AfterTheSilentStoredLogin", true, false, home(), true},
                      RetryCase{"AfterAnAnswerFromThePanel", false, false, home(), false},
                      RetryCase{"AfterAnAnswerSavedFromThePanel", false, true, home(), true},
                      RetryCase{"ForAnotherDestination", true, false, {"192.0.2.10, 192.0.2.11", 5901}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Three attempts of one connection, as the server refuses a stored password and then the first
// one typed to replace it: each panel after a refusal starts with "save in keychain" ticked, so
// the password that finally works is the one kept.
TEST_F(CredentialsPanelTest, EveryPanelAfterARefusedStoredLoginStartsTicked) {
    storeForHome("Password=stale");
    CredentialsAsker asker([&] {
        const Array types{vncPassword()};
        // The first call may take the stored "stale" silently. Up to two shown requests follow
        // while answers keep coming: three attempts in all.
        Answer answer = provider.credentialsForItem(item, std::nullopt, types, false, home());
        for (int retry = 0; retry < 2 && answer; ++retry) {
            answer = provider.credentialsForItem(item, std::nullopt, types, true, home());
        }
        return answer;
    });
    for (const char* typed : {"wrong", "right"}) {
        SCOPED_TRACE(typed);
        QBXPanelWindow* panel = waitForPanel();
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(panel->saveToKeyChainButton()->isChecked());
        retype(inputField(panel, "Password"), typed);
        panel->okButton()->click();
        // Waits for this panel to go, so the next waitForPanel gets the new one.
        ASSERT_TRUE(processEventsUntil([&] { return visiblePanel() != panel; }));
    }

    ASSERT_TRUE(asker.waitForAnswer());
    // The last typed password replaces "stale", because each panel started with save ticked.
    EXPECT_EQ(storedData(), "Password=right");
}

class BadStoredData : public CredentialsPanelTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(BadStoredData, IsLoggedAsWeirdAndThePanelStartsEmpty) {
    platform::LogCapture log;
    storeForHome(GetParam());

    CredentialsAsker asker = askOnWorker({vncPassword()}, false);
    QBXPanelWindow* panel = waitForPanel();
    ASSERT_NE(panel, nullptr);

    EXPECT_TRUE(inputField(panel, "Password")->text().isEmpty());
    // The log names the item but never its secret text.
    EXPECT_TRUE(log.contains("Weird keychainItem with name:" + item));
    EXPECT_FALSE(anyLineContains(log, "hidden"));
    panel->close();
    ASSERT_TRUE(asker.waitForAnswer());
}

// The explicit length 20 keeps the embedded NUL and the "tail" after it; built from a plain C
// string, the text would stop at the NUL. The second value ends in a byte that is never valid in
// UTF-8.
INSTANTIATE_TEST_SUITE_P(Table, BadStoredData,
                         ::testing::Values(std::string("Password=hidden\0tail", 20), std::string("Password=hidden\xFF")));

// A login with nothing in it is no login to keep: stored, it would go out silently next time and
// count as one more failure at the server.
struct EmptyAnswerCase {
    const char* name;
    Array offered;
    std::optional<std::string> stored;  // in the keyring before; must still be there after
    Dictionary answer;
};

void PrintTo(const EmptyAnswerCase& value, std::ostream* out) { *out << value.name; }

class EmptyAnswerWithSaveTicked : public CredentialsPanelTest, public ::testing::WithParamInterface<EmptyAnswerCase> {};

TEST_P(EmptyAnswerWithSaveTicked, GoesToTheAskerButNotIntoTheKeyring) {
    const EmptyAnswerCase& empty = GetParam();
    if (empty.stored) storeForHome(*empty.stored);
    CredentialsAsker asker = askOnWorker(empty.offered, true);
    QBXPanelWindow* panel = waitForPanel();
    ASSERT_NE(panel, nullptr);

    QLineEdit* password = inputField(panel, "Password");
    ASSERT_NE(password, nullptr);
    // The field is emptied through a Backspace key event, as a user would do it, not by setting
    // its text.
    password->selectAll();
    pressKey(password, Qt::Key_Backspace);
    ASSERT_TRUE(password->text().isEmpty());
    panel->saveToKeyChainButton()->setChecked(true);
    panel->okButton()->click();

    ASSERT_TRUE(asker.waitForAnswer());
    // The answer always keeps Protocol. An erased stored password comes back as an empty Password
    // entry, while a field that was never filled is left out.
    EXPECT_EQ(asker.answer(), empty.answer);
    // Compared as an optional: nullopt when nothing was stored before, so nothing may be stored
    // now.
    EXPECT_EQ(storedData(), empty.stored);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EmptyAnswerWithSaveTicked,
    ::testing::Values(EmptyAnswerCase{"NothingStoredBefore", {vncPassword()}, std::nullopt,
                                      {{"Protocol", "VNC Password"}}},
                      EmptyAnswerCase{"StoredPasswordErased", {vncPassword()}, "Password=old",
                                      {{"Password", ""}, {"Protocol", "VNC Password"}}},
                      // The pop-up names the type, but no field has a value.
                      EmptyAnswerCase{"TypeChosenFieldsEmpty", {vncPassword(), userLogin()}, std::nullopt,
                                      {{"Protocol", "VNC Password"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// An entry without a single field (left by an earlier version, or written by another program)
// is no stored login: the panel asks, empty, instead of sending nothing without asking.
struct FieldlessEntryCase {
    const char* name;
    std::string stored;
    bool notDecodable;  // the decoder says so, once
};

void PrintTo(const FieldlessEntryCase& value, std::ostream* out) { *out << value.name; }

class StoredEntryWithoutAField : public CredentialsPanelTest, public ::testing::WithParamInterface<FieldlessEntryCase> {};

TEST_P(StoredEntryWithoutAField, IsTakenForNoneAndThePanelAsks) {
    platform::LogCapture log;
    storeForHome(GetParam().stored);

    CredentialsAsker asker = askOnWorker({vncPassword()}, false);
    QBXPanelWindow* panel = waitForPanel();
    ASSERT_NE(panel, nullptr) << "the entry went out without asking";

    EXPECT_TRUE(inputField(panel, "Password")->text().isEmpty());
    EXPECT_TRUE(log.contains("Weird keychainItem with name:" + item));
    const std::vector<std::string> lines = log.lines();
    const auto complaints = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("Could not convert keyValuePairArray") != std::string::npos;
    });
    // Only "no pairs" draws the decoder's complaint. The empty entry, which would log one if it
    // were decoded, draws none.
    EXPECT_EQ(complaints, GetParam().notDecodable ? 1 : 0);
    typeInto(inputField(panel, "Password"), "typed");
    panel->okButton()->click();
    ASSERT_TRUE(asker.waitForAnswer());
    EXPECT_EQ(asker.answer(), (Dictionary{{"Password", "typed"}, {"Protocol", "VNC Password"}}));
}

INSTANTIATE_TEST_SUITE_P(Table, StoredEntryWithoutAField,
                         ::testing::Values(FieldlessEntryCase{"Empty", "", false},
                                           FieldlessEntryCase{"NoPairs", "no pairs", true},
                                           FieldlessEntryCase{"OnlyTheType", "Protocol=VNC Password", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CredentialsPanelTest, ARequestOnTheMainThreadIsAnsweredThere) {
    storeForHome("Password=silent");
    // On the main thread, a fitting stored login is answered directly.
    EXPECT_EQ(provider.credentialsForItem(item, std::nullopt, {vncPassword()}, false, home()),
              (Dictionary{{"Password", "silent"}, {"Protocol", "VNC Password"}}));

    // The panel is driven by timer events that the waiting request itself lets run.
    QTimer driver;
    // The request blocks this thread but runs its events while it waits, so this timer finds the
    // panel and answers it. Stopping the timer first makes it act only once.
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (QBXPanelWindow* panel = visiblePanel()) {
            driver.stop();
            retype(inputField(panel, "Password"), "from-panel");
            panel->okButton()->click();
        }
    });
    driver.start(1);
    EXPECT_EQ(provider.credentialsForItem(item, std::nullopt, {vncPassword()}, true, home()),
              (Dictionary{{"Password", "from-panel"}, {"Protocol", "VNC Password"}}));
}

TEST_F(CredentialsPanelTest, PasswordRequestGivesTheTypedTextTheEmptyStringOrNothing) {
    struct Step {
        const char* typed;  // null: close the panel
        std::optional<std::string> expected;
    };
    // Typed text comes back as it is; empty text gives the empty string rather than nothing;
    // closing the panel gives nullopt.
    for (const Step& step : {Step{"pass phrase", "pass phrase"}, Step{"", ""}, Step{nullptr, std::nullopt}}) {
        SCOPED_TRACE(step.typed != nullptr ? step.typed : "closed");
        std::optional<std::string> password;
        CredentialsAsker asker([&]() -> CredentialsAsker::Answer {
            password = provider.passwordForItem(item, std::nullopt, "Type in the ssh Password for the remote host", true);
            // The lambda's own answer is unused; the password is checked through the captured
            // variable.
            return Dictionary{};
        });
        QBXPanelWindow* panel = waitForPanel();
        ASSERT_NE(panel, nullptr);
        // A password request shows no type pop-up.
        EXPECT_EQ(panel->credentialTypeButton(), nullptr);
        if (step.typed == nullptr) {
            panel->close();
        } else {
            typeInto(inputField(panel, "Password"), step.typed);
            panel->okButton()->click();
        }
        ASSERT_TRUE(asker.waitForAnswer());
        EXPECT_EQ(password, step.expected);
    }
}

TEST_F(CredentialsPanelTest, RefusedRequestsAreAnsweredAtOnceWithNothing) {
    // An empty item name, no offered types, or an offered entry that is not a descriptor: each is
    // answered with nullopt and no panel opens.
    EXPECT_EQ(provider.credentialsForItem("", std::nullopt, {vncPassword()}, true, home()), std::nullopt);
    EXPECT_EQ(provider.credentialsForItem(item, std::nullopt, {}, true, home()), std::nullopt);
    EXPECT_EQ(provider.credentialsForItem(item, std::nullopt, {vncPassword(), "not a descriptor"}, true, home()),
              std::nullopt);
    EXPECT_EQ(visiblePanel(), nullptr);
}

}  // namespace
}  // namespace teleskiff
