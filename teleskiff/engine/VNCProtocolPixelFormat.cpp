// What the client announces after ServerInit: the encodings it accepts and the pixel format it
// wants, with the bookkeeping that the pixel format decides for the decoders and the renderer.

#include "VNCProtocol.h"

#include "EncodingList.h"
#include "EngineLog.h"
#include "HostSettingsKeys.h"
#include "QBXConnectionException.h"
#include "UserDefaultsLoader.h"

#include <arpa/inet.h>

#include <bit>
#include <cstring>
#include <string>

namespace teleskiff {

namespace {

constexpr const char* sixteenBit = "16 bit";
constexpr const char* thirtyTwoBit = "32 bit";

void setFormat(pixelformat& format, std::uint8_t bitsPerPixel, std::uint16_t maximum, std::uint8_t redShift,
               std::uint8_t greenShift, std::uint8_t blueShift) {
    format.bitsperpixel = bitsPerPixel;
    format.depth = bitsPerPixel;
    format.setMaxima(maximum, maximum, maximum);
    format.redshift = redShift;
    format.greenshift = greenShift;
    format.blueshift = blueShift;
}

void setSixteenBitFormat(pixelformat& format) {
    setFormat(format, 16, 31, 10, 5, 0);
}

void setThirtyTwoBitFormat(pixelformat& format) {
    setFormat(format, 32, 255, 16, 8, 0);
}

// The letter of the byte that a shift selects in a 4-byte pixel, read from the lowest address.
char channelLetter(std::uint8_t shift) {
    static constexpr char letters[] = {'b', 'g', 'r', 'a'};
    return letters[(shift / 8) % 4];
}

}  // namespace

// SetEncodings, SetPixelFormat and the first update request leave in one write: sent one by one
// on TCP, each after the first would wait for the server to acknowledge the one before, which
// it may delay by tens of milliseconds. What comes before a failure still goes out, as it would
// have message by message.
void VNCProtocol::sendAnnouncements(const ServerInit& serverInit) {
    std::vector<std::uint8_t> messages;
    try {
        appendEncodings(messages);
        choosePixelFormat(serverInit.format);
    } catch (...) {
        writeAll(messages.data(), static_cast<std::int32_t>(messages.size()));
        throw;
    }
    appendPixelFormat(messages);
    const auto request = framebufferUpdateRequest(false, serverInit.width, serverInit.height);
    messages.insert(messages.end(), request.begin(), request.end());
    if (!writeAll(messages.data(), static_cast<std::int32_t>(messages.size())))
        throw QBXConnectionException("VNCClient start: sizeof(supportedEncodings) write error");
}

void VNCProtocol::appendEncodings(std::vector<std::uint8_t>& messages) {
    const std::vector<std::string> names = EncodingList::namesForSettings(*settingsDictionary_, serverisqemuserver_);
    messages.insert(messages.end(), {2, 0, static_cast<std::uint8_t>(names.size() >> 8),
                                     static_cast<std::uint8_t>(names.size())});
    for (const std::string& name : names) {
        const std::optional<std::int32_t> number = EncodingList::numberForName(name);
        if (!number) {
            ENGINE_LOG("encoding not known:%s", name.c_str());
            throw QBXConnectionException("VNCClient start: (supportedencodings) encoding not known");
        }
        const std::uint32_t wire = htonl(static_cast<std::uint32_t>(*number));
        ENGINE_LOG("Sending Encoding: %s = %d %08x", name.c_str(), *number, wire);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&wire);
        messages.insert(messages.end(), bytes, bytes + sizeof wire);
    }
}

// The host's colour depth where the server allows a choice, but only layouts the decoders can
// write into the framebuffer (2 or 4 bytes per pixel), always in true colour and in this
// machine's byte order.
void VNCProtocol::choosePixelFormat(const pixelformat& serverFormat) {
    std::string choice =
        UserDefaultsLoader::defaultValueFromDictionary(*settingsDictionary_, HostSettingsKeys::colorDepthTypes)
            .toString();
    if (serverFormat.depth <= 14 || serverFormat.bitsperpixel <= 3) {
        ENGINE_LOG(
            "The current version only supports 16 and 32 bit pixel modes. You were connecting to a server with %d/%d.",
            serverFormat.depth, serverFormat.bitsperpixel);
        ENGINE_LOG("asking server for 16 bit then");
        choice = sixteenBit;
    }
    pixelformat format = serverFormat;
    if (choice == sixteenBit && serverFormat.bitsperpixel != 16) {
        ENGINE_LOG("asking server for %s", choice.c_str());
        setSixteenBitFormat(format);
    } else if (choice == thirtyTwoBit && serverFormat.bitsperpixel != 32) {
        ENGINE_LOG("asking server for %s", choice.c_str());
        setThirtyTwoBitFormat(format);
    }
    if (!format.isWritableByDecoders()) {
        ENGINE_LOG("asking server for %s", thirtyTwoBit);
        setThirtyTwoBitFormat(format);
    }
    format.bigendianflag = std::endian::native == std::endian::big ? 1 : 0;
    format.truecolourflag = 1;
    std::memset(format.padding, 0, sizeof format.padding);
    protocol_.pixelformat = format;
    updateProtocolPixelformat();
}

