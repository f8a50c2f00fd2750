#pragma once

#include <QString>
#include <QStringList>

namespace teleskiff {

// One modal alert. The answer is the position code of the pressed button: 1000 for the first
// title (the default button), 1001 for the second, and so on.
struct QBXAlert {
    QString messageText;      // the bold first line
    QString informativeText;  // plain text below it; "" for none
    QStringList buttonTitles;

    static constexpr int firstButton = 1000;
    static constexpr int secondButton = 1001;
};

}  // namespace teleskiff
