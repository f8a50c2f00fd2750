#pragma once

#include <QString>
#include <QStringList>

namespace cinebrook {

// The answer to an alert: the position code of the pressed button, in the order of the
// alert's button titles.
enum AlertAnswer : int {
    firstButtonAnswer = 1000,
    secondButtonAnswer = 1001,
    thirdButtonAnswer = 1002,
};

// One modal question or message, answered with an AlertAnswer (a fourth button would answer
// thirdButtonAnswer + 1, and so on).
struct Alert {
    QString messageText;      // the bold first line
    QString informativeText;  // the smaller text below; "" for none
    QStringList buttonTitles;
    QString iconName;         // "icon_stop", "icon_alert", "icon_info", ...; "" for the program's icon
};

}  // namespace cinebrook
