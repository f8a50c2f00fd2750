/*
 * Answers one credentials request from the keyring or from a panel, with a condition lock handing
 * the answer between threads. create checks its input and calls retrieveCredentials, which either
 * answers at once from a usable stored item or schedules setUpPanel on the main thread. layOutRows
 * rebuilds the panel's rows for the selected type, and each typed change is written by field name
 * into credentialsDictionary_. OK and closing the window both end in answer(), which releases
 * credentials(); credentials() then moves the dictionary out to the asker.
 */
#include "QBXKeyChainPassword.h"

#include "CredentialsProvider.h"
#include "Log.h"
#include "MainThread.h"
#include "QBXCredentialFieldsLayout.h"
#include "QBXKeyValueStringEncoding.h"
#include "QBXPanelWindow.h"
#include "SecretString.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <utility>

namespace teleskiff {

using platform::Keychain;
using platform::KeychainAttributes;
using platform::KeychainItem;
using platform::KeychainStatus;
using platform::plist::Array;
using platform::plist::Dictionary;

namespace {

// The lock starts at condition 0. answer() moves it to this value, the only state credentials()
// waits for.
constexpr int answeredCondition = 1;

const std::string* protocolName(const platform::plist::Value& descriptor) {
    const platform::plist::Value* name = descriptor.find(CredentialsProvider::protocolKey);
    return name != nullptr ? name->asString() : nullptr;
}

// Gives the byte count a lead byte announces, or 0 for continuation bytes 0x80 to 0xBF, the
// overlong leads 0xC0 and 0xC1, and leads 0xF5 and above. For example, 0xC3 gives 2 and 0xE2 gives
// 3.
std::size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        const std::size_t length = sequenceLength(lead);
        // A sequence cut off at the end also fails: 0xE2 0x82 as the last two bytes announces 3
        // bytes with only 2 left.
        if (length == 0 || at + length > bytes.size()) return false;
        for (std::size_t index = 1; index < length; ++index) {
            if ((static_cast<unsigned char>(bytes[at + index]) & 0xC0) != 0x80) return false;
        }
        if (length > 1) {
            const auto second = static_cast<unsigned char>(bytes[at + 1]);
            // Only the second byte can catch these. After 0xE0, below 0xA0 is overlong, and after
            // 0xF0, below 0x90 is overlong. After 0xED, above 0x9F is a surrogate. After 0xF4,
            // above 0x8F goes past U+10FFFF.
            if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
                (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F)) {
                return false;
            }
        }
        at += length;
    }
    return true;
}

// Stored data are usable when they read as text: UTF-8 without zero bytes of their own.
bool isGoodStoredText(std::string_view bytes) {
    // A zero byte passes the UTF-8 check as a one-byte sequence, so it needs its own test.
    return bytes.find('\0') == std::string_view::npos && isValidUtf8(bytes);
}

KeychainAttributes loginBindingOf(const KeychainAttributes& attributes) {
    KeychainAttributes binding;
    // Only these two attributes take part in the comparison with loginBinding_. An attribute the
    // item lacks stays absent, so an item with neither equals an empty binding.
    for (const char* name : {QBXKeyChainPassword::addressesAttribute, QBXKeyChainPassword::portAttribute}) {
        if (const auto found = attributes.find(name); found != attributes.end()) binding.insert(*found);
    }
    return binding;
}

// A login needs at least one field with a value; the type's name alone is none.
bool holdsAField(const Dictionary& answer) {
    return std::any_of(answer.begin(), answer.end(), [](const auto& entry) {
        const std::string* value = entry.second.asString();
        // Non-string values and empty strings don't count: an answer holding only a protocol and
        // an empty user name holds no field.
        return entry.first != CredentialsProvider::answerProtocolKey && value != nullptr && !value->empty();
    });
}

void wipeAnswer(std::optional<Dictionary>& answer) {
    // The strings are overwritten before the optional is emptied, and an empty optional is what
    // credentials() hands out as no answer.
    if (answer) QBXKeyChainPassword::wipeStrings(*answer);
    answer.reset();
}

}  // namespace

std::string QBXKeyChainPassword::serviceForItem(const std::string& itemName) {
    return std::string(programName) + ": " + itemName;
}

void QBXKeyChainPassword::wipeStrings(Dictionary& dictionary) {
    for (auto& entry : dictionary) {
        if (std::string* text = entry.second.asString()) platform::wipeString(*text);
    }
    dictionary.clear();
}

