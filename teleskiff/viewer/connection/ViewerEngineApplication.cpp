/*
 * Serves the engines' requests to the program. Authentication methods are read from the shipped
 * plist resource on every call, with no caching. Clipboard and bell work is handed to the main
 * thread. Credential, password and yes/no requests all go to the single password panel.
 */
#include "ViewerEngineApplication.h"

#include "Beeper.h"
#include "MainThread.h"
#include "ResourceFolder.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>

namespace teleskiff {

platform::plist::Dictionary ViewerEngineApplication::authenticationMethods() {
    return readAuthenticationMethods(ResourceFolder::file(authenticationMethodsResourceName, "plist"));
}

void ViewerEngineApplication::copyStringToPasteboard(const std::string& text) {
    // The true argument makes the caller wait for the main thread. The lambda captures text by
    // reference, so the call must not return before the clipboard has taken its copy.
    platform::runOnMain(
        [&text] { QGuiApplication::clipboard()->setText(QString::fromStdString(text), QClipboard::Clipboard); }, true);
}

void ViewerEngineApplication::beep() {
    // The bell is posted without waiting: the lambda captures nothing of the caller's, so the
    // caller may return at once.
    platform::runOnMain([] { Beeper::system().beep(); }, false);
}

std::optional<platform::plist::Dictionary> ViewerEngineApplication::credentialsForItem(
    const std::string& itemName, const std::optional<std::string>& title,
    const platform::plist::Array& credentialTypes, bool showPanel, const CredentialsDestination& destination) {
    return passwordPanel_.credentialsForItem(itemName, title, credentialTypes, showPanel, destination);
}

std::optional<std::string> ViewerEngineApplication::passwordForItem(const std::string& itemName,
                                                                    const std::optional<std::string>& title,
                                                                    const std::optional<std::string>& text,
                                                                    bool showPanel) {
    return passwordPanel_.passwordForItem(itemName, title, text, showPanel);
}

bool ViewerEngineApplication::askYesNo(const std::string& title, const std::string& text) {
    return passwordPanel_.askYesNo(title, text);
}

}  // namespace teleskiff
