#pragma once

#include <compare>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace platform::plist {

// A point in time, as property lists store it (whole seconds survive an XML round trip).
struct Date {
    double secondsSince1970 = 0;
    auto operator<=>(const Date&) const = default;
};

class Value;
using Array = std::vector<Value>;
using Dictionary = std::map<std::string, Value, std::less<>>;
using Data = std::vector<std::uint8_t>;

// One property-list value: null, boolean, integer, real, UTF-8 string, data, date,
// array or dictionary. Plain value semantics: copies are deep.
class Value {
public:
    enum class Type { Null, Boolean, Integer, Real, String, Data, Date, Array, Dictionary };

    Value() = default;
    Value(bool b) : storage_(b) {}
    Value(int i) : storage_(std::int64_t{i}) {}
    Value(long i) : storage_(std::int64_t{i}) {}
    Value(long long i) : storage_(std::int64_t{i}) {}
    Value(unsigned i) : storage_(std::int64_t{i}) {}
    Value(double d) : storage_(d) {}
    Value(std::string s) : storage_(std::move(s)) {}
    Value(std::string_view s) : storage_(std::string(s)) {}
    Value(const char* s) : storage_(std::string(s)) {}
    Value(plist::Data d) : storage_(std::move(d)) {}
    Value(plist::Date d) : storage_(d) {}
    Value(plist::Array a) : storage_(std::move(a)) {}
    Value(plist::Dictionary d) : storage_(std::move(d)) {}

    Type type() const { return static_cast<Type>(storage_.index()); }
    bool isNull() const { return type() == Type::Null; }

    // Typed views: null when the value holds another type.
    const bool* asBoolean() const { return std::get_if<bool>(&storage_); }
    const std::int64_t* asInteger() const { return std::get_if<std::int64_t>(&storage_); }
    const double* asReal() const { return std::get_if<double>(&storage_); }
    const std::string* asString() const { return std::get_if<std::string>(&storage_); }
    const plist::Data* asData() const { return std::get_if<plist::Data>(&storage_); }
    const plist::Date* asDate() const { return std::get_if<plist::Date>(&storage_); }
    const plist::Array* asArray() const { return std::get_if<plist::Array>(&storage_); }
    const plist::Dictionary* asDictionary() const { return std::get_if<plist::Dictionary>(&storage_); }
    std::string* asString() { return std::get_if<std::string>(&storage_); }
    plist::Array* asArray() { return std::get_if<plist::Array>(&storage_); }
    plist::Dictionary* asDictionary() { return std::get_if<plist::Dictionary>(&storage_); }

    // Lenient readings, as settings edited by hand need them.
    // Integer: integers; reals truncated; booleans 0/1; strings by their leading decimal
    // integer ("12abc" is 12, "abc" is 0); anything else 0.
    std::int64_t toInteger() const;
    // Real: as toInteger, but keeps fractions.
    double toReal() const;
    // Boolean: booleans; non-zero numbers; strings "YES"/"true"/"y" (any case) or a non-zero
    // leading integer; anything else false.
    bool toBool() const;
    // String: the string itself, else empty.
    std::string toString() const;

    // Dictionary member by key; null when this is no dictionary or the key is absent.
    const Value* find(std::string_view key) const;

    bool operator==(const Value& other) const { return storage_ == other.storage_; }

private:
    std::variant<std::monostate, bool, std::int64_t, double, std::string, plist::Data,
                 plist::Date, plist::Array, plist::Dictionary>
        storage_;
};

const char* typeName(Value::Type type);

}  // namespace platform::plist
