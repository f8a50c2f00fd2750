#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace platform::objectstore {

// Text fields of the store's tables. Tabs and line ends separate fields and records, and
// XML 1.0 cannot carry most control characters, lone surrogates, U+FFFE or U+FFFF; each such
// UTF-16 unit is written "\uXXXX" (four upper-case hex digits) and '\' itself "\\". Every
// other character stays as it is.
void appendEscapedField(QString& out, QStringView text);
// Nothing when the text is not a valid escaped form.
std::optional<QString> unescapeField(QStringView text);

}  // namespace platform::objectstore
