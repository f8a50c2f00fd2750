#pragma once

#include "Value.h"

#include <string>
#include <string_view>

namespace platform::plist {

// Writes the conventional XML property-list form: XML declaration, the standard DOCTYPE,
// <plist version="1.0">, one element per line indented with tabs, dictionary keys in byte
// order.
//
// Reading the text back gives an equal value, with these limits of the format:
// - null has no XML form: a null array element or dictionary member is left out, and a null
//   root gives a <plist> with no value, which reading rejects;
// - dates keep whole seconds only, within the years 0000 to 9999 (see IsoDate);
// - a real that is not a number reads back as not a number (which never compares equal).
// Reals are written in the shortest form that reads back to the same double ("0.1", "3",
// "-0", "1e+300", "inf"); the <real> element keeps them reals. Strings are written byte for
// byte except for &, <, > and control characters, which become references; bytes that are
// not UTF-8 are kept as they are.
class XmlPropertyListWriter {
public:
    static std::string write(const Value& value);

private:
    explicit XmlPropertyListWriter(std::string& out);

    void writeValue(const Value& value, int depth);
    void writeData(const Data& bytes, int depth);
    void writeArray(const Array& array, int depth);
    void writeDictionary(const Dictionary& dictionary, int depth);
    void indent(int depth);
    void line(int depth, std::string_view text);
    void leaf(int depth, std::string_view tag, std::string_view content);

    static bool hasWritableElement(const Array& array);
    static bool hasWritableMember(const Dictionary& dictionary);
    static std::string realText(double number);
    static std::string escaped(std::string_view text);

    std::string& out_;
};

}  // namespace platform::plist