// Servers read a depth of 24 as "maybe 3-byte pixels"; 32 keeps them at 4 bytes.
void VNCProtocol::appendPixelFormat(std::vector<std::uint8_t>& messages) const {
    pixelformat sent = protocol_.pixelformat;
    if (protocol_.tightcompressedpixelsize == 4) sent.depth = 32;
    messages.insert(messages.end(), {0, 0, 0, 0});
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&sent);
    messages.insert(messages.end(), bytes, bytes + sizeof sent);
}

void VNCProtocol::updateProtocolPixelformat() {
    pixelformat& format = protocol_.pixelformat;
    shader_ = 0;
    if (format.depth == 0) estimateZeroDepth();
    chooseShader();
    if (format.depth == 15 || format.depth == 16) {
        protocol_.tightcompressedpixelsize = 2;
    } else if (format.depth == 24 || format.depth == 32) {
        protocol_.tightcompressedpixelsize = 4;
    } else {
        refuseDepth();
    }
    protocol_.zrlecompressedpixelsize = protocol_.tightcompressedpixelsize;
    if (protocol_.tightcompressedpixelsize == 4) {
        const std::uint32_t mask = format.channelMask();
        const bool byteUnused =
            (mask & 0xff) == 0 || (mask & 0xff00) == 0 || (mask & 0xff0000) == 0 || (mask & 0xff000000) == 0;
        if (byteUnused) protocol_.zrlecompressedpixelsize = 3;
    }
    ENGINE_LOG("clientpixelformat : depth(%d tight:%d zrle:%d) max(%d %d %d) shift(%d %d %d) ", format.depth,
               protocol_.tightcompressedpixelsize, protocol_.zrlecompressedpixelsize, format.redMaximum(),
               format.greenMaximum(), format.blueMaximum(), format.redshift, format.greenshift, format.blueshift);
}

void VNCProtocol::estimateZeroDepth() {
    pixelformat& format = protocol_.pixelformat;
    ENGINE_LOG("Server sent us a depth of zero.");
    const std::uint32_t mask = format.channelMask();
    if (mask & 0xffff0000) {
        format.depth = 32;
    } else if (mask & 0xff00) {
        format.depth = 16;
    } else {
        ENGINE_LOG("Can't estimate Depth: max(%d %d %d) shift(%d %d %d) ", format.redMaximum(), format.greenMaximum(),
                   format.blueMaximum(), format.redshift, format.greenshift, format.blueshift);
        refuseDepth();
    }
    ENGINE_LOG("Estimation: %d", format.depth);
}

// 565 for the common 16-bit layout; for 8-bit channels in an unusual order, the letters that
// tell the renderer which byte holds red, green and blue.
void VNCProtocol::chooseShader() {
    const pixelformat& format = protocol_.pixelformat;
    const std::uint16_t red = format.redMaximum();
    const std::uint16_t green = format.greenMaximum();
    const std::uint16_t blue = format.blueMaximum();
    if (red == 31 && green == 63 && blue == 31) {
        shader_ = 565;
        return;
    }
    const bool eightBitChannels = red == 255 && green == 255 && blue == 255;
    const bool standardShifts = format.redshift == 16 && format.greenshift == 8 && format.blueshift == 0;
    if (!eightBitChannels || standardShifts) return;
    ENGINE_LOG("non standard color shift max(%d %d %d) shift(%d %d %d)", red, green, blue, format.redshift,
               format.greenshift, format.blueshift);
    const char redLetter = channelLetter(format.redshift);
    const char greenLetter = channelLetter(format.greenshift);
    const char blueLetter = channelLetter(format.blueshift);
    ENGINE_LOG("normal     : %c%c%c%c", 'a', 'r', 'g', 'b');
    ENGINE_LOG("shading now: %c%c%c%c", ' ', redLetter, greenLetter, blueLetter);
    shader_ = std::uint32_t{0x20} << 24 | std::uint32_t(static_cast<std::uint8_t>(redLetter)) << 16 |
              std::uint32_t(static_cast<std::uint8_t>(greenLetter)) << 8 | static_cast<std::uint8_t>(blueLetter);
}

void VNCProtocol::refuseDepth() {
    ENGINE_LOG(
        "The current version only supports 15,16,24 and 32 bit pixel modes. You were connecting to a server with %d.",
        protocol_.pixelformat.bitsperpixel);
    throw QBXConnectionException("VNCClient start: unsupported bit depth");
}

}  // namespace teleskiff
