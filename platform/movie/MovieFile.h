#pragma once

#include "MovieFacts.h"
#include "MovieFrame.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace platform::movie {

// A movie file opened for its facts and still frames. Only regular files are read, through
// the file protocol alone, and every read is bounded in time so a broken file cannot hang it.
class MovieFile {
public:
    // Nothing, with the reason in failureReason, when the file cannot be read as a movie.
    static std::unique_ptr<MovieFile> open(const std::filesystem::path& path, std::string& failureReason);
    ~MovieFile();
    MovieFile(const MovieFile&) = delete;
    MovieFile& operator=(const MovieFile&) = delete;

    const MovieFacts& facts() const noexcept { return facts_; }

    // The first frame shown at or after the given second (the last frame past the end).
    std::optional<MovieFrame> frameAt(double seconds, std::string& failureReason);
    std::optional<MovieFrame> posterFrame(std::string& failureReason);

    // Whether the first samples of the file are encrypted (a protected sample entry): such a
    // movie opens, but only its licence holder can play it.
    bool carriesEncryptedSamples();

private:
    struct Decoding;

    explicit MovieFile(std::unique_ptr<Decoding> decoding);

    std::unique_ptr<Decoding> decoding_;
    MovieFacts facts_;
};

}  // namespace platform::movie
