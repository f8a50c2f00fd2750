#pragma once

#include <QString>

namespace forgekit {

// Hands the address (a web or mail link) to the desktop's handler for it; reports nothing when
// there is none.
void showURL(const QString& url);

}  // namespace forgekit
