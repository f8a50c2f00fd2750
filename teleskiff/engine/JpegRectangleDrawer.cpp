/*
 * Decodes JPEG rectangles with one TurboJPEG decompressor that is made with the drawer and
 * destroyed with it. draw reads the header first and refuses an image whose size differs from the
 * destination. It then decodes directly into the destination as BGRX for 4-byte pixels, or calls
 * decode16. decode16 decodes into a reusable RGB scratch buffer and packs that to 5-5-5, then to
 * 5-6-5 when asked. Each decoder error goes through failure, which attaches the library's message
 * for this handle.
 */
#include "JpegRectangleDrawer.h"

#include <turbojpeg.h>

namespace teleskiff {

JpegRectangleDrawer::JpegRectangleDrawer() : decompressor_(tjInitDecompress()) {}

JpegRectangleDrawer::~JpegRectangleDrawer() {
    if (decompressor_ != nullptr) tjDestroy(decompressor_);
}

JpegRectangleDrawer::Result JpegRectangleDrawer::failure() const {
    // Reports no size, since a failed header or decode leaves none to trust.
    return {Outcome::undecodable, 0, 0, tjGetErrorStr2(decompressor_)};
}

JpegRectangleDrawer::Result JpegRectangleDrawer::draw(const std::uint8_t* jpeg, std::size_t length,
                                                      const pixelops::ImageBuffer& destination,
                                                      std::size_t bytesPerPixel, bool shader565) {
    if (decompressor_ == nullptr) return failure();
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colourspace = 0;
    if (tjDecompressHeader3(decompressor_, jpeg, static_cast<unsigned long>(length), &width, &height, &subsampling,
                            &colourspace) != 0)
        return failure();
    // For example, a 64x32 header against a 64x48 rectangle returns wrongSize with 64 and 32, and
    // nothing is written.
    if (static_cast<std::size_t>(width) != destination.width || static_cast<std::size_t>(height) != destination.height)
        return {Outcome::wrongSize, width, height, {}};
    bool decoded = false;
    if (bytesPerPixel == 2) {
        decoded = decode16(jpeg, length, destination, shader565);
    } else {
        // Passing rowBytes as the pitch lets the rectangle sit inside a wider framebuffer row.
        decoded = tjDecompress2(decompressor_, jpeg, static_cast<unsigned long>(length), destination.data, width,
                                static_cast<int>(destination.rowBytes), height, TJPF_BGRX, 0) == 0;
    }
    if (!decoded) return failure();
    return {Outcome::drawn, width, height, {}};
}

// There is no 16-bit output format to decode to, so the image goes through packed RGB.
bool JpegRectangleDrawer::decode16(const std::uint8_t* jpeg, std::size_t length,
                                   const pixelops::ImageBuffer& destination, bool shader565) {
    // Scratch rows are packed tightly at 3 bytes per pixel, so a 100-pixel-wide rectangle uses
    // 300-byte rows.
    const std::size_t scratchRowBytes = destination.width * 3;
    // Kept as a member, so the buffer's capacity is reused by later rectangles.
    scratch_.resize(scratchRowBytes * destination.height);
    if (tjDecompress2(decompressor_, jpeg, static_cast<unsigned long>(length), scratch_.data(),
                      static_cast<int>(destination.width), static_cast<int>(scratchRowBytes),
                      static_cast<int>(destination.height), TJPF_RGB, 0) != 0)
        return false;
    // Wraps the scratch buffer as a source image with its own 3-byte stride, and the packer writes
    // into the destination's stride.
    pixelops::packRGB888toRGB555({scratch_.data(), destination.height, destination.width, scratchRowBytes},
                                 destination);
    // Converts in place: the source and the destination are the same buffer.
    if (shader565) pixelops::convertRGB555toRGB565(destination, destination);
    return true;
}

}  // namespace teleskiff
