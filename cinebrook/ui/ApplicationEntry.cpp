/*
 * Reads what the open-with list needs from an application path. For a ".desktop" file it parses
 * the [Desktop Entry] group once per call and picks a localised Name or the Icon key. Any other
 * path, or a desktop entry lacking a usable value, falls back to the file name or the file-type
 * icon. Every icon handed out is re-rendered at 16 pixels.
 */
#include "ApplicationEntry.h"

#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLocale>
#include <QTextStream>

#include <map>

namespace cinebrook::applicationEntry_ {

namespace {

constexpr int iconSide = 16;

// The suffix check is case-sensitive, so "X.DESKTOP" is treated as an ordinary file.
bool isDesktopEntry(const QString& path) { return path.endsWith(QLatin1String(".desktop")); }

// The keys of the [Desktop Entry] group, as written (localised keys keep their "[xx]").
std::map<QString, QString> mainGroupOf(const QString& path) {
    std::map<QString, QString> keys;
    QFile file(path);
    // An unreadable file gives an empty map, which makes both callers fall back to the file-based
    // answers.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return keys;
    QTextStream stream(&file);
    bool inMainGroup = false;
    while (!stream.atEnd()) {
        const QString line = stream.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Any other group header ends the main group, so keys from later groups such as
            // actions are never read.
            inMainGroup = line == u"[Desktop Entry]";
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Comment lines, lines without '=' and lines starting with '=' (an empty key) are skipped.
        if (!inMainGroup || line.startsWith(QLatin1Char('#')) || equals <= 0) continue;
        // emplace keeps the first value when a key is repeated.
        keys.emplace(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return keys;
}

// Name[ll_CC], then Name[ll], then Name.
QString localisedName(const std::map<QString, QString>& keys) {
    // Example: for the locale "de_DE" the keys tried are Name[de_DE], then Name[de], then Name. An
    // empty value is passed over as if missing.
    const QString locale = QLocale().name();
    for (const QString& key : {QStringLiteral("Name[%1]").arg(locale), QStringLiteral("Name[%1]").arg(locale.section(u'_', 0, 0)),
                               QStringLiteral("Name")})
        if (const auto found = keys.find(key); found != keys.end() && !found->second.isEmpty()) return found->second;
    return {};
}

// Re-rendering at 16 x 16 leaves an icon with just that one size. A null icon is passed through
// unchanged.
QIcon sized(const QIcon& icon) { return icon.isNull() ? icon : QIcon(icon.pixmap(iconSide, iconSide)); }

}  // namespace

QString displayName(const QString& applicationPath) {
    if (isDesktopEntry(applicationPath))
        if (const QString name = localisedName(mainGroupOf(applicationPath)); !name.isEmpty()) return name;
    return QFileInfo(applicationPath).fileName();
}

QIcon icon(const QString& applicationPath) {
    if (applicationPath.isEmpty()) return {};
    if (isDesktopEntry(applicationPath)) {
        const std::map<QString, QString> keys = mainGroupOf(applicationPath);
        if (const auto found = keys.find(QStringLiteral("Icon")); found != keys.end()) {
            const QString& iconName = found->second;
            // An absolute Icon value is loaded as a file; anything else is looked up in the
            // current icon theme.
            const QIcon named = QFileInfo(iconName).isAbsolute() ? QIcon(iconName) : QIcon::fromTheme(iconName);
            // A theme name that resolves to nothing has neither sizes nor a pixmap, and falls
            // through to the file-type icon below.
            if (!named.availableSizes().isEmpty() || !named.pixmap(iconSide, iconSide).isNull()) return sized(named);
        }
    }
    return sized(QFileIconProvider().icon(QFileInfo(applicationPath)));
}

}  // namespace cinebrook::applicationEntry_
