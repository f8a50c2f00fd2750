/*
 * Builds the host list window from its generated form and ties it to the host list controller: the
 * table takes the controller's model and selection, each editor field and pop-up is bound to one
 * key of the selected hosts through a SelectionValue, and the search field and the add and remove
 * buttons call the controller directly. setupUi runs first because both helpers use its widgets.
 */
#include "HostListWindow.h"

#include "EncodingListBinding.h"
#include "HostListModel.h"
#include "PopUpBinding.h"
#include "PreferenceKeys.h"
#include "QBXDragArrayController.h"
#include "SelectionValue.h"
#include "TextFieldBinding.h"

#include "ui_HostListWindow.h"

#include <QHeaderView>

#include <string>

namespace teleskiff {

namespace {

// Fixed pixel width of the image column; the three text columns stretch to share the rest.
constexpr int imageColumnWidth = 28;

// Each pop-up of the host editor: its index key, and the list it chooses from. The discovery
// actions choose from the lists without "default", as autoconnecting reads them.
struct HostChoice {
    QComboBox* popUp;
    const char* indexKey;
    // A std::string, unlike indexKey, because the discovery entries are built by concatenation and
    // must own their text.
    std::string listKey;
};

}  // namespace

HostListWindow::HostListWindow(platform::Defaults& preferences, QBXDragArrayController& hostController)
    : ui_(std::make_unique<Ui::HostListWindow>()) {
    ui_->setupUi(this);
    setUpTable(hostController);
    bindHostEditor(preferences, hostController);
    // Each change of the text refilters the table.
    connect(ui_->searchField, &QLineEdit::textChanged, &hostController, &QBXDragArrayController::search);
    connect(ui_->addButton, &QPushButton::clicked, &hostController, &QBXDragArrayController::addOne);
    connect(ui_->removeButton, &QPushButton::clicked, &hostController, &QBXDragArrayController::remove);
}

// Defaulted here, where Ui::HostListWindow is complete, as the unique_ptr needs the full type to
// destroy it.
HostListWindow::~HostListWindow() = default;

void HostListWindow::setUpTable(QBXDragArrayController& hostController) {
    hostController.setTableView(ui_->hostTable);
    hostController.setDoubleClickedButton(ui_->connectButton);
    QHeaderView* header = ui_->hostTable->horizontalHeader();
    header->setSectionResizeMode(HostListModel::NameColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(HostListModel::AddressColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(HostListModel::StatusColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(HostListModel::ImageColumn, QHeaderView::Fixed);
    header->resizeSection(HostListModel::ImageColumn, imageColumnWidth);
}

void HostListWindow::bindHostEditor(platform::Defaults& preferences, QBXDragArrayController& hostController) {
    // Each call makes a new SelectionValue for one key, read from and written to the controller's
    // selection.
    auto selection = [&](const char* key) { return new SelectionValue(hostController, key); };
    new TextFieldBinding(ui_->nameField, selection(PreferenceKeys::hostName), TextFieldBinding::Kind::Text);
    new TextFieldBinding(ui_->addressField, selection(PreferenceKeys::networkAddresses), TextFieldBinding::Kind::Text);
    new TextFieldBinding(ui_->portField, selection(PreferenceKeys::portNumber), TextFieldBinding::Kind::Port,
                         QStringLiteral("5900"));
    new TextFieldBinding(ui_->sshOptionsTextField, selection(PreferenceKeys::sshOptions), TextFieldBinding::Kind::Text);

    // Only the last two choices get this prefix; the other six pick from the per-host lists.
    const std::string global = PreferenceKeys::globalListPrefix;
    const HostChoice choices[] = {
        {ui_->securityPopUp, PreferenceKeys::securityIndex, PreferenceKeys::securityTypes},
        {ui_->keyboardPopUp, PreferenceKeys::keyboardIndex, PreferenceKeys::keyboardInput},
        {ui_->hostTypePopUp, PreferenceKeys::hostTypeIndex, PreferenceKeys::hostTypes},
        {ui_->cursorPopUp, PreferenceKeys::cursorIndex, PreferenceKeys::cursorTypes},
        {ui_->colorDepthPopUp, PreferenceKeys::colorDepthIndex, PreferenceKeys::colorDepthTypes},
        {ui_->windowSizePopUp, PreferenceKeys::windowSizeIndex, PreferenceKeys::windowSizeTypes},
        {ui_->bonjourActionPopUp, PreferenceKeys::bonjourConnectionActionIndex,
         global + PreferenceKeys::bonjourConnectionActions},
        {ui_->panelcastActionPopUp, PreferenceKeys::panelcastConnectionActionIndex,
         global + PreferenceKeys::panelcastConnectionActions},
    };
    // Each pop-up reads its list from the preferences under listKey and gets the same extra label
    // text.
    for (const HostChoice& choice : choices)
        new PopUpBinding(choice.popUp, selection(choice.indexKey), preferences, choice.listKey,
                         tr("As in Preferences"));
    new EncodingListBinding(ui_->encodingsList, selection(PreferenceKeys::encodingTypes));
}

}  // namespace teleskiff
