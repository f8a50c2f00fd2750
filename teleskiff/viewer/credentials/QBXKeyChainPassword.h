#pragma once

#include "ConditionLock.h"
#include "Keychain.h"
#include "Value.h"

#include <QMetaObject>
#include <QSize>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class QWidget;

namespace teleskiff {

class QBXPanelWindow;

// One credentials request. Made on the asking thread, it looks the item up in the keyring
// there and answers at once with the stored answer when it fits and may be used silently; else
// it hands the panel to the main thread and blocks the asker in credentials() until the main
// thread answers (OK gives the typed answer and may save it in the keyring; closing the panel
// gives nothing). Exactly one answer either way.
//
// A stored answer is used silently only when the caller allows it, its "Protocol" names one of
// the offered types (or, without one, a single type is offered), and the item's login binding
// (the attributes "addresses" and "port") equals the request's. Once the panel is handed over,
// everything but the condition lock and the final answer is touched on the main thread only.
class QBXKeyChainPassword : public std::enable_shared_from_this<QBXKeyChainPassword> {
public:
    // The program name in the keyring items' service, "Teleskiff: <item name>".
    static constexpr const char* programName = "Teleskiff";
    static constexpr const char* addressesAttribute = "addresses";
    static constexpr const char* portAttribute = "port";

    // Null when refused: no item name, no descriptors, a descriptor that is no dictionary.
    // `loginBinding` holds the attributes that tie a stored answer to a destination (empty for
    // items that are not tied to one). With `saveChecked` the panel's "save in keychain" box
    // starts ticked: the stored answer has just been refused, and the right one should replace it.
    static std::shared_ptr<QBXKeyChainPassword> create(const std::string& itemName,
                                                       const std::optional<std::string>& title,
                                                       const platform::plist::Array& credentialTypes,
                                                       bool showPanel,
                                                       const platform::KeychainAttributes& loginBinding,
                                                       bool saveChecked = false);
    ~QBXKeyChainPassword();
    QBXKeyChainPassword(const QBXKeyChainPassword&) = delete;
    QBXKeyChainPassword& operator=(const QBXKeyChainPassword&) = delete;

    // Blocks until answered; asked on the main thread, it runs the event loop meanwhile. Adds the
    // first type's protocol name when the answer has none. Nothing after cancellation. Once.
    std::optional<platform::plist::Dictionary> credentials();
    // Whether the keyring holds the answer given: the stored one given without the panel, or
    // one the panel saved (or found saved already). Valid once answered.
    bool keychainHoldsAnswer() const { return keychainHoldsAnswer_; }

    static std::string serviceForItem(const std::string& itemName);
    // Wipes every string value (the answers' passwords) and empties the dictionary.
    static void wipeStrings(platform::plist::Dictionary& dictionary);

private:
    QBXKeyChainPassword(std::string itemName, std::string title, platform::plist::Array credentialTypes,
                        bool showPanel, platform::KeychainAttributes loginBinding, bool saveChecked);

    void retrieveCredentials();
    bool lookUpStoredAnswer();
    bool adoptStoredAnswer(const platform::KeychainItem& stored);
    void setUpPanel();
    void credentialTypeHasChanged();
    // The rows of the selected type; gives their input fields from the top down.
    std::vector<QLineEdit*> layOutRows();
    void resizeWindowForContent(QSize contentSize);
    void focusFirstFieldToType(const std::vector<QLineEdit*>& inputsTopDown);
    void centreOnScreen();
    void bringToFront();
    void setKeyboardOrder(const std::vector<QWidget*>& inputsTopDown);
    void textDidChange(const std::string& fieldName, const QString& text);
    void buttonOkHasBeenPressed();
    void windowWillClose();
    // True when the keyring holds the answer afterwards.
    bool saveAnswerInKeychain();
    void stopObservingTextChanges();
    void closePanel();
    void releaseWindow();
    void answer();

    platform::ConditionLock conditionLock_{0};
    const std::string itemName_;
    const std::string titleString_;
    const platform::plist::Array credentialTypesArray_;
    const platform::KeychainAttributes loginBinding_;
    bool showpanel_;
    const bool saveChecked_;
    std::optional<platform::plist::Dictionary> credentialsDictionary_;
    // Written before the answer is released, read after.
    bool keychainHoldsAnswer_ = false;

    // Main thread only.
    QBXPanelWindow* credentialsWindow_ = nullptr;
    std::vector<QWidget*> visibleCredentialFields_;
    std::vector<QMetaObject::Connection> textObservers_;
};

}  // namespace teleskiff
