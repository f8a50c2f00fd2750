#pragma once

#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QFrame;
class QPushButton;

namespace teleskiff {

// The credentials panel's window: the type pop-up at the top, below it the box whose content
// receives the rows laid out in code, and at the bottom the "save in keychain" check box, Cancel
// and OK. The box follows the window's size. Return presses OK (or the button that has the
// keyboard); Escape and Cancel close the window. Closing the window by any means reports to the
// close handler, which is how a request learns it was cancelled.
class QBXPanelWindow : public QWidget {
    Q_OBJECT

public:
    QBXPanelWindow();

    QComboBox* credentialTypeButton() const { return credentialTypeButton_; }  // null once removed
    QFrame* credentialsBox() const { return credentialsBox_; }
    QWidget* credentialsBoxContent() const { return credentialsBoxContent_; }
    QCheckBox* saveToKeyChainButton() const { return saveToKeyChainButton_; }
    QPushButton* okButton() const { return okButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }

    // For a single credential type: no pop-up; the box reaches up to the window's top edge and
    // loses its border.
    void removeCredentialTypeButton();

    void setCloseHandler(std::function<void()> handler) { closeHandler_ = std::move(handler); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeChildren();

    QComboBox* credentialTypeButton_;
    QFrame* credentialsBox_;
    QWidget* credentialsBoxContent_;
    QCheckBox* saveToKeyChainButton_;
    QPushButton* cancelButton_;
    QPushButton* okButton_;
    std::function<void()> closeHandler_;
};

}  // namespace teleskiff
