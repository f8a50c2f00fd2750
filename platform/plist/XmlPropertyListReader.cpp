/*
 * Parses an XML property list in one forward pass over a borrowed string_view and builds a Value
 * tree by recursive descent. read makes a reader, runs readDocument, and catches the Failure that
 * every error path throws through fail, turning its byte offset into a line number. readDocument
 * skips the prolog, checks the <plist> root and hands its single child to readValue. readValue
 * dispatches on the tag name: containers go to readArray or readDictionary, and leaves go to
 * readText plus a conversion. All methods share position_, which each step leaves just past what
 * it consumed, so calls must follow document order.
 */
#include "XmlPropertyListReader.h"

#include "Base64.h"
#include "IsoDate.h"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace platform::plist {

namespace {

// Checked only at offset 0, before the prolog; the same bytes later in the document are not
// skipped.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Upper bound for document text echoed by quoted, so a huge stray string cannot flood an error
// message.
constexpr std::size_t kLongestQuotedText = 40;
// Largest distance allowed from '&' to ';'; in the example, the longest numeric reference has its
// ';' 11 characters after the '&'.
constexpr std::size_t kLongestReference = 12;  // "&#x0010FFFF;"

// Only these four characters count as XML whitespace; other control bytes are text.
bool isXmlWhitespace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// ASCII only, so a tag name ends at any other byte, and an empty name is reported as a malformed
// tag.
bool isNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '-' || c == '_' || c == ':' || c == '.';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isXmlWhitespace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isXmlWhitespace(text.back())) text.remove_suffix(1);
    return text;
}

// Outside text shown in an error: one line, bounded length.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    // Each control byte, newlines included, becomes '?'; bytes of 0x80 and up pass through
    // unchanged.
    for (char c : text.substr(0, kLongestQuotedText))
        out += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
    if (text.size() > kLongestQuotedText) out += "...";
    return out + "\"";
}

// Encodes a code point already checked by numericReference as one to four UTF-8 bytes; for
// example, U+00E9 gives 0xC3 (0xC0 | 0xE9 >> 6) then 0xA9 (0x80 | 0xE9 & 0x3F).
void appendUtf8(char32_t codePoint, std::string& out) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

// Parses what follows '#' in a character reference: decimal, or hexadecimal after 'x' or 'X'. The
// whole body must be digits, so '&#;', '&#x;', '&#12a;', a '-' sign and values overflowing uint32
// all give nullopt. Values above 0x10FFFF or in the surrogate range 0xD800 to 0xDFFF are refused,
// since they have no UTF-8 form.
std::optional<char32_t> numericReference(std::string_view body) {
    int base = 10;
    if (!body.empty() && (body.front() == 'x' || body.front() == 'X')) {
        base = 16;
        body.remove_prefix(1);
    }
    std::uint32_t codePoint = 0;
    auto result = std::from_chars(body.data(), body.data() + body.size(), codePoint, base);
    if (body.empty() || result.ec != std::errc() || result.ptr != body.data() + body.size())
        return std::nullopt;
    if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return std::nullopt;
    return static_cast<char32_t>(codePoint);
}

// Only the five predefined XML entities; any other name is an error in appendReference.
std::optional<char> namedEntity(std::string_view name) {
    if (name == "amp") return '&';
    if (name == "lt") return '<';
    if (name == "gt") return '>';
    if (name == "quot") return '"';
    if (name == "apos") return '\'';
    return std::nullopt;
}

}  // namespace

// The reader lives only for this call, and its text_ borrows document. On success error is
// cleared; on failure it gets the message prefixed by the line holding the failure's offset.
std::optional<Value> XmlPropertyListReader::read(std::string_view document, std::string& error) {
    XmlPropertyListReader reader(document);
    try {
        Value value = reader.readDocument();
        error.clear();
        return value;
    } catch (const Failure& failure) {
        error = "line " + std::to_string(reader.lineOf(failure.offset)) + ": " + failure.message;
        return std::nullopt;
    }
}

XmlPropertyListReader::XmlPropertyListReader(std::string_view document) : text_(document) {}

