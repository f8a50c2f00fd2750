/*
 * Lays out the credentials panel window by hand: a type pop-up at the top, the bordered box whose
 * inner content widget holds the caller's rows, and the bottom bar with the keychain check box,
 * Cancel and OK. Every child is placed from the window's current size in one routine, which runs
 * at construction, on each resize and after the pop-up is removed. Cancel, Escape and the window's
 * own close button all go through close(), so the one close handler hears about every way the
 * window is dismissed. Return is routed to the focused button or, when no button has focus, to OK.
 */
#include "QBXPanelWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QPushButton>

namespace teleskiff {

namespace {

constexpr int sideMargin = 20;
constexpr int popUpTop = 14;
constexpr int popUpHeight = 26;
constexpr int boxTopBelowPopUp = 50;
constexpr int boxContentInset = 6;
constexpr int bottomBarHeight = 52;
constexpr int checkBoxHeight = 24;
constexpr int checkBoxBottomOffset = 38;
constexpr int buttonWidth = 80;
constexpr int buttonGap = 8;
constexpr int buttonHeight = 32;
constexpr int buttonBottomOffset = 42;
// Before the first rows are laid out; the rows then size the window.
constexpr int initialWidth = 420;
constexpr int initialHeight = 220;

}  // namespace

// Each child is created with this window, or the box, as its Qt parent, so it is deleted with the
// window. The content widget is a child of the box, so its geometry is measured from the box's
// corner.
QBXPanelWindow::QBXPanelWindow()
    : QWidget(nullptr, Qt::Dialog),
      credentialTypeButton_(new QComboBox(this)),
      credentialsBox_(new QFrame(this)),
      credentialsBoxContent_(new QWidget(credentialsBox_)),
      saveToKeyChainButton_(new QCheckBox(tr("Save in keychain"), this)),
      cancelButton_(new QPushButton(tr("Cancel"), this)),
      okButton_(new QPushButton(tr("OK"), this)) {
    // Object names let the children be found by name, for example through findChild.
    credentialTypeButton_->setObjectName("credentialTypeButton");
    credentialsBox_->setObjectName("credentialsBox");
    credentialsBoxContent_->setObjectName("credentialsBoxContent");
    saveToKeyChainButton_->setObjectName("saveToKeyChainButton");
    cancelButton_->setObjectName("cancelButton");
    okButton_->setObjectName("okButton");
    // OK is not connected here, so its click does nothing until the owner connects it.
    connect(cancelButton_, &QPushButton::clicked, this, &QWidget::close);
    credentialsBox_->setFrameShape(QFrame::StyledPanel);
    resize(initialWidth, initialHeight);
    placeChildren();
}

void QBXPanelWindow::removeCredentialTypeButton() {
    // The pointer is set to null after deletion, because placeChildren and credentialTypeButton()
    // both use null to mean the pop-up is gone.
    delete credentialTypeButton_;
    credentialTypeButton_ = nullptr;
    credentialsBox_->setFrameShape(QFrame::NoFrame);
    placeChildren();
}

void QBXPanelWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (closeHandler_) {
        // The handler may drop this window; keep it for the call.
        const auto handler = std::move(closeHandler_);
        closeHandler_ = nullptr;
        handler();
    }
}

// The fields take no Return of their own, so it reaches the window from any of them.
void QBXPanelWindow::keyPressEvent(QKeyEvent* event) {
    // The keypad modifier is masked out, so the Enter key on the number pad counts as plain.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        auto* focusedButton = qobject_cast<QPushButton*>(focusWidget());
        (focusedButton != nullptr ? focusedButton : okButton_)->click();
        return;
    }
    if (plain && event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void QBXPanelWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeChildren();
}

void QBXPanelWindow::placeChildren() {
    // At the initial 420 by 220 with the pop-up, the inner width is 380 and the box spans y 50
    // with height 220-50-52 = 118, so the content is 368 by 106. Without the pop-up the box starts
    // at 0 and is 168 high.
    const int innerWidth = width() - 2 * sideMargin;
    int boxTop = 0;
    if (credentialTypeButton_ != nullptr) {
        credentialTypeButton_->setGeometry(sideMargin, popUpTop, innerWidth, popUpHeight);
        boxTop = boxTopBelowPopUp;
    }
    const int boxHeight = height() - boxTop - bottomBarHeight;
    credentialsBox_->setGeometry(sideMargin, boxTop, innerWidth, boxHeight);
    credentialsBoxContent_->setGeometry(boxContentInset, boxContentInset, innerWidth - 2 * boxContentInset,
                                        boxHeight - 2 * boxContentInset);
    saveToKeyChainButton_->setGeometry(sideMargin, height() - checkBoxBottomOffset,
                                       saveToKeyChainButton_->sizeHint().width(), checkBoxHeight);
    // At width 420, OK starts at 320 and Cancel at 320-8-80 = 232, both at y 220-42 = 178.
    const int okLeft = width() - sideMargin - buttonWidth;
    okButton_->setGeometry(okLeft, height() - buttonBottomOffset, buttonWidth, buttonHeight);
    cancelButton_->setGeometry(okLeft - buttonGap - buttonWidth, height() - buttonBottomOffset, buttonWidth,
                               buttonHeight);
}

}  // namespace teleskiff
