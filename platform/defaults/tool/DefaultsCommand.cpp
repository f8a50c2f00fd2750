/*
 * Implements the `defaults` command: run picks read, write or delete by the first argument, and
 * each verb opens a Defaults for the named domain and acts on its user values only. Every outcome
 * is 0 for success or 1 after fail writes "defaults: " and a message to the error stream; wrong
 * argument counts and unknown verbs print the usage line, and an invalid_argument thrown while
 * handling a verb becomes such a failure.
 */
#include "DefaultsCommand.h"

#include "Defaults.h"
#include "IsoDate.h"
#include "XmlPropertyListWriter.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace platform {

namespace {

std::string lowercase(std::string text) {
    // The cast to unsigned char keeps bytes above 127 out of tolower's negative range.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::optional<bool> parsedBoolean(const std::string& text) {
    const std::string lower = lowercase(text);
    // Case is ignored, so "Yes" is true; "2" or empty text is refused.
    if (lower == "yes" || lower == "true" || lower == "1") return true;
    if (lower == "no" || lower == "false" || lower == "0") return false;
    return std::nullopt;
}

template <typename Number>
std::optional<Number> parsedNumber(const std::string& text) {
    Number number{};
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, number);
    // The number must fill the whole text: "12abc" stops at 'a' and is refused, as are empty text,
    // a leading '+' and a value out of range.
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    return number;
}

std::string realText(double number) {
    char text[64];
    // to_chars without a format gives the shortest text that reads back as the same double, e.g.
    // 2.5 as "2.5".
    auto result = std::to_chars(text, text + sizeof text, number);
    return std::string(text, result.ptr);
}

// Without the XML declaration and DOCTYPE lines, which say nothing to a reader of the value.
std::string propertyListText(const plist::Value& value) {
    std::string text = plist::XmlPropertyListWriter::write(value);
    const std::size_t start = text.find("<plist");
    // Text without "<plist" is returned whole.
    return start == std::string::npos ? text : text.substr(start);
}

}  // namespace

DefaultsCommand::DefaultsCommand(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

int DefaultsCommand::run(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return usage();
    const std::string& verb = arguments.front();
    const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    try {
        if (verb == "read") return read(rest);
        if (verb == "write") return write(rest);
        if (verb == "delete") return remove(rest);
    } catch (const std::invalid_argument& error) {
        return fail(error.what());
    }
    return usage();
}

int DefaultsCommand::read(const std::vector<std::string>& arguments) {
    // The boolean form needs exactly three arguments with the flag last, and prints 1 or 0 from
    // toBool of the stored value.
    const bool asBoolean = arguments.size() == 3 && (arguments[2] == "-bool" || arguments[2] == "-boolean");
    if (arguments.size() != 2 && !asBoolean) return usage();
    const std::string& domain = arguments[0];
    const std::string& key = arguments[1];
    Defaults defaults(domain);
    // Only user values are looked at, so a key with no stored value is reported missing.
    const plist::Value value = defaults.userValue(key);
    if (value.isNull()) return fail("the key " + key + " does not exist in the domain " + domain);
    out_ << (asBoolean ? std::string(value.toBool() ? "1" : "0") : printedValue(value)) << '\n';
    return 0;
}

int DefaultsCommand::write(const std::vector<std::string>& arguments) {
    std::optional<plist::Value> value;
    // Three arguments store the value as a string; four read it by the type flag in arguments[2].
    if (arguments.size() == 3)
        value = plist::Value(arguments[2]);
    else if (arguments.size() == 4)
        value = typedValue(arguments[2], arguments[3]);
    else
        return usage();
    // Only the four-argument form can get here empty, so the message names the value text and its
    // flag, e.g. write D K -int 12abc gives "cannot read "12abc" as a value of type -int".
    if (!value) return fail("cannot read \"" + arguments.back() + "\" as a value of type " + arguments[2]);
    const std::string& domain = arguments[0];
    Defaults defaults(domain);
    if (!defaults.setValue(arguments[1], std::move(*value)))
        return fail("could not write the domain " + domain);
    return 0;
}

int DefaultsCommand::remove(const std::vector<std::string>& arguments) {
    if (arguments.size() == 1) return removeDomain(arguments[0]);
    if (arguments.size() != 2) return usage();
    const std::string& domain = arguments[0];
    const std::string& key = arguments[1];
    Defaults defaults(domain);
    // A missing key is an error, not a silent success.
    if (defaults.userValue(key).isNull())
        return fail("the key " + key + " does not exist in the domain " + domain);
    if (!defaults.removeValue(key)) return fail("could not write the domain " + domain);
    return 0;
}

int DefaultsCommand::removeDomain(const std::string& domain) {
    Defaults defaults(domain);
    std::error_code error;
    // With the error_code overload remove does not throw: false with no error means no file
    // existed, false with an error means it could not be deleted.
    if (!std::filesystem::remove(defaults.path(), error)) {
        if (error) return fail("could not delete the domain " + domain + ": " + error.message());
        return fail("the domain " + domain + " does not exist");
    }
    return 0;
}

std::string DefaultsCommand::printedValue(const plist::Value& value) {
    switch (value.type()) {
    case plist::Value::Type::Boolean: return *value.asBoolean() ? "1" : "0";
    case plist::Value::Type::Integer: return std::to_string(*value.asInteger());
    case plist::Value::Type::Real: return realText(*value.asReal());
    case plist::Value::Type::String: return *value.asString();
    case plist::Value::Type::Date: return plist::IsoDate::format(*value.asDate());
    case plist::Value::Type::Null: return "";
    // Arrays, dictionaries and any other type are printed as property-list XML.
    default: return propertyListText(value);
    }
}

std::optional<plist::Value> DefaultsCommand::typedValue(const std::string& type, const std::string& text) {
    if (type == "-string") return plist::Value(text);
    if (type == "-bool" || type == "-boolean") {
        if (auto boolean = parsedBoolean(text)) return plist::Value(*boolean);
        return std::nullopt;
    }
    if (type == "-int" || type == "-integer") {
        if (auto integer = parsedNumber<std::int64_t>(text)) return plist::Value(*integer);
        return std::nullopt;
    }
    if (type == "-float" || type == "-real") {
        if (auto real = parsedNumber<double>(text)) return plist::Value(*real);
        return std::nullopt;
    }
    // Any other flag is refused the same way as unreadable text.
    return std::nullopt;
}

int DefaultsCommand::fail(const std::string& message) {
    err_ << "defaults: " << message << '\n';
    return 1;
}

int DefaultsCommand::usage() {
    return fail(
        "usage: defaults read DOMAIN KEY [-bool] | write DOMAIN KEY [-string|-int|-float|-bool] VALUE | "
        "delete DOMAIN [KEY]");
}

}  // namespace platform
