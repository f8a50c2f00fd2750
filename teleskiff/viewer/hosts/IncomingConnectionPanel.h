#pragma once

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace Ui {
class IncomingConnectionPanel;
}

namespace teleskiff {

// The panel that asks whether to take a connection a server opened: who it is, the stored host
// whose settings it gets, a switch that makes that host the default, Accept and Deny. Not
// modal; the reverse connections drive it.
class IncomingConnectionPanel : public QDialog {
    Q_OBJECT

public:
    IncomingConnectionPanel();
    ~IncomingConnectionPanel() override;

    // The server's address or name, shown as plain text.
    void setPeerName(const QString& peer);

    QComboBox* incomingConnectionHostlist() const;
    QCheckBox* incomingConnectionDefaultSwitch() const;
    QPushButton* acceptButton() const;
    QPushButton* denyButton() const;
    const Ui::IncomingConnectionPanel& ui() const { return *ui_; }

private:
    std::unique_ptr<Ui::IncomingConnectionPanel> ui_;
};

}  // namespace teleskiff
