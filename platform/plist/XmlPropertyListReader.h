#pragma once

#include "Value.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::plist {

// Reads an XML property list: an optional XML declaration, DOCTYPE, comments and processing
// instructions, then <plist> holding exactly one value. Values: <dict> (<key> then a value,
// repeated; a repeated key keeps its last value), <array>, <string>, <integer> (decimal,
// int64 range), <real> (also "inf" and "nan"), <true/>, <false/>, <data> (base64, whitespace
// allowed), <date> ("YYYY-MM-DDTHH:MM:SSZ"). Text may hold the five named entities, numeric
// character references (written out as UTF-8), comments and CDATA sections; line ends
// become "\n" as in any XML reader. Bytes that are not valid UTF-8 are kept as they are.
//
// Hostile input is safe: containers nest at most kMaximumDepth deep, and every fault gives an
// error, never a crash.
class XmlPropertyListReader {
public:
    static constexpr int kMaximumDepth = 256;

    // The document's value, or nullopt with `error` set to "line N: what is wrong".
    static std::optional<Value> read(std::string_view document, std::string& error);

private:
    struct Tag {
        std::string name;
        std::size_t offset = 0;
        bool closing = false;
        bool empty = false;  // <name/>
    };
    struct Failure {
        std::size_t offset;
        std::string message;
    };

    explicit XmlPropertyListReader(std::string_view document);

    Value readDocument();
    void skipProlog();
    void skipMisc();
    bool skipMarkupOtherThanElements(bool doctypeAllowed);
    void skipDelimited(std::string_view open, std::string_view end, const char* what);
    void skipDoctype();
    void skipWhitespace();
    Tag readTag();
    void skipAttributes(Tag& tag);
    std::string readName();

    Value readValue(const Tag& open, int depth);
    Array readArray(const Tag& open, int depth);
    Dictionary readDictionary(const Tag& open, int depth);
    Tag readChildTag(const Tag& parent);
    void expectClosing(const Tag& closing, const Tag& open) const;
    std::string readText(const Tag& open);
    static void appendWithLineEnds(std::string_view raw, std::string& out);
    void appendDecoded(std::string_view raw, std::size_t offset, std::string& out) const;
    std::size_t appendReference(std::string_view raw, std::size_t ampersand,
                                std::size_t offset, std::string& out) const;
    void readEmptyContent(const Tag& open);

    std::int64_t integerFrom(std::string_view text, const Tag& open) const;
    double realFrom(std::string_view text, const Tag& open) const;

    bool atEnd() const { return position_ >= text_.size(); }
    bool lookingAt(std::string_view prefix) const;
    [[noreturn]] void fail(std::size_t offset, const std::string& message) const;
    [[noreturn]] void failUnclosed(const Tag& open) const;
    std::size_t lineOf(std::size_t offset) const;

    std::string_view text_;
    std::size_t position_ = 0;
};

}  // namespace platform::plist
