#pragma once

#include <QStringList>
#include <QTimer>

namespace forgekit {

// Plays the user for message boxes: while it lives, every message box that opens has its text
// recorded and its Ok button pressed.
class ModalDismisser {
public:
    ModalDismisser();
    ModalDismisser(const ModalDismisser&) = delete;
    ModalDismisser& operator=(const ModalDismisser&) = delete;

    const QStringList& texts() const;

private:
    void answerOpenBox();

    QTimer timer_;
    QStringList texts_;
};

}  // namespace forgekit
