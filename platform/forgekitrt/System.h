#pragma once

#include <QString>

namespace forgekit {

// Services of the running system that belong to no object of the program.
class System {
public:
    // The translation of `key` for the user's language, or `defaultText` when there is none
    // (also before the application object exists).
    static QString localizedString(const QString& key, const QString& defaultText);
};

}  // namespace forgekit
