#pragma once

#include <QString>

namespace forgekit {

// A modal message box with the text and one Ok button, over the frontmost window; returns once
// the user has dismissed it.
void msgBox(const QString& text);

}  // namespace forgekit