Value XmlPropertyListReader::readDocument() {
    if (lookingAt(kByteOrderMark)) position_ += kByteOrderMark.size();
    skipProlog();
    // Empty or comment-only input ends here, e.g. a document holding just an XML declaration.
    if (atEnd()) fail(position_, "no <plist> element");
    if (text_[position_] != '<') fail(position_, "unexpected text before <plist>");
    Tag plist = readTag();
    if (plist.closing) fail(plist.offset, "unexpected closing tag </" + plist.name + ">");
    if (plist.name != "plist")
        fail(plist.offset, "the root element is <" + plist.name + ">, not <plist>");
    // <plist/> is rejected because the root must carry exactly one value.
    if (plist.empty) fail(plist.offset, "<plist> holds no value");

    Tag first = readChildTag(plist);
    // A closing tag first means <plist></plist>; expectClosing runs first so a mismatched tag such
    // as </dict> is reported as such.
    if (first.closing) {
        expectClosing(first, plist);
        fail(first.offset, "<plist> holds no value");
    }
    // The root value sits at depth 1, so kMaximumDepth containers may nest, the outermost one
    // included.
    Value value = readValue(first, 1);
    Tag after = readChildTag(plist);
    // Only the closing tag may follow the value; a second opening tag is an error.
    if (!after.closing) fail(after.offset, "<plist> holds more than one value");
    expectClosing(after, plist);

    // Trailing whitespace, comments and processing instructions are allowed; a DOCTYPE here is
    // not, since skipMisc passes false.
    skipMisc();
    if (!atEnd()) fail(position_, "unexpected content after </plist>");
    return value;
}

void XmlPropertyListReader::skipProlog() {
    // Several of these items may appear in any order; the loop ends at the first thing that is
    // none of them.
    while (skipMarkupOtherThanElements(true)) {
    }
}

void XmlPropertyListReader::skipMisc() {
    while (skipMarkupOtherThanElements(false)) {
    }
}

// Skips whitespace and one comment, processing instruction or (when allowed) DOCTYPE;
// false when none of them was there.
bool XmlPropertyListReader::skipMarkupOtherThanElements(bool doctypeAllowed) {
    skipWhitespace();
    if (lookingAt("<!--")) {
        skipDelimited("<!--", "-->", "comment");
    } else if (lookingAt("<?")) {
        skipDelimited("<?", "?>", "processing instruction");
    } else if (doctypeAllowed && lookingAt("<!DOCTYPE")) {
        skipDoctype();
    } else if (lookingAt("<!")) {
        fail(position_, "unexpected markup " + quoted(text_.substr(position_, 12)));
    } else {
        return false;
    }
    return true;
}

// At `open`: skips to just past `end`.
void XmlPropertyListReader::skipDelimited(std::string_view open, std::string_view end,
                                          const char* what) {
    std::size_t start = position_;
    // The search for `end` starts after `open`, so '<?>' is not taken as a finished processing
    // instruction; the content itself is not inspected.
    std::size_t found = text_.find(end, position_ + open.size());
    if (found == std::string_view::npos) fail(start, std::string("unterminated ") + what);
    position_ = found + end.size();
}

// The DOCTYPE may carry an internal subset in brackets, whose declarations hold '>' too.
void XmlPropertyListReader::skipDoctype() {
    std::size_t start = position_;
    // quote holds the quote character of an open literal; '[', ']' and '>' inside it are ignored.
    char quote = 0;
    int bracketDepth = 0;
    for (++position_; position_ < text_.size(); ++position_) {
        char c = text_[position_];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[') {
            ++bracketDepth;
        } else if (c == ']') {
            --bracketDepth;
        } else if (c == '>' && bracketDepth <= 0) {
            ++position_;
            return;
        }
    }
    // Reported at the '<' of '<!DOCTYPE', so the line given is where the declaration began.
    fail(start, "unterminated DOCTYPE");
}

void XmlPropertyListReader::skipWhitespace() {
    while (!atEnd() && isXmlWhitespace(text_[position_])) ++position_;
}

// At '<': reads <name attributes>, <name attributes/> or </name>.
XmlPropertyListReader::Tag XmlPropertyListReader::readTag() {
    Tag tag;
    // offset is the '<', used by every error about this tag and by lineOf.
    tag.offset = position_++;
    if (!atEnd() && text_[position_] == '/') {
        tag.closing = true;
        ++position_;
    }
    tag.name = readName();
    // A '<' followed by a non-name character, as in '< dict>' or '<>', gives an empty name.
    if (tag.name.empty()) fail(tag.offset, "malformed tag " + quoted(text_.substr(tag.offset, 12)));
    skipAttributes(tag);
    // '</name/>' is refused here; skipAttributes already refuses any attribute on a closing tag.
    if (tag.closing && tag.empty) fail(tag.offset, "malformed closing tag </" + tag.name + "/>");
    return tag;
}