std::shared_ptr<QBXKeyChainPassword> QBXKeyChainPassword::create(const std::string& itemName,
                                                                 const std::optional<std::string>& title,
                                                                 const Array& credentialTypes, bool showPanel,
                                                                 const KeychainAttributes& loginBinding,
                                                                 bool saveChecked) {
    if (itemName.empty() || credentialTypes.empty()) return nullptr;
    const bool allDictionaries = std::all_of(credentialTypes.begin(), credentialTypes.end(),
                                             [](const auto& descriptor) { return descriptor.asDictionary() != nullptr; });
    if (!allDictionaries) return nullptr;

    std::string titleString =
        title ? *title
              : QCoreApplication::translate("QBXKeyChainPassword", "Authenticate for %1")
                    .arg(QString::fromStdString(itemName))
                    .toStdString();
    std::shared_ptr<QBXKeyChainPassword> request(
        new QBXKeyChainPassword(itemName, std::move(titleString), credentialTypes, showPanel, loginBinding, saveChecked));
    // This runs only once a shared_ptr owns the request, because retrieveCredentials calls
    // shared_from_this. The private constructor is why the request is built with new rather than
    // make_shared.
    request->retrieveCredentials();
    return request;
}

QBXKeyChainPassword::QBXKeyChainPassword(std::string itemName, std::string title, Array credentialTypes,
                                         bool showPanel, KeychainAttributes loginBinding, bool saveChecked)
    : itemName_(std::move(itemName)),
      titleString_(std::move(title)),
      credentialTypesArray_(std::move(credentialTypes)),
      loginBinding_(std::move(loginBinding)),
      showpanel_(showPanel),
      saveChecked_(saveChecked) {}

QBXKeyChainPassword::~QBXKeyChainPassword() {
    // Wipes an answer that credentials() never took.
    wipeAnswer(credentialsDictionary_);
}

