#pragma once

#include <QString>
#include <QStringView>

namespace cinebrook {

// Library items and playlist nodes carry identifiers of eight decimal digits ("00000042").
QString formatItemIdentifier(qint64 number);
// Identifiers name thumbnail files and chapter folders, so only digits may pass: the text
// itself when it is one or more decimal digits, else "" (a damaged store must never lead
// outside the store folder).
QString itemIdentifierForFileName(QStringView identifier);

}  // namespace cinebrook
