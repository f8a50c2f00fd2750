/*
 * Converts between plist values and field text. display tries string, then integer, then real;
 * number turns trimmed whole decimals into integers and keeps anything else as text.
 */
#include "ValueText.h"

namespace teleskiff {

using platform::plist::Value;

QString ValueText::display(const Value& value) {
    if (const std::string* text = value.asString()) return QString::fromStdString(*text);
    if (const std::int64_t* integer = value.asInteger()) return QString::number(*integer);
    if (const double* real = value.asReal()) return QString::number(*real);
    return {};
}

Value ValueText::number(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return Value();
    bool isInteger = false;
    const qlonglong integer = trimmed.toLongLong(&isInteger);
    // " 42 " becomes integer 42, while "4.2" stays text.
    if (isInteger) return Value(static_cast<long long>(integer));
    return Value(trimmed.toStdString());
}

}  // namespace teleskiff
