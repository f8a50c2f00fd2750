// Reads one Cinebrook preference the way a second run of the program would:
//   cinebrook_preferences_peer int|float|string|bool KEY
#include "Cinebrook_AppDelegate.h"
#include "UserDefaultsExtension.h"

#include <cstdio>
#include <cstring>

// Registers the program's defaults first, so an unset key reads its registered value as in a
// normal run. Prints the value and a line feed and exits 0, or exits 2 on a wrong argument count
// or unknown type. Booleans print as YES or NO.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: int|float|string|bool KEY\n");
        return 2;
    }
    namespace prefs = cinebrook::userDefaultsExtension_;
    cinebrook::Cinebrook_AppDelegate::setupDefaults();
    // The key is read in the local 8-bit encoding of the command line.
    const QString key = QString::fromLocal8Bit(argv[2]);
    QString text;
    if (std::strcmp(argv[1], "int") == 0) text = QString::number(prefs::defaultIntValue(key));
    else if (std::strcmp(argv[1], "float") == 0) text = QString::number(prefs::defaultFloatValue(key));
    else if (std::strcmp(argv[1], "string") == 0) text = prefs::defaultStringValue(key);
    else if (std::strcmp(argv[1], "bool") == 0) text = prefs::defaultBoolValue(key) ? QStringLiteral("YES") : QStringLiteral("NO");
    else return 2;
    std::printf("%s\n", text.toUtf8().constData());
    return 0;
}
