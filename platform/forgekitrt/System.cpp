/*
 * Looks up a translation through the current Application's localization, falling back to the
 * default text when no Application exists.
 */
#include "System.h"

#include "Application.h"

namespace forgekit {

QString System::localizedString(const QString& key, const QString& defaultText) {
    const Application* application = Application::current();
    return application ? application->localization().text(key, defaultText) : defaultText;
}

}  // namespace forgekit
