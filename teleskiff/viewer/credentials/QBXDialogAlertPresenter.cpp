#include "QBXDialogAlertPresenter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTextDocument>

#include <vector>

namespace teleskiff {

int QBXDialogAlertPresenter::runModal(const QBXAlert& alert) {
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), alert.messageText,
                    QMessageBox::NoButton, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    // Always read as plain text: the rich-text form of it leaves nothing to be taken as markup.
    if (!alert.informativeText.isEmpty()) box.setInformativeText(Qt::convertFromPlainText(alert.informativeText));
    std::vector<QPushButton*> buttons;
    for (const QString& title : alert.buttonTitles) {
        // One role for all keeps the buttons in the given order on every style.
        buttons.push_back(box.addButton(title, QMessageBox::ActionRole));
    }
    if (!buttons.empty()) {
        box.setDefaultButton(buttons.front());
        box.setEscapeButton(buttons.back());
    }
    box.exec();
    for (std::size_t index = 0; index < buttons.size(); ++index) {
        if (box.clickedButton() == buttons[index]) return QBXAlert::firstButton + static_cast<int>(index);
    }
    return QBXAlert::firstButton + static_cast<int>(buttons.size()) - 1;
}

}  // namespace teleskiff
