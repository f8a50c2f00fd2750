/*
 * Writes an image as an Adam7-interlaced PNG, so that the destination either keeps its old
 * contents or holds the whole new file. write checks the buffer and creates a hidden temporary
 * file beside the destination. It gives that file the umask's mode and has writeToOpenFile encode
 * and sync it. It then renames the file over the destination, and unlinks it if any step fails.
 * libpng errors come back into encode by longjmp, with the message carried in an EncodeFailure.
 */
#include "InterlacedPngWriter.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::image {

namespace {

// libpng reports errors by longjmp; the message is kept here because nothing with a destructor
// may live in the frame that setjmp guards.
struct EncodeFailure {
    char message[256] = {};
};

void onPngError(png_structp png, png_const_charp message)
{
    auto* failure = static_cast<EncodeFailure*>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "%s", message);
    // png_longjmp does not return: control resumes at the setjmp in encode, which destroys the
    // encoder and returns false.
    png_longjmp(png, 1);
}

// Warnings are dropped, and the encode goes on; only errors stop it.
void onPngWarning(png_structp, png_const_charp) {}

std::string systemReason(const char* what, const std::filesystem::path& path, int error)
{
    return std::string(what) + " " + path.string() + ": " + std::strerror(error);
}

WriteResult checkImage(const ImageBuffer& image)
{
    if (image.width <= 0 || image.height <= 0)
        return WriteResult::failure("image has no pixels");
    if (image.pixels == nullptr)
        return WriteResult::failure("image has no pixel data");
    // For example, a 13-pixel RGB row needs 39 bytes, so a stride of 38 is refused; bytes past the
    // row in a longer stride are never read.
    if (image.stride < static_cast<std::size_t>(image.width) * bytesPerPixel(image.format))
        return WriteResult::failure("image stride is shorter than a row");
    return WriteResult::success();
}

// Only trivially destructible objects in here: see EncodeFailure.
bool encode(std::FILE* file, const ImageBuffer& image, EncodeFailure& failure)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, onPngError, onPngWarning);
    if (png == nullptr) {
        std::snprintf(failure.message, sizeof failure.message, "cannot start the PNG encoder");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // setjmp returns 0 on the direct call and nonzero only when onPngError jumps back. In that
    // case failure.message already holds libpng's text, so only the null-info case fills it here.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        if (info == nullptr)
            std::snprintf(failure.message, sizeof failure.message, "cannot start the PNG encoder");
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    const int colorType = image.format == PixelFormat::Rgba32 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB;
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 colorType, PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Returns 7 for an Adam7 image. Each pass is then given every row in full, and libpng picks
    // out the pixels belonging to that pass.
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass) {
        for (int row = 0; row < image.height; ++row)
            png_write_row(png, image.pixels + static_cast<std::size_t>(row) * image.stride);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

WriteResult writeToOpenFile(int fd, const ImageBuffer& image, const std::filesystem::path& tempPath)
{
    // Once fdopen succeeds, the FILE owns the descriptor and fclose below closes it; only on
    // failure is it closed by hand.
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        const int error = errno;
        ::close(fd);
        return WriteResult::failure(systemReason("cannot write", tempPath, error));
    }
    EncodeFailure failure;
    const bool encoded = encode(file, image, failure);
    int error = 0;
    // The fsync comes after the flush so the bytes are on disk before the rename makes them
    // visible. errno is captured at the first failure, and a later fclose error does not overwrite
    // it.
    if (encoded && (std::fflush(file) != 0 || ::fsync(fileno(file)) != 0))
        error = errno;
    if (std::fclose(file) != 0 && error == 0)
        error = errno;
    if (!encoded)
        return WriteResult::failure(std::string("cannot encode PNG: ") + failure.message);
    if (error != 0)
        return WriteResult::failure(systemReason("cannot write", tempPath, error));
    return WriteResult::success();
}

// The mode a newly created file gets: read and write for whom the process's umask allows.
// Read from /proc rather than set and restored with umask(2), which would race other threads.
mode_t newFileMode()
{
    mode_t mask = 022;
    std::FILE* status = std::fopen("/proc/self/status", "re");
    if (status != nullptr) {
        char line[256];
        unsigned int value = 0;
        while (std::fgets(line, sizeof line, status) != nullptr)
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = static_cast<mode_t>(value);
                break;
            }
        std::fclose(status);
    }
    // For example, a mask of 022 gives 0644, 077 gives 0600 and 002 gives 0664.
    return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace

WriteResult InterlacedPngWriter::write(const ImageBuffer& image, const std::filesystem::path& destination)
{
    if (WriteResult checked = checkImage(image); !checked)
        return checked;
    if (!destination.has_filename())
        return WriteResult::failure("destination " + destination.string() + " names no file");

    std::string tempName = (destination.parent_path() / ("." + destination.filename().string() + ".XXXXXX")).string();
    // mkostemp replaces the six X's in place with a unique suffix, which is why tempName is a
    // writable string and tempPath is built only afterwards. Creating the file in the
    // destination's folder keeps the rename within one filesystem.
    const int fd = ::mkostemp(tempName.data(), O_CLOEXEC);
    if (fd < 0)
        return WriteResult::failure(systemReason("cannot create a file in", destination.parent_path(), errno));
    const std::filesystem::path tempPath(tempName);
    ::fchmod(fd, newFileMode());  // mkostemp makes it private; the finished file is the user's to share

    WriteResult written = writeToOpenFile(fd, image, tempPath);
    // rename replaces an existing destination in one step, so a reader sees either the old file or
    // the new one.
    if (written && ::rename(tempPath.c_str(), destination.c_str()) != 0)
        written = WriteResult::failure(systemReason("cannot rename onto", destination, errno));
    // Reached after an encode, flush, sync or rename failure, so no temporary file is left in the
    // folder.
    if (!written)
        ::unlink(tempPath.c_str());
    return written;
}

}  // namespace platform::image
