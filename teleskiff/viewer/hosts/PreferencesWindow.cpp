/*
 * Builds the preferences window and binds each control to one preference through its own
 * PreferenceValue: eight pop-ups that pick an index from a global list, eight check boxes, the
 * reverse port field and the encodings list. A Close action with two shortcuts is the only other
 * behaviour.
 */
#include "PreferencesWindow.h"

#include "CheckBoxBinding.h"
#include "EncodingListBinding.h"
#include "PopUpBinding.h"
#include "PreferenceKeys.h"
#include "PreferenceValue.h"
#include "TextFieldBinding.h"

#include "ui_PreferencesWindow.h"

#include <QAction>
#include <QKeySequence>

#include <string>

namespace teleskiff {

PreferencesWindow::PreferencesWindow(platform::Defaults& preferences)
    : QWidget(nullptr, Qt::Window), ui_(std::make_unique<Ui::PreferencesWindow>()) {
    ui_->setupUi(this);
    // Pop-ups and switches are bound in two table-driven helpers; the port field and encodings
    // list are bound inline below.
    bindChoices(preferences);
    bindSwitches(preferences);
    new TextFieldBinding(ui_->reversePortField, new PreferenceValue(preferences, PreferenceKeys::reversePortNumber),
                         TextFieldBinding::Kind::Port);
    new EncodingListBinding(ui_->encodingsList, new PreferenceValue(preferences, PreferenceKeys::encodingTypes));
    // Every control writes its value at once: closing loses nothing.
    auto* closeAction = new QAction(tr("Close"), this);
    closeAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::Key_Escape)});
    connect(closeAction, &QAction::triggered, this, &QWidget::close);
    // Added to the widget itself, so under a QAction's default window context the shortcuts work
    // while this window is active.
    addAction(closeAction);
}

// Defaulted where Ui::PreferencesWindow is complete.
PreferencesWindow::~PreferencesWindow() = default;

QLabel* PreferencesWindow::portmapperTextfield() const {
    return ui_->portmapperTextfield;
}

// The global choices pick from the lists without "default".
void PreferencesWindow::bindChoices(platform::Defaults& preferences) {
    // Unlike the host editor, every list key here takes the global prefix, so listKey stays a
    // const char* and the full key is built in the loop.
    const struct {
        QComboBox* popUp;
        const char* indexKey;
        const char* listKey;
    } choices[] = {
        {ui_->securityPopUp, PreferenceKeys::securityIndex, PreferenceKeys::securityTypes},
        {ui_->keyboardPopUp, PreferenceKeys::keyboardIndex, PreferenceKeys::keyboardInput},
        {ui_->hostTypePopUp, PreferenceKeys::hostTypeIndex, PreferenceKeys::hostTypes},
        {ui_->cursorPopUp, PreferenceKeys::cursorIndex, PreferenceKeys::cursorTypes},
        {ui_->colorDepthPopUp, PreferenceKeys::colorDepthIndex, PreferenceKeys::colorDepthTypes},
        {ui_->windowSizePopUp, PreferenceKeys::windowSizeIndex, PreferenceKeys::windowSizeTypes},
        {ui_->bonjourActionPopUp, PreferenceKeys::bonjourConnectionActionIndex, PreferenceKeys::bonjourConnectionActions},
        {ui_->panelcastActionPopUp, PreferenceKeys::panelcastConnectionActionIndex,
         PreferenceKeys::panelcastConnectionActions},
    };
    // These bindings pass no extra label text, unlike the host editor's pop-ups.
    for (const auto& choice : choices)
        new PopUpBinding(choice.popUp, new PreferenceValue(preferences, choice.indexKey), preferences,
                         std::string(PreferenceKeys::globalListPrefix) + choice.listKey);
}

void PreferencesWindow::bindSwitches(platform::Defaults& preferences) {
    const struct {
        QCheckBox* box;
        const char* key;
    } switches[] = {
        {ui_->bonjourDisabledBox, PreferenceKeys::bonjourDisabled},
        {ui_->wakeOnLanBox, PreferenceKeys::bonjourWakeOnLanEnabled},
        {ui_->allowReverseConnectionBox, PreferenceKeys::allowReverseConnection},
        {ui_->allowReversePortMappingBox, PreferenceKeys::allowReversePortMapping},
        {ui_->smartZoomBox, PreferenceKeys::smartZoomEnabled},
        {ui_->smartZoomPanningBox, PreferenceKeys::smartZoomMousePanning},
        {ui_->smartZoomPerspectiveBox, PreferenceKeys::smartZoomPerspective},
        {ui_->smartZoomPassepartoutBox, PreferenceKeys::smartZoomPassepartout},
    };
    // Each check box gets its own PreferenceValue for its key.
    for (const auto& entry : switches) new CheckBoxBinding(entry.box, new PreferenceValue(preferences, entry.key));
}

}  // namespace teleskiff
