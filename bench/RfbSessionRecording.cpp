/*
 * Saves and loads a recording in a flat binary layout: an 8-byte tag, width and height (2 bytes
 * each), the format's raw bytes, a 4-byte name length and the name, a 4-byte encoding count with 4
 * bytes per encoding, then an 8-byte stream length and the stream. All numbers are big-endian.
 * putNumber writes them and FieldReader reads them back in the same order.
 */
#include "RfbSessionRecording.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace teleskiff {

namespace {

constexpr char fileTag[8] = {'T', 'S', 'K', 'R', 'E', 'C', '0', '1'};

// Most significant byte first: 0x0102 with size 2 appends 01 and then 02.
void putNumber(std::vector<std::uint8_t>& bytes, std::uint64_t value, int size) {
    for (int index = size - 1; index >= 0; --index) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * index)));
}

// Reads the file's fields in order, refusing to run past its end.
class FieldReader {
public:
    explicit FieldReader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}

    // Rebuilds the value big-endian, mirroring putNumber.
    std::uint64_t number(int size) {
        const std::uint8_t* field = take(static_cast<std::size_t>(size));
        std::uint64_t value = 0;
        for (int index = 0; index < size; ++index) value = value << 8 | field[index];
        return value;
    }
    const std::uint8_t* take(std::size_t count) {
        // Comparing the bytes that remain, rather than adding count to position_, keeps a huge
        // length read from the file from wrapping around.
        if (bytes_.size() - position_ < count) throw std::runtime_error("recording file cut short");
        const std::uint8_t* field = bytes_.data() + position_;
        position_ += count;
        return field;
    }

private:
    const std::vector<std::uint8_t>& bytes_;
    std::size_t position_ = 0;
};

}  // namespace

void RfbSessionRecording::save(const std::filesystem::path& file) const {
    std::vector<std::uint8_t> bytes(std::begin(fileTag), std::end(fileTag));
    putNumber(bytes, width, 2);
    putNumber(bytes, height, 2);
    const auto* formatBytes = reinterpret_cast<const std::uint8_t*>(&format);
    // The format is stored as its in-memory bytes, so a file reads back correctly only where
    // pixelformat has the same layout.
    bytes.insert(bytes.end(), formatBytes, formatBytes + sizeof format);
    putNumber(bytes, serverName.size(), 4);
    bytes.insert(bytes.end(), serverName.begin(), serverName.end());
    putNumber(bytes, encodings.size(), 4);
    // A negative encoding travels as its 32-bit two's complement and is restored by the casts in
    // load.
    for (const std::int32_t encoding : encodings) putNumber(bytes, static_cast<std::uint32_t>(encoding), 4);
    putNumber(bytes, stream.size(), 8);
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The header is built in memory; the stream is written after it without being copied into it.
    out.write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
    // A file that failed to open leaves the stream failed too, so this one check covers both
    // cases.
    if (!out.flush()) throw std::runtime_error("cannot write recording " + file.string());
}

RfbSessionRecording RfbSessionRecording::load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read recording " + file.string());
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    FieldReader reader(bytes);
    // Every field read goes through take, so a file shorter than its lengths claim throws "cut
    // short" rather than reading past the end.
    if (std::memcmp(reader.take(sizeof fileTag), fileTag, sizeof fileTag) != 0)
        throw std::runtime_error("not a recording: " + file.string());
    RfbSessionRecording recording;
    recording.width = static_cast<std::uint16_t>(reader.number(2));
    recording.height = static_cast<std::uint16_t>(reader.number(2));
    std::memcpy(&recording.format, reader.take(sizeof recording.format), sizeof recording.format);
    const std::size_t nameLength = reader.number(4);
    const std::uint8_t* name = reader.take(nameLength);
    recording.serverName.assign(name, name + nameLength);
    const std::size_t encodingCount = reader.number(4);
    for (std::size_t index = 0; index < encodingCount; ++index)
        recording.encodings.push_back(static_cast<std::int32_t>(static_cast<std::uint32_t>(reader.number(4))));
    // Any bytes after the stream are ignored.
    const std::size_t streamLength = reader.number(8);
    const std::uint8_t* stream = reader.take(streamLength);
    recording.stream.assign(stream, stream + streamLength);
    return recording;
}

}  // namespace teleskiff
