/*
 * Turns a Value into XML property-list text through a recursive walk that appends to one
 * caller-owned string. write emits the fixed header, has writeValue place the root at depth 0, and
 * closes <plist>. writeValue picks a writer for each type, and containers call it again one tab
 * deeper. Nulls produce no output, and containers holding only nulls take the short empty form.
 */
#include "XmlPropertyListWriter.h"

#include "Base64.h"
#include "IsoDate.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace platform::plist {

namespace {

// Base64 text is cut into lines of this many characters, each at the depth of the <data> tags; 136
// characters give two lines.
constexpr std::size_t kBase64LineLength = 68;

}  // namespace

XmlPropertyListWriter::XmlPropertyListWriter(std::string& out) : out_(out) {}

void XmlPropertyListWriter::writeValue(const Value& value, int depth) {
    switch (value.type()) {
        // Nothing is written here, so a null root leaves <plist> empty.
        case Value::Type::Null: return;
        case Value::Type::Boolean:
            line(depth, *value.asBoolean() ? "<true/>" : "<false/>");
            return;
        case Value::Type::Integer:
            leaf(depth, "integer", std::to_string(*value.asInteger()));
            return;
        case Value::Type::Real: leaf(depth, "real", realText(*value.asReal())); return;
        case Value::Type::String: leaf(depth, "string", escaped(*value.asString())); return;
        case Value::Type::Data: writeData(*value.asData(), depth); return;
        case Value::Type::Date: leaf(depth, "date", IsoDate::format(*value.asDate())); return;
        case Value::Type::Array: writeArray(*value.asArray(), depth); return;
        case Value::Type::Dictionary: writeDictionary(*value.asDictionary(), depth); return;
    }
}

void XmlPropertyListWriter::indent(int depth) {
    out_.append(static_cast<std::size_t>(depth), '\t');
}

void XmlPropertyListWriter::line(int depth, std::string_view text) {
    indent(depth);
    out_ += text;
    out_ += '\n';
}

void XmlPropertyListWriter::leaf(int depth, std::string_view tag, std::string_view content) {
    indent(depth);
    out_ += '<';
    out_ += tag;
    out_ += '>';
    out_ += content;
    out_ += "</";
    out_ += tag;
    out_ += ">\n";
}

void XmlPropertyListWriter::writeData(const Data& bytes, int depth) {
    // Empty data stays on one line rather than getting an empty base64 line.
    if (bytes.empty()) {
        line(depth, "<data></data>");
        return;
    }
    line(depth, "<data>");
    std::string text = Base64::encode(bytes);
    for (std::size_t start = 0; start < text.size(); start += kBase64LineLength)
        line(depth, std::string_view(text).substr(start, kBase64LineLength));
    line(depth, "</data>");
}

void XmlPropertyListWriter::writeArray(const Array& array, int depth) {
    // An array holding only nulls would write no elements, so it takes the short form.
    if (!hasWritableElement(array)) {
        line(depth, "<array/>");
        return;
    }
    line(depth, "<array>");
    for (const Value& element : array) writeValue(element, depth + 1);
    line(depth, "</array>");
}

void XmlPropertyListWriter::writeDictionary(const Dictionary& dictionary, int depth) {
    if (!hasWritableMember(dictionary)) {
        line(depth, "<dict/>");
        return;
    }
    line(depth, "<dict>");
    for (const auto& [key, member] : dictionary) {
        // A null member is skipped together with its key, since a key without a value would not
        // read back.
        if (member.isNull()) continue;
        leaf(depth + 1, "key", escaped(key));
        writeValue(member, depth + 1);
    }
    line(depth, "</dict>");
}

bool XmlPropertyListWriter::hasWritableElement(const Array& array) {
    for (const Value& element : array)
        if (!element.isNull()) return true;
    return false;
}

bool XmlPropertyListWriter::hasWritableMember(const Dictionary& dictionary) {
    for (const auto& entry : dictionary)
        if (!entry.second.isNull()) return true;
    return false;
}

std::string XmlPropertyListWriter::realText(double number) {
    // Spelled out here so a NaN of either sign is written as 'nan'.
    if (std::isnan(number)) return "nan";
    if (std::isinf(number)) return number > 0 ? "inf" : "-inf";
    char text[64];
    // to_chars without a format gives the shortest text that reads back to the same double, and 64
    // bytes hold any such text.
    auto result = std::to_chars(text, text + sizeof text, number);
    return std::string(text, result.ptr);
}

// Control characters cannot appear literally in XML text; the reader takes them back
// from numeric references. Carriage returns too, since XML readers turn them into
// line feeds.
std::string XmlPropertyListWriter::escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Quotes need no escaping, since only element text is written.
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default:
                // The unsigned cast keeps bytes of 0x80 and up, which belong to multi-byte UTF-8,
                // out of this branch. '\r' becomes '&#xD;' and 0x01 becomes '&#x1;'; the 8-byte
                // buffer fits the longest form, '&#x1F;', plus its terminator.
                if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') {
                    char reference[8];
                    std::snprintf(reference, sizeof reference, "&#x%X;",
                                  static_cast<unsigned>(static_cast<unsigned char>(c)));
                    out += reference;
                } else {
                    out += c;
                }
        }
    }
    return out;
}

std::string XmlPropertyListWriter::write(const Value& value) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n";
    // The root is written at depth 0, so its elements sit flush with <plist>.
    XmlPropertyListWriter(out).writeValue(value, 0);
    out += "</plist>\n";
    return out;
}

}  // namespace platform::plist