// Steps over attributes without keeping them, so <plist version="1.0"> and any others are accepted
// and ignored. Each must be name = quoted value, with either kind of quote, and the value ends at
// the next matching quote without entity decoding. Sets tag.empty for '/>'.
void XmlPropertyListReader::skipAttributes(Tag& tag) {
    while (true) {
        skipWhitespace();
        // Reported at the tag's '<', e.g. for a document that ends in '<dict'.
        if (atEnd()) fail(tag.offset, "unexpected end of document inside <" + tag.name + ">");
        char c = text_[position_];
        if (c == '>') {
            ++position_;
            return;
        }
        if (c == '/' && lookingAt("/>")) {
            position_ += 2;
            tag.empty = true;
            return;
        }
        // A closing tag gets here only when something other than '>' follows its name.
        if (tag.closing || readName().empty()) fail(tag.offset, "malformed tag <" + tag.name + ">");
        skipWhitespace();
        if (!lookingAt("=")) fail(tag.offset, "malformed attribute in <" + tag.name + ">");
        ++position_;
        skipWhitespace();
        if (atEnd() || (text_[position_] != '"' && text_[position_] != '\''))
            fail(tag.offset, "malformed attribute in <" + tag.name + ">");
        std::size_t closingQuote = text_.find(text_[position_], position_ + 1);
        if (closingQuote == std::string_view::npos)
            fail(tag.offset, "unterminated attribute in <" + tag.name + ">");
        position_ = closingQuote + 1;
    }
}

std::string XmlPropertyListReader::readName() {
    // Returns an empty string, consuming nothing, when the current byte is no name character.
    std::size_t start = position_;
    while (!atEnd() && isNameCharacter(text_[position_])) ++position_;
    return std::string(text_.substr(start, position_ - start));
}

Value XmlPropertyListReader::readValue(const Tag& open, int depth) {
    const std::string& name = open.name;
    if (name == "dict" || name == "array") {
        // Depth grows only through containers, since leaves cannot hold elements; with the root at
        // 1, the 257th nested container fails at its opening tag.
        if (depth > kMaximumDepth)
            fail(open.offset, "nesting deeper than " + std::to_string(kMaximumDepth) + " levels");
        if (name == "dict") return readDictionary(open, depth);
        return readArray(open, depth);
    }
    if (name == "string") return readText(open);
    // Numbers are first read as text, so entities, CDATA and comments inside them are allowed
    // before conversion.
    if (name == "integer") return integerFrom(readText(open), open);
    if (name == "real") return realFrom(readText(open), open);
    if (name == "true" || name == "false") {
        // <true/>, <true></true> and <true> </true> are all accepted; any other content is an
        // error.
        readEmptyContent(open);
        return name == "true";
    }
    if (name == "date") {
        std::string text = readText(open);
        // Whitespace around the date is trimmed before parsing; the message shows the untrimmed
        // text.
        auto date = IsoDate::parse(trimmed(text));
        if (!date) fail(open.offset, "bad date " + quoted(text));
        return *date;
    }
    if (name == "data") {
        // The decoded text, whitespace included, goes to Base64::decode unchanged.
        auto bytes = Base64::decode(readText(open));
        if (!bytes) fail(open.offset, "bad base64 in <data>");
        return std::move(*bytes);
    }
    // <key> gets its own message because it is valid only where readDictionary reads it.
    if (name == "key") fail(open.offset, "<key> outside a <dict>");
    fail(open.offset, "unknown tag <" + name + ">");
}

Array XmlPropertyListReader::readArray(const Tag& open, int depth) {
    Array array;
    // <array/> gives an empty array without looking for a closing tag; otherwise children are read
    // until a closing tag, which must name the array.
    if (open.empty) return array;
    while (true) {
        Tag child = readChildTag(open);
        if (child.closing) {
            expectClosing(child, open);
            return array;
        }
        array.push_back(readValue(child, depth + 1));
    }
}

