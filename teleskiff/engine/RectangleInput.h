#pragma once

#include "BigEndianCursor.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace teleskiff {

// Where a decoder reads its rectangle's bytes from. The read loop's receive buffer is one; tests
// use a strict in-memory one.
//
// An input shows a window of bytes it holds already: a rectangle of a few dozen bytes asks for
// them, looks at them and moves past them many times, and while the window holds them none of
// that leaves this header. Only a request beyond the window goes to the input itself (refill).
class RectangleInput {
public:
    virtual ~RectangleInput() = default;

    // Makes at least `count` unconsumed bytes readable at data(), waiting for the network when
    // they are not there yet. Raises QBXConnectionClosedException ("VNCServer read too few: "
    // and the label) when the stream ends first, QBXConnectionException when `count` is beyond
    // what the connection accepts. Earlier data() pointers are invalid afterwards.
    void ensure(std::size_t count, const char* label) {
        if (!refillsEveryEnsure_ && count <= readable()) return;
        refill(count, label);
    }
    // The first unconsumed byte.
    const std::uint8_t* data() const { return cursor_; }
    // Moves past bytes made readable by ensure; more than that is a decoder's fault
    // (std::logic_error).
    void consume(std::size_t count) {
        if (count > readable()) consumedPastWindow(count);
        cursor_ += count;
    }

    // Copies the next `count` bytes to `destination` and consumes them, failing as ensure does
    // (with the label). An input may bring bytes it has not received yet straight from the
    // connection to `destination`, without holding them itself first. Earlier data() pointers are
    // invalid afterwards.
    virtual void readInto(std::uint8_t* destination, std::size_t count, const char* label) {
        ensure(count, label);
        if (count != 0) std::memcpy(destination, data(), count);
        consume(count);
    }

    // The same for `rows` rows of `rowLength` bytes each, `stride` bytes apart at `destination`.
    virtual void readRowsInto(std::uint8_t* destination, std::size_t rowLength, std::size_t rows, std::size_t stride,
                              const char* label) {
        for (std::size_t row = 0; row < rows; ++row, destination += stride) readInto(destination, rowLength, label);
    }

    // Typed reads of bytes made readable by ensure, numbers big-endian as RFB sends them; each
    // consumes what it reads.
    std::uint8_t u8() { return readNumber(1, &BigEndianCursor::u8); }
    std::uint16_t u16() { return readNumber(2, &BigEndianCursor::u16); }
    std::uint32_t u32() { return readNumber(4, &BigEndianCursor::u32); }
    void skip(std::size_t count) { consume(count); }

protected:
    // An input that copies afresh on every ensure (so that a pointer a decoder kept from before
    // one reads freed memory, or labels are counted) asks for every ensure to reach refill.
    explicit RectangleInput(bool refillsEveryEnsure = false) : refillsEveryEnsure_(refillsEveryEnsure) {}

    // What ensure does once the window is too short: make `count` bytes readable and show them
    // (and whatever follows that the input holds) with showWindow, or raise as ensure does.
    virtual void refill(std::size_t count, const char* label) = 0;

    // The readable bytes from `first` up to `end`.
    void showWindow(const std::uint8_t* first, const std::uint8_t* end) {
        cursor_ = first;
        end_ = end;
    }
    const std::uint8_t* windowEnd() const { return end_; }
    std::size_t readable() const { return static_cast<std::size_t>(end_ - cursor_); }

private:
    template <typename Number>
    Number readNumber(std::size_t size, Number (BigEndianCursor::*read)()) {
        BigEndianCursor cursor({data(), size});
        const Number value = (cursor.*read)();
        consume(size);
        return value;
    }

    [[noreturn]] void consumedPastWindow(std::size_t count) const;

    const std::uint8_t* cursor_ = nullptr;
    const std::uint8_t* end_ = nullptr;
    const bool refillsEveryEnsure_;
};

}  // namespace teleskiff
