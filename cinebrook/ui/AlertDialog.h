#pragma once

#include "Alert.h"

#include <QDialog>

class QPushButton;

namespace cinebrook {

// Our own message box: icon, bold message, informative text and the buttons left to right
// in the given order, the first one the default. exec() gives the button's position code;
// Escape or closing the window answers as "Cancel" when there is such a button, else as the
// first button. Texts are shown as plain text.
class AlertDialog : public QDialog {
    Q_OBJECT

public:
    explicit AlertDialog(const Alert& alert, QWidget* parent = nullptr);

    QPushButton* button(int index) const;
    void reject() override;

private:
    QWidget* makeIcon(const QString& iconName);
    QWidget* makeTexts(const Alert& alert);
    QWidget* makeButtons(const QStringList& titles);

    QList<QPushButton*> buttons_;
    int cancelAnswer_ = firstButtonAnswer;
};

}  // namespace cinebrook