std::optional<Dictionary> QBXKeyChainPassword::credentials() {
    if (platform::isMainThread()) {
        // The answer comes from events this thread itself must run.
        while (conditionLock_.condition() != answeredCondition) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
    // Taking and releasing the lock once the condition is set orders the reads below after what
    // answer() followed, on any thread.
    conditionLock_.lockWhenCondition(answeredCondition);
    conditionLock_.unlock();

    std::optional<Dictionary> result = std::move(credentialsDictionary_);
    // Moving out of an optional leaves it engaged with a moved-from dictionary, so the reset makes
    // a second call return nothing.
    credentialsDictionary_.reset();
    if (result && !result->contains(CredentialsProvider::answerProtocolKey)) {
        // Only the first offered type's name is used, and only when that descriptor has a string
        // protocol.
        if (const std::string* name = protocolName(credentialTypesArray_.front())) {
            result->insert_or_assign(CredentialsProvider::answerProtocolKey, *name);
        }
    }
    return result;
}

// The keyring is asked on the asking thread: a login that may go out silently then never waits
// for the main thread, which may be busy making another connection's window. Only the panel is
// put up there.
void QBXKeyChainPassword::retrieveCredentials() {
    if (lookUpStoredAnswer()) {
        // Set before answer() so that the asker sees it once credentials() returns.
        keychainHoldsAnswer_ = true;
        answer();
        return;
    }
    const std::shared_ptr<QBXKeyChainPassword> request = shared_from_this();
    // The captured shared_ptr keeps the request alive until the main thread has set up the panel,
    // even if the asker has dropped it.
    platform::runOnMain([request] { request->setUpPanel(); }, false);
}

// True when the stored answer may go out without the panel.
bool QBXKeyChainPassword::lookUpStoredAnswer() {
    const KeychainItem stored = Keychain::findGenericPassword(serviceForItem(itemName_), itemName_);
    bool storedAnswerUsable = false;
    if (stored.status == KeychainStatus::Success) {
        storedAnswerUsable = adoptStoredAnswer(stored);
    } else if (stored.status != KeychainStatus::ItemNotFound) {
        // Any failure other than a missing item is logged and then handled as if nothing were
        // stored.
        platform::logMessage("could not access the keychain: %d", static_cast<int>(stored.status));
    }
    // From here on the dictionary is engaged, empty when nothing usable was stored; the panel's
    // layout and text handlers dereference it.
    if (!credentialsDictionary_) credentialsDictionary_ = Dictionary{};
    return storedAnswerUsable && !showpanel_;
}

// Takes a good stored answer as the answer (also to prefill the panel) and decides whether it
// may go out without the panel: the caller's flag, the offered types and the login binding.
bool QBXKeyChainPassword::adoptStoredAnswer(const KeychainItem& stored) {
    const std::string_view data = stored.secret.view();
    std::optional<Dictionary> decoded;
    // Empty or non-text data are never decoded, and the decoder may still give nothing. In either
    // case the item is logged and wiped as unusable.
    if (!data.empty() && isGoodStoredText(data)) decoded = QBXKeyValueStringEncoding::dictionaryFromKeyValueString(data);
    if (!decoded || !holdsAField(*decoded)) {
        platform::logMessage("Weird keychainItem with name:%s", itemName_.c_str());
        wipeAnswer(decoded);
        return false;
    }
    // A usable stored answer is kept even when the panel must show, so that it prefills the
    // fields.
    credentialsDictionary_ = std::move(decoded);
    Dictionary& answer = *credentialsDictionary_;
    if (const auto protocol = answer.find(CredentialsProvider::answerProtocolKey); protocol != answer.end()) {
        const std::string storedProtocol = protocol->second.toString();
        const bool offered = std::any_of(credentialTypesArray_.begin(), credentialTypesArray_.end(),
                                         [&](const auto& descriptor) {
                                             const std::string* name = protocolName(descriptor);
                                             return name != nullptr && *name == storedProtocol;
                                         });
        // A protocol that no offered type names is dropped, so the panel won't select it and
        // credentials() falls back to the first type's name. Without any protocol, more than one
        // offered type leaves the type unknown.
        if (!offered) {
            answer.erase(protocol);
            showpanel_ = true;
        }
    } else if (credentialTypesArray_.size() != 1) {
        showpanel_ = true;
    }
    // A binding mismatch always forces the panel but is logged only when it is the sole reason.
    // For example, a stored port of 22 against a requested 2222 is logged when protocol and caller
    // would allow silent use.
    if (loginBindingOf(stored.attributes) != loginBinding_) {
        if (!showpanel_) {
            platform::logMessage("Stored login for %s not used without asking: it was saved for another address or port",
                                 itemName_.c_str());
        }
        showpanel_ = true;
    }
    return true;
}

void QBXKeyChainPassword::setUpPanel() {
    auto* window = new QBXPanelWindow();
    credentialsWindow_ = window;
    window->setWindowTitle(QString::fromStdString(titleString_));
    window->saveToKeyChainButton()->setChecked(saveChecked_);

    // The window's handlers hold only a weak reference, so the window never keeps the request
    // alive; once the request is gone they do nothing.
    const std::weak_ptr<QBXKeyChainPassword> request = weak_from_this();
    window->setCloseHandler([request] {
        if (const auto self = request.lock()) self->windowWillClose();
    });
    QObject::connect(window->okButton(), &QPushButton::clicked, window, [request] {
        if (const auto self = request.lock()) self->buttonOkHasBeenPressed();
    });

    if (credentialTypesArray_.size() == 1) {
        window->removeCredentialTypeButton();
    } else {
        QComboBox* popUp = window->credentialTypeButton();
        for (const auto& descriptor : credentialTypesArray_) {
            const std::string* name = protocolName(descriptor);
            popUp->addItem(name != nullptr ? QString::fromStdString(*name) : QStringLiteral("unnamed protocol"));
        }
        // Preselects the stored protocol; a name not in the list leaves the first type selected.
        if (const auto protocol = credentialsDictionary_->find(CredentialsProvider::answerProtocolKey);
            protocol != credentialsDictionary_->end()) {
            const int index = popUp->findText(QString::fromStdString(protocol->second.toString()), Qt::MatchExactly);
            if (index >= 0) popUp->setCurrentIndex(index);
        }
        // Connected only after the list is filled and the index set, so neither step triggers a
        // layout before the one below.
        QObject::connect(popUp, &QComboBox::currentIndexChanged, window, [request] {
            if (const auto self = request.lock()) self->credentialTypeHasChanged();
        });
    }
    // The order matters. The rows resize the window, centring then uses the final size, and
    // bringToFront shows the window last, with the focus already set.
    focusFirstFieldToType(layOutRows());
    centreOnScreen();
    bringToFront();
}

void QBXKeyChainPassword::credentialTypeHasChanged() {
    // The new type's fields are prefilled from the same dictionary, which still holds what was
    // typed under earlier types for fields of the same name.
    layOutRows();
    bringToFront();
}

std::vector<QLineEdit*> QBXKeyChainPassword::layOutRows() {
    QBXPanelWindow* window = credentialsWindow_;
    std::size_t selected = 0;
    if (const QComboBox* popUp = window->credentialTypeButton()) {
        const int index = popUp->currentIndex();
        // An index outside the offered types falls back to the first type.
        if (index < 0 || static_cast<std::size_t>(index) >= credentialTypesArray_.size()) {
            platform::logMessage("Weird selection - could not find credential type from button - using the first one");
        } else {
            selected = static_cast<std::size_t>(index);
        }
    }
    // The old rows' observers are dropped and their views deleted before the new rows are made in
    // the same content widget.
    stopObservingTextChanges();
    for (QWidget* view : visibleCredentialFields_) delete view;
    visibleCredentialFields_.clear();

    const QBXCredentialFields made = QBXCredentialFieldsLayout::layOut(
        *credentialTypesArray_[selected].asDictionary(), *credentialsDictionary_, window->credentialsBoxContent());
    visibleCredentialFields_ = made.views;
    const std::weak_ptr<QBXKeyChainPassword> request = weak_from_this();
    std::vector<QLineEdit*> inputsTopDown;
    for (const auto& [name, field] : made.inputs) {
        inputsTopDown.push_back(field);
        textObservers_.push_back(QObject::connect(field, &QLineEdit::textChanged, window,
                                                  [request, name = name](const QString& text) {
                                                      if (const auto self = request.lock()) self->textDidChange(name, text);
                                                  }));
    }
    setKeyboardOrder({inputsTopDown.begin(), inputsTopDown.end()});
    resizeWindowForContent(made.contentSize);
    return inputsTopDown;
}

// The box's content takes the new size; the window grows or shrinks by as much around it,
// keeping its horizontal centre and its top edge.
void QBXKeyChainPassword::resizeWindowForContent(QSize contentSize) {
    QBXPanelWindow* window = credentialsWindow_;
    const QWidget* content = window->credentialsBoxContent();
    const QRect old = window->geometry();
    // For example, a 400-wide window around a 300-wide content that must become 360 wide becomes
    // 460 wide and moves 30 to the left.
    const int width = old.width() - content->width() + contentSize.width();
    const int height = old.height() - content->height() + contentSize.height();
    window->setGeometry(old.x() + (old.width() - width) / 2, old.y(), width, height);
    window->update();
}

// Typing goes where a user starts: the first field left empty (the password under a known user
// name), else the top one, its text selected so that what is typed replaces a refused password.
// Set before the window shows, the focus is there the moment the window takes the keyboard.
void QBXKeyChainPassword::focusFirstFieldToType(const std::vector<QLineEdit*>& inputsTopDown) {
    // A type whose kinds need no input gives no fields and nothing to focus.
    if (inputsTopDown.empty()) return;
    const auto empty = std::find_if(inputsTopDown.begin(), inputsTopDown.end(),
                                    [](const QLineEdit* field) { return field->text().isEmpty(); });
    QLineEdit* field = empty != inputsTopDown.end() ? *empty : inputsTopDown.front();
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
}

// Every panel opens at the same place, where a user looks for it: the middle of the screen. The
// frame a window manager may add is not known before the window shows; what it frames is.
void QBXKeyChainPassword::centreOnScreen() {
    QBXPanelWindow* window = credentialsWindow_;
    QRect area = window->geometry();
    // Moving the centre keeps the window's size.
    area.moveCenter(QGuiApplication::primaryScreen()->availableGeometry().center());
    window->setGeometry(area);
}

// With no window manager nothing else gives a new window the keyboard: it asks for it itself.
void QBXKeyChainPassword::bringToFront() {
    QBXPanelWindow* window = credentialsWindow_;
    // An already active window has the keyboard, so show, raise and activate are skipped.
    if (window->isActiveWindow()) return;
    window->show();
    window->raise();
    window->activateWindow();
}

void QBXKeyChainPassword::setKeyboardOrder(const std::vector<QWidget*>& inputsTopDown) {
    QBXPanelWindow* window = credentialsWindow_;
    std::vector<QWidget*> chain;
    if (window->credentialTypeButton() != nullptr) chain.push_back(window->credentialTypeButton());
    chain.insert(chain.end(), inputsTopDown.begin(), inputsTopDown.end());
    chain.push_back(window->saveToKeyChainButton());
    chain.push_back(window->cancelButton());
    chain.push_back(window->okButton());
    // Ending with the pop-up again closes the cycle. With a pop-up, user and password, the order
    // is pop-up, user, password, save box, cancel, OK, then back to the pop-up.
    if (window->credentialTypeButton() != nullptr) chain.push_back(window->credentialTypeButton());
    for (std::size_t index = 0; index + 1 < chain.size(); ++index) {
        QWidget::setTabOrder(chain[index], chain[index + 1]);
    }
}

void QBXKeyChainPassword::textDidChange(const std::string& fieldName, const QString& text) {
    // operator[] adds an entry for a field not yet in the answer, and the previous text is wiped
    // before it is replaced.
    platform::plist::Value& value = (*credentialsDictionary_)[fieldName];
    if (std::string* old = value.asString()) platform::wipeString(*old);
    value = text.toStdString();
}

void QBXKeyChainPassword::buttonOkHasBeenPressed() {
    // Observers are dropped first so that closing the window changes no more of the answer.
    stopObservingTextChanges();
    if (const QComboBox* popUp = credentialsWindow_->credentialTypeButton(); popUp && !popUp->currentText().isEmpty()) {
        // The pop-up's shown name becomes the answer's protocol, replacing any stored one.
        credentialsDictionary_->insert_or_assign(CredentialsProvider::answerProtocolKey, popUp->currentText().toStdString());
    }
    // With the box unticked the keyring is not touched, and keychainHoldsAnswer_ stays false,
    // since the panel only shows after a lookup that did not set it.
    if (credentialsWindow_->saveToKeyChainButton()->isChecked()) keychainHoldsAnswer_ = saveAnswerInKeychain();
    // The panel is closed before answer() releases the asker.
    closePanel();
    answer();
}

void QBXKeyChainPassword::windowWillClose() {
    stopObservingTextChanges();
    // Wiping leaves no answer, so credentials() returns nothing for a closed panel.
    wipeAnswer(credentialsDictionary_);
    releaseWindow();
    answer();
}

// Saves when the keyring lacks the answer, or holds other data or another login binding for
// the item; writes nothing when it already holds exactly this, or when the answer has no field
// with a value: kept, such a login would go out without asking and fail.
bool QBXKeyChainPassword::saveAnswerInKeychain() {
    if (!holdsAField(*credentialsDictionary_)) return false;
    const platform::SecretString encoded(QBXKeyValueStringEncoding::keyValueStringEncoded(*credentialsDictionary_));
    const std::string service = serviceForItem(itemName_);
    const KeychainItem stored = Keychain::findGenericPassword(service, itemName_);
    if (stored.status == KeychainStatus::Success) {
        // An identical item with the same binding counts as saved without a write.
        if (stored.secret.view() == encoded.view() && loginBindingOf(stored.attributes) == loginBinding_) return true;
        const KeychainStatus status = Keychain::changeGenericPassword(service, itemName_, loginBinding_, encoded.view());
        if (status == KeychainStatus::Success) return true;
        platform::logMessage("Could not modify password in KeyChain %d", static_cast<int>(status));
    } else if (stored.status == KeychainStatus::ItemNotFound) {
        const KeychainStatus status = Keychain::addGenericPassword(service, itemName_, loginBinding_, encoded.view());
        if (status == KeychainStatus::Success) return true;
        platform::logMessage("Could not save new password to KeyChain %d", static_cast<int>(status));
    } else {
        platform::logMessage("could not access the keychain: %d", static_cast<int>(stored.status));
    }
    return false;
}

void QBXKeyChainPassword::stopObservingTextChanges() {
    for (const QMetaObject::Connection& observer : textObservers_) QObject::disconnect(observer);
    textObservers_.clear();
}

// The window goes away without reporting a close of its own.
void QBXKeyChainPassword::closePanel() {
    // Without clearing the handler first, close() would run windowWillClose. That would wipe the
    // answer just taken, release the window a second time and answer twice.
    credentialsWindow_->setCloseHandler(nullptr);
    credentialsWindow_->close();
    releaseWindow();
}

void QBXKeyChainPassword::releaseWindow() {
    // Deletion is deferred to the event loop because this runs from the window's own button and
    // close handlers.
    credentialsWindow_->deleteLater();
    credentialsWindow_ = nullptr;
    visibleCredentialFields_.clear();
}

void QBXKeyChainPassword::answer() {
    conditionLock_.lock();
    // Sets the answered condition and wakes a waiting credentials(); the main-thread loop there
    // sees the change through condition() after its next event.
    conditionLock_.unlockWithCondition(answeredCondition);
}

}  // namespace teleskiff
