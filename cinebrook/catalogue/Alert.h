#pragma once

#include <QString>
#include <QStringList>

namespace cinebrook {

// One modal question or message. The answer is the position code of the pressed button:
// 1000 for the first title, 1001 for the second, and so on.
struct Alert {
    QString messageText;      // the bold first line
    QString informativeText;  // the smaller text below; "" for none
    QStringList buttonTitles;
    QString iconName;         // "icon_stop", "icon_alert", "icon_info", ...; "" for the program's icon

    static constexpr int firstButton = 1000;
};

}  // namespace cinebrook
