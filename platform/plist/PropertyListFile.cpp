/*
 * Reads and writes property-list files through POSIX calls. read loads a regular file's bytes and
 * hands the text to XmlPropertyListReader. writeAtomically serializes with XmlPropertyListWriter
 * into a temporary file beside the target, flushes it, renames it over the target, then flushes
 * the folder. Every descriptor is opened close-on-exec and closed before returning.
 */
#include "PropertyListFile.h"

#include "XmlPropertyListReader.h"
#include "XmlPropertyListWriter.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::plist {

namespace {

std::string systemError(const char* what, int error) {
    return std::string(what) + ": " + std::strerror(error);
}

}  // namespace

std::optional<Value> PropertyListFile::read(const std::filesystem::path& path,
                                            std::string& error) {
    int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        error = systemError("cannot open", errno);
        return std::nullopt;
    }
    std::string text;
    bool complete = readAll(descriptor, text, error);
    ::close(descriptor);
    if (!complete) return std::nullopt;
    return XmlPropertyListReader::read(text, error);
}

bool PropertyListFile::writeAtomically(const Value& value, const std::filesystem::path& path,
                                       std::string& error) {
    if (value.isNull()) {
        error = "a null value has no property-list form";
        return false;
    }
    std::string text = XmlPropertyListWriter::write(value);
    // mkostemp replaces the six Xs in place; keeping the temporary file in the target's folder
    // keeps the rename on one filesystem, where rename replaces the file atomically.
    std::string temporaryName = path.string() + ".XXXXXX";
    int descriptor = ::mkostemp(temporaryName.data(), O_CLOEXEC);
    if (descriptor < 0) {
        error = systemError("cannot create a temporary file", errno);
        return false;
    }
    bool written = writeAll(descriptor, text);
    // errno is kept now because fsync and close may overwrite it; a later failure replaces it only
    // while no earlier one was recorded.
    int savedError = errno;
    if (written && ::fsync(descriptor) != 0) {
        written = false;
        savedError = errno;
    }
    if (::close(descriptor) != 0 && written) {
        written = false;
        savedError = errno;
    }
    if (!written) {
        ::unlink(temporaryName.c_str());
        error = systemError("cannot write", savedError);
        return false;
    }
    if (::rename(temporaryName.c_str(), path.c_str()) != 0) {
        // errno is saved before unlink can change it.
        savedError = errno;
        ::unlink(temporaryName.c_str());
        error = systemError("cannot replace the file", savedError);
        return false;
    }
    // The rename itself reaches the disk with the folder's entry.
    std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
    // Flushing the folder is best effort: a failure to open or sync it still reports success.
    int folderDescriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderDescriptor >= 0) {
        ::fsync(folderDescriptor);
        ::close(folderDescriptor);
    }
    return true;
}

bool PropertyListFile::readAll(int descriptor, std::string& text, std::string& error) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        error = systemError("cannot read", errno);
        return false;
    }
    // A folder or device is refused here rather than read.
    if (!S_ISREG(status.st_mode)) {
        error = "not a regular file";
        return false;
    }
    char buffer[65536];
    while (true) {
        ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        // Interrupted reads are retried; any other error stops with the system's message.
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            error = systemError("cannot read", errno);
            return false;
        }
        if (count == 0) return true;
        text.append(buffer, static_cast<std::size_t>(count));
    }
}

bool PropertyListFile::writeAll(int descriptor, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t count = ::write(descriptor, text.data() + done, text.size() - done);
        if (count < 0 && errno == EINTR) continue;
        // A write of zero bytes sets no errno, so EIO is set for the caller's message.
        if (count == 0) errno = EIO;
        if (count <= 0) return false;
        done += static_cast<std::size_t>(count);
    }
    return true;
}

}  // namespace platform::plist