Dictionary XmlPropertyListReader::readDictionary(const Tag& open, int depth) {
    Dictionary dictionary;
    if (open.empty) return dictionary;
    // Pairs are read strictly as <key> then one value, and insert_or_assign lets a repeated key
    // keep its last value: keys a, a with values 1, 2 give {a: 2}.
    while (true) {
        Tag keyTag = readChildTag(open);
        if (keyTag.closing) {
            expectClosing(keyTag, open);
            return dictionary;
        }
        if (keyTag.name != "key")
            fail(keyTag.offset, "expected <key> in <dict>, found <" + keyTag.name + ">");
        // The key is decoded like any text, so '&amp;' in a key becomes '&', and <key/> gives the
        // empty key.
        std::string key = readText(keyTag);
        Tag valueTag = readChildTag(open);
        // A missing value is reported at the key's offset, so the line shown is the key's.
        if (valueTag.closing || valueTag.name == "key")
            fail(keyTag.offset, "key " + quoted(key) + " has no value");
        dictionary.insert_or_assign(std::move(key), readValue(valueTag, depth + 1));
    }
}

// The next element tag inside a container, past whitespace and comments.
XmlPropertyListReader::Tag XmlPropertyListReader::readChildTag(const Tag& parent) {
    // Skips whitespace, comments and processing instructions between children; DOCTYPE and other
    // '<!' markup here are errors.
    skipMisc();
    // Running out of text means the parent never closed; the message names the line where it
    // opened.
    if (atEnd()) failUnclosed(parent);
    if (text_[position_] != '<') {
        // With no later '<', end is npos and substr keeps the rest of the text; quoted then cuts
        // what is shown.
        std::size_t end = text_.find('<', position_);
        std::string_view stray = trimmed(text_.substr(position_, end - position_));
        fail(position_, "unexpected text " + quoted(stray) + " in <" + parent.name + ">");
    }
    return readTag();
}

void XmlPropertyListReader::expectClosing(const Tag& closing, const Tag& open) const {
    if (closing.name != open.name)
        fail(closing.offset, "mismatched closing tag </" + closing.name + "> for <" + open.name +
                                 "> on line " + std::to_string(lineOf(open.offset)));
}

// Character content up to the closing tag of `open`.
std::string XmlPropertyListReader::readText(const Tag& open) {
    // Gathers decoded text in pieces: each plain run up to a '<', then a CDATA section, comment or
    // processing instruction, until the closing tag of open. Any opening tag inside is an error,
    // so leaves cannot hold elements; a self-closing open gives an empty string without reading
    // on.
    std::string text;
    if (open.empty) return text;
    while (true) {
        std::size_t markup = text_.find('<', position_);
        if (markup == std::string_view::npos) failUnclosed(open);
        // The run's offset is passed so a bad reference is reported on its own line.
        appendDecoded(text_.substr(position_, markup - position_), position_, text);
        position_ = markup;
        if (lookingAt("<![CDATA[")) {
            std::size_t start = position_;
            std::size_t content = start + std::string_view("<![CDATA[").size();
            std::size_t end = text_.find("]]>", content);
            if (end == std::string_view::npos) fail(start, "unterminated CDATA section");
            // CDATA content is taken literally, '&' and '<' included, but its line ends are still
            // normalized.
            appendWithLineEnds(text_.substr(content, end - content), text);
            position_ = end + 3;
        } else if (lookingAt("<!--")) {
            skipDelimited("<!--", "-->", "comment");
        } else if (lookingAt("<?")) {
            skipDelimited("<?", "?>", "processing instruction");
        } else {
            Tag tag = readTag();
            if (!tag.closing)
                fail(tag.offset, "unexpected <" + tag.name + "> inside <" + open.name + ">");
            expectClosing(tag, open);
            return text;
        }
    }
}

// A CR LF pair or a lone CR ends a line as a single LF, as in any XML reader.
void XmlPropertyListReader::appendWithLineEnds(std::string_view raw, std::string& out) {
    // For example "a\r\nb\rc" gives "a\nb\nc": the CR of a pair is dropped and its LF kept, and a
    // lone CR becomes LF.
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\r')
            out += raw[i];
        else if (i + 1 >= raw.size() || raw[i + 1] != '\n')
            out += '\n';
    }
}

void XmlPropertyListReader::appendDecoded(std::string_view raw, std::size_t offset,
                                          std::string& out) const {
    // Alternates between references and plain runs; each run ends at the next '&' and goes through
    // appendWithLineEnds whole.
    for (std::size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '&') {
            // appendReference returns the index of ';', and the loop's ++i moves past it.
            i = appendReference(raw, i, offset, out);
        } else {
            std::size_t ampersand = raw.find('&', i);
            if (ampersand == std::string_view::npos) ampersand = raw.size();
            appendWithLineEnds(raw.substr(i, ampersand - i), out);
            // Set one before the '&' or the end, so the loop's ++i lands on it.
            i = ampersand - 1;
        }
    }
}

