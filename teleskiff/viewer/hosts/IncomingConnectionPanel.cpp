/*
 * Builds the incoming-connection dialog from its generated form and hands its host list, default
 * switch and Accept and Deny buttons to the caller to fill and wire; nothing is connected here.
 */
#include "IncomingConnectionPanel.h"

#include "ui_IncomingConnectionPanel.h"

namespace teleskiff {

IncomingConnectionPanel::IncomingConnectionPanel() : ui_(std::make_unique<Ui::IncomingConnectionPanel>()) {
    ui_->setupUi(this);
}

// Defaulted where Ui::IncomingConnectionPanel is complete.
IncomingConnectionPanel::~IncomingConnectionPanel() = default;

void IncomingConnectionPanel::setPeerName(const QString& peer) {
    ui_->peerLabel->setText(peer);
}

QComboBox* IncomingConnectionPanel::incomingConnectionHostlist() const {
    return ui_->incomingConnectionHostlist;
}

QCheckBox* IncomingConnectionPanel::incomingConnectionDefaultSwitch() const {
    return ui_->incomingConnectionDefaultSwitch;
}

QPushButton* IncomingConnectionPanel::acceptButton() const {
    return ui_->acceptButton;
}

QPushButton* IncomingConnectionPanel::denyButton() const {
    return ui_->denyButton;
}

}  // namespace teleskiff
