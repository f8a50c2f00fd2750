#pragma once

#include <QString>

namespace cinebrook {

// A record's title as the text of a menu entry: plain text, with "&" doubled so that it shows
// instead of marking a mnemonic. Menus have no indentation of their own: an indented entry
// starts with spaces.
inline QString playlistMenuText(const QString& title, int indentation = 0) {
    QString text = title;
    return QString(indentation * 4, QLatin1Char(' ')) + text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

}  // namespace cinebrook
