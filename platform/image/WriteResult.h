#pragma once

#include <string>
#include <utility>

namespace platform::image {

// Success, or failure with a reason fit for a log line.
class WriteResult {
public:
    static WriteResult success() { return WriteResult(true, {}); }
    static WriteResult failure(std::string reason) { return WriteResult(false, std::move(reason)); }

    bool ok() const noexcept { return ok_; }
    explicit operator bool() const noexcept { return ok_; }
    const std::string& reason() const noexcept { return reason_; }

private:
    WriteResult(bool ok, std::string reason) : ok_(ok), reason_(std::move(reason)) {}

    bool ok_;
    std::string reason_;
};

}  // namespace platform::image
