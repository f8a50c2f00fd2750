/*
 * Serves the engine's login requests by running one keyring-or-panel request per call, and answers
 * yes-or-no questions with a modal box on the main thread. A per-thread record keeps the item name
 * and destination binding of the last answer that the keyring held. The next request on that
 * thread checks the record and clears it: a repeat request for the same item and binding means the
 * stored login was refused. Destinations are turned into binding attributes by canonicalising
 * their address list, so the same set of addresses, found in any order, matches the same stored
 * item.
 */
#include "QBXPasswordPanel.h"

#include "MainThread.h"
#include "QBXKeyChainPassword.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTextDocument>

#include <algorithm>
#include <optional>
#include <cctype>
#include <set>

namespace teleskiff {

namespace {

constexpr const char* passwordField = "Password";

// The item and binding of the last answer this thread was given that the keyring holds: taken
// from it without the panel, or kept from the panel. A connection asks again on its own thread
// only when that answer was refused (the server rejected the login, or ssh asked for its
// password again): the stored login no longer works, and the panel then offers to replace it,
// however many times in a row.
struct StoredLoginGiven {
    std::string itemName;
    platform::KeychainAttributes loginBinding;
};
// The record is thread_local, so each connection thread has its own and no locking is needed; a
// new thread starts with none.
thread_local std::optional<StoredLoginGiven> lastStoredLoginGiven;

bool refusesTheStoredLogin(const std::string& itemName, const platform::KeychainAttributes& loginBinding) {
    const bool refused = lastStoredLoginGiven && lastStoredLoginGiven->itemName == itemName &&
                         lastStoredLoginGiven->loginBinding == loginBinding;
    // The record is cleared on every check, so only the request that comes right after a stored
    // answer can count as a refusal. A request for any other item or binding forgets it.
    lastStoredLoginGiven.reset();
    return refused;
}

std::optional<platform::plist::Dictionary> askKeyringOrPanel(const std::string& itemName,
                                                             const std::optional<std::string>& title,
                                                             const platform::plist::Array& credentialTypes,
                                                             bool showPanel,
                                                             const platform::KeychainAttributes& loginBinding) {
    const bool storedLoginRefused = refusesTheStoredLogin(itemName, loginBinding);
    const auto request =
        QBXKeyChainPassword::create(itemName, title, credentialTypes, showPanel, loginBinding, storedLoginRefused);
    // A request that cannot be created returns no answer, and the record stays cleared.
    if (!request) return std::nullopt;
    std::optional<platform::plist::Dictionary> answer = request->credentials();
    // The record is set only when an answer came back and the keyring holds it, so an answer that
    // was typed in and not saved never marks a later request as a refusal.
    if (answer && request->keychainHoldsAnswer()) lastStoredLoginGiven = StoredLoginGiven{itemName, loginBinding};
    return answer;
}

std::string trimmedLowerCase(std::string_view text) {
    // Characters are cast to unsigned char because std::isspace and std::tolower require values an
    // unsigned char can hold.
    const auto isSpace = [](unsigned char character) { return std::isspace(character) != 0; };
    while (!text.empty() && isSpace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && isSpace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char character) { return static_cast<char>(std::tolower(character)); });
    return lowered;
}

std::string canonicalAddresses(std::string_view addresses) {
    std::set<std::string> unique;
    // The test allows start to equal the size, so a piece after a final comma is still read. Once
    // the last comma-free piece is read, start passes the size and the loop ends.
    for (std::size_t start = 0; start <= addresses.size();) {
        const std::size_t end = std::min(addresses.find(',', start), addresses.size());
        if (std::string address = trimmedLowerCase(addresses.substr(start, end - start)); !address.empty()) {
            unique.insert(std::move(address));
        }
        start = end + 1;
    }
    std::string joined;
    for (const std::string& address : unique) {
        if (!joined.empty()) joined += ',';
        joined += address;
    }
    return joined;
}

}  // namespace

platform::KeychainAttributes QBXPasswordPanel::loginBinding(const CredentialsDestination& destination) {
    // The port is written in decimal, so 5900 becomes "5900".
    return {{QBXKeyChainPassword::addressesAttribute, canonicalAddresses(destination.networkAddresses)},
            {QBXKeyChainPassword::portAttribute, std::to_string(destination.portNumber)}};
}

std::optional<platform::plist::Dictionary> QBXPasswordPanel::credentialsForItem(
    const std::string& itemName, const std::optional<std::string>& title,
    const platform::plist::Array& credentialTypes, bool showPanel, const CredentialsDestination& destination) {
    return askKeyringOrPanel(itemName, title, credentialTypes, showPanel, loginBinding(destination));
}

std::optional<std::string> QBXPasswordPanel::passwordForItem(const std::string& itemName,
                                                             const std::optional<std::string>& title,
                                                             const std::optional<std::string>& text, bool showPanel) {
    // The answer is described as a single password field, with the caller's text added only when
    // given.
    platform::plist::Dictionary descriptor{
        {fieldsKey, platform::plist::Array{passwordField, passwordKind}}};
    if (text) descriptor.emplace(textKey, *text);
    // An empty binding is passed, so for these requests refusal depends only on asking again for
    // the same item.
    std::optional<platform::plist::Dictionary> answer = askKeyringOrPanel(itemName, title, {descriptor}, showPanel, {});
    if (!answer) return std::nullopt;
    std::string password;
    // An answer without a string under the field gives an empty password, not std::nullopt.
    if (const auto found = answer->find(passwordField); found != answer->end()) {
        if (const std::string* value = found->second.asString()) password = *value;
    }
    // The answer dictionary is wiped once the password has been copied out, so only the returned
    // string still holds it.
    QBXKeyChainPassword::wipeStrings(*answer);
    return password;
}

bool QBXPasswordPanel::askYesNo(const std::string& title, const std::string& text) {
    bool yes = false;
    platform::runOnMain(
        [&] {
            QMessageBox box(QMessageBox::Question, QString::fromStdString(title), QString::fromStdString(title));
            // The text comes from outside (a program's output): never read as markup.
            box.setInformativeText(Qt::convertFromPlainText(QString::fromUtf8(text).remove(u'\r')));
            QPushButton* yesButton = box.addButton(QStringLiteral("Yes"), QMessageBox::YesRole);
            box.addButton(QStringLiteral("No"), QMessageBox::NoRole);
            box.setDefaultButton(yesButton);
            box.exec();
            // Only a click on Yes gives true; No, and any other way the box is dismissed, give
            // false.
            yes = box.clickedButton() == yesButton;
        },
        true);
    return yes;
}

}  // namespace teleskiff
