#pragma once

#include "Value.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace platform {

// The `defaults` command: reads, writes and deletes the values of a preferences domain in the
// shared store (Defaults), for programs that change another program's preferences through a
// command line.
//
//   read DOMAIN KEY [-bool]                   prints the value; -bool prints it as 1 or 0
//   write DOMAIN KEY [-TYPE] VALUE            TYPE: string, int(eger), float/real, bool(ean)
//   delete DOMAIN KEY                         removes the key
//   delete DOMAIN                             removes the whole domain
//
// Domain names match the store's files whatever their case. run() returns the exit status:
// 0 on success, 1 with one message line on the error stream otherwise (usage, a missing key
// or domain, a value that does not parse, a store that cannot be written).
class DefaultsCommand {
public:
    DefaultsCommand(std::ostream& out, std::ostream& err);

    int run(const std::vector<std::string>& arguments);

    // The value as `read` prints it: booleans 1 or 0, numbers in decimal, strings as they
    // are, dates in ISO 8601, data, arrays and dictionaries as an XML property list.
    static std::string printedValue(const plist::Value& value);

    // VALUE read as TYPE ("-bool", "-int", ...); nothing when TYPE is unknown or VALUE does
    // not parse as it.
    static std::optional<plist::Value> typedValue(const std::string& type, const std::string& text);

private:
    int read(const std::vector<std::string>& arguments);
    int write(const std::vector<std::string>& arguments);
    int remove(const std::vector<std::string>& arguments);
    int removeDomain(const std::string& domain);
    int fail(const std::string& message);
    int usage();

    std::ostream& out_;
    std::ostream& err_;
};

}  // namespace platform