// Decodes the reference at raw[ampersand]; gives the index of its ';'.
std::size_t XmlPropertyListReader::appendReference(std::string_view raw, std::size_t ampersand,
                                                   std::size_t offset, std::string& out) const {
    // A missing ';', or one more than kLongestReference past the '&', makes it unterminated; so a
    // bare '&' in text, as in 'a & b', is an error.
    std::size_t semicolon = raw.find(';', ampersand);
    if (semicolon == std::string_view::npos || semicolon - ampersand > kLongestReference)
        fail(offset + ampersand, "unterminated entity reference");
    std::string_view body = raw.substr(ampersand + 1, semicolon - ampersand - 1);
    // body is the text between '&' and ';', e.g. '#x41' or 'amp'.
    if (!body.empty() && body.front() == '#') {
        auto codePoint = numericReference(body.substr(1));
        if (!codePoint)
            fail(offset + ampersand, "bad character reference &" + std::string(body) + ";");
        // Numeric references may yield any code point, control characters included, which is how
        // the writer's escaped control bytes come back.
        appendUtf8(*codePoint, out);
    } else {
        auto character = namedEntity(body);
        if (!character) fail(offset + ampersand, "unknown entity &" + std::string(body) + ";");
        out += *character;
    }
    return semicolon;
}

void XmlPropertyListReader::readEmptyContent(const Tag& open) {
    // Comments and whitespace are allowed in an element that must be empty, since the decoded text
    // is trimmed before the check.
    std::string content = readText(open);
    if (!trimmed(content).empty())
        fail(open.offset, "<" + open.name + "> must be empty, holds " + quoted(content));
}

std::int64_t XmlPropertyListReader::integerFrom(std::string_view text, const Tag& open) const {
    std::string_view digits = trimmed(text);
    // from_chars takes no leading '+', so one is stripped first; '+-5' keeps its '+' and fails as
    // a bad integer. Only decimal is read, so '0x10' fails, and '9223372036854775808' is out of
    // range.
    if (digits.size() > 1 && digits.front() == '+' && digits[1] != '-') digits.remove_prefix(1);
    std::int64_t number = 0;
    auto result = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // The range check comes first, so an over-long number gets the more specific message.
    if (result.ec == std::errc::result_out_of_range)
        fail(open.offset, "integer " + quoted(digits) + " is out of range");
    if (digits.empty() || result.ec != std::errc() || result.ptr != digits.data() + digits.size())
        fail(open.offset, "bad integer " + quoted(text));
    return number;
}

double XmlPropertyListReader::realFrom(std::string_view text, const Tag& open) const {
    std::string_view digits = trimmed(text);
    // Same rules as integerFrom; from_chars in its general format also reads exponents such as
    // '1e+300' and the words 'inf' and 'nan'.
    if (digits.size() > 1 && digits.front() == '+' && digits[1] != '-') digits.remove_prefix(1);
    double number = 0;
    auto result = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (result.ec == std::errc::result_out_of_range)
        fail(open.offset, "real " + quoted(digits) + " is out of range");
    if (digits.empty() || result.ec != std::errc() || result.ptr != digits.data() + digits.size())
        fail(open.offset, "bad real " + quoted(text));
    return number;
}

bool XmlPropertyListReader::lookingAt(std::string_view prefix) const {
    // position_ is clamped so the check gives false past the end instead of indexing out of range.
    return text_.substr(std::min(position_, text_.size())).starts_with(prefix);
}

void XmlPropertyListReader::fail(std::size_t offset, const std::string& message) const {
    // Every error leaves through this exception, and read is the only place that catches it, so a
    // failure deep in the recursion unwinds straight back there.
    throw Failure{offset, message};
}

void XmlPropertyListReader::failUnclosed(const Tag& open) const {
    // The offset is the end of the document, so the line reported is the last one; the message
    // adds the line where open began.
    fail(text_.size(), "unexpected end of document: <" + open.name + "> opened on line " +
                           std::to_string(lineOf(open.offset)) + " is not closed");
}

std::size_t XmlPropertyListReader::lineOf(std::size_t offset) const {
    std::string_view before = text_.substr(0, offset);
    return 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
}

}  // namespace platform::plist
