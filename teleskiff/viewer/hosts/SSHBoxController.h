#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace teleskiff {

class QBXDragArrayController;
class SelectionValue;

// Shows the SSH label and field of the host editor only while the selected host uses the SSH
// tunnel (its "securityindex" is the number 2), and lifts the box of controls below them by
// their height while they are hidden. The box's place is measured once, at set-up, from the
// top of its parent, so resizing the window never moves it.
class SSHBoxController : public QObject {
    Q_OBJECT

public:
    // The height of the SSH row: how far the box moves up while it is hidden.
    static constexpr int rowHeight = 25;

    SSHBoxController(QWidget* sshLabelTextField, QWidget* sshOptionsTextField, QWidget* subBox,
                     QBXDragArrayController& hostController, QObject* parent = nullptr);

    // Fits the controls to the host selected at launch; also runs once the event loop starts.
    void applicationDidFinishLaunching();

private:
    bool selectedHostUsesSSH() const;
    void observe();

    QPointer<QWidget> sshLabelTextField_;
    QPointer<QWidget> sshOptionsTextField_;
    QPointer<QWidget> subBox_;
    SelectionValue* securityIndex_;
    int distanceFromTop_;
};

}  // namespace teleskiff
