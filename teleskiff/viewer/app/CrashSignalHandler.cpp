/*
 * Installs handlers for SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT that write a plain-text crash
 * report and then let the signal kill the process as it would have without them. install() builds
 * every fixed piece of the report into the global PreparedReport ahead of time, loads the unwinder
 * and sets up an alternate stack, and only then registers handleCrash. At crash time the handler
 * allocates nothing. It works out the UTC time by hand, creates the report folder chain and a new
 * file, writes the process line with the pid, the header, the date, the signal and a backtrace,
 * and re-raises the signal under its default action.
 */
#include "CrashSignalHandler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>

namespace teleskiff {

namespace {

struct CrashSignal {
    int number;
    const char* name;
};

constexpr std::array<CrashSignal, 5> crashSignals{{
    {SIGSEGV, "SIGSEGV"},
    {SIGBUS, "SIGBUS"},
    {SIGILL, "SIGILL"},
    {SIGFPE, "SIGFPE"},
    {SIGABRT, "SIGABRT"},
}};

constexpr std::size_t alternateStackMinimum = 64 * 1024;
constexpr int maximumFrames = 128;
// A second crash in the same second gets "_2", "_3"... before giving up.
constexpr int maximumSameSecondReports = 99;

// Text assembled without allocating: fixed room, silently cut when full (a report cut short
// beats none).
template <std::size_t Capacity>
class FixedText {
public:
    void append(const char* text, std::size_t length) {
        // One byte is always kept for the terminator, so length_ never passes Capacity - 1 and
        // room cannot wrap. With Capacity 8 and length_ 5, room is 2, so appending "abcd" keeps
        // only "ab".
        const std::size_t room = Capacity - 1 - length_;
        const std::size_t taken = length < room ? length : room;
        std::memcpy(text_ + length_, text, taken);
        length_ += taken;
        text_[length_] = '\0';
    }
    void append(const char* text) { append(text, std::strlen(text)); }
    // Digits are collected lowest first and zero-padded up to minimumDigits, then appended in
    // reverse. For example, 7 with minimumDigits 2 collects '7','0' and appends "07".
    void appendNumber(std::uint64_t number, int minimumDigits = 1) {
        char digits[24];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + number % 10);
            number /= 10;
        } while (number != 0 || count < minimumDigits);
        while (count > 0) append(&digits[--count], 1);
    }
    // True when `length` more characters still leave room for the terminator.
    bool fits(std::size_t length) const { return length_ + length < Capacity; }
    const char* text() const { return text_; }
    std::size_t length() const { return length_; }

private:
    char text_[Capacity] = {};
    std::size_t length_ = 0;
};

struct UtcTime {
    std::int64_t year;
    unsigned month, day, hour, minute, second;
};

// Calendar arithmetic by hand: gmtime_r is not among the calls a signal handler may make.
UtcTime utcTimeOf(std::int64_t secondsSince1970) {
    // Division truncates toward zero, so negative times are corrected below. For example, -1 gives
    // secondOfDay 86399 and days -1.
    std::int64_t days = secondsSince1970 / 86400;
    std::int64_t secondOfDay = secondsSince1970 % 86400;
    if (secondOfDay < 0) {
        secondOfDay += 86400;
        --days;
    }
    // Days to a proleptic Gregorian date (Howard Hinnant's civil_from_days).
    const std::int64_t shifted = days + 719468;
    // Days are counted from a year that starts in March, so the leap day falls last. They are
    // floor-divided into 400-year eras of 146097 days each.
    const std::int64_t era = (shifted >= 0 ? shifted : shifted - 146096) / 146097;
    const std::int64_t dayOfEra = shifted - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // 0 is March through 11 for February.
    const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    const auto month = static_cast<unsigned>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    // January and February belong to the following counted year. Tracing second 0: shifted 719468,
    // era 4, dayOfEra 135080, yearOfEra 369, dayOfYear 306, monthFromMarch 10, so month 1, day 1,
    // year 369 + 1600 + 1.
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month,
            static_cast<unsigned>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1),
            static_cast<unsigned>(secondOfDay / 3600), static_cast<unsigned>(secondOfDay / 60 % 60),
            static_cast<unsigned>(secondOfDay % 60)};
}

// Everything the handler needs, prepared by install().
struct PreparedReport {
    FixedText<4096> folder;      // absolute, no trailing '/'
    FixedText<256> namePrefix;   // "<program>_"
    FixedText<1024> header;      // "Process:", "Version:" lines, the pid added at crash time
    FixedText<256> processLine;  // "Process:    <program> ["
};

// Global, so the handler reads it without allocating. Only prepare() writes it.
PreparedReport prepared;
std::atomic<bool> handlingCrash{false};

// Partial writes go on from where they stopped and EINTR retries. Any other error, or a write of
// zero, gives up quietly.
void writeAll(int fd, const char* text, std::size_t length) {
    while (length > 0) {
        const ssize_t written = ::write(fd, text, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        text += written;
        length -= static_cast<std::size_t>(written);
    }
}

template <std::size_t Capacity>
void writeText(int fd, const FixedText<Capacity>& text) {
    writeAll(fd, text.text(), text.length());
}

// Calls mkdir on each prefix ending at a '/' and on the whole path, which ends at its terminator.
// Starting at index 1 skips the root. For example, "/a/b" creates "/a" and then "/a/b".
void makeFolderChain() {
    FixedText<4096> prefix;
    const char* path = prepared.folder.text();
    for (std::size_t index = 1; index <= prepared.folder.length(); ++index) {
        if (path[index] != '/' && path[index] != '\0') continue;
        prefix = {};
        prefix.append(path, index);
        ::mkdir(prefix.text(), 0700);  // an existing folder answers EEXIST, which is fine
    }
}

template <std::size_t Capacity>
void appendDate(FixedText<Capacity>& text, const UtcTime& time, const char* dateTimeSeparator,
                const char* timeSeparator) {
    text.appendNumber(static_cast<std::uint64_t>(time.year), 4);
    text.append("-");
    text.appendNumber(time.month, 2);
    text.append("-");
    text.appendNumber(time.day, 2);
    text.append(dateTimeSeparator);
    text.appendNumber(time.hour, 2);
    text.append(timeSeparator);
    text.appendNumber(time.minute, 2);
    text.append(timeSeparator);
    text.appendNumber(time.second, 2);
}

// "<folder>/<program>_YYYY-MM-DD-HHMMSS[_N].crash", created new: never an existing file or link.
int createReportFile(const UtcTime& time) {
    // O_CREAT with O_EXCL fails with EEXIST when the name is taken, which moves on to the next
    // suffix. Any other failure returns -1 at once, as does running past 99 attempts.
    for (int attempt = 1; attempt <= maximumSameSecondReports; ++attempt) {
        FixedText<4096> path;
        path.append(prepared.folder.text());
        path.append("/");
        path.append(prepared.namePrefix.text());
        appendDate(path, time, "-", "");
        if (attempt > 1) {
            path.append("_");
            path.appendNumber(static_cast<std::uint64_t>(attempt));
        }
        path.append(".crash");
        const int fd = ::open(path.text(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

const char* signalName(int number) {
    for (const CrashSignal& crashSignal : crashSignals) {
        if (crashSignal.number == number) return crashSignal.name;
    }
    return "signal";
}

// The order is folder, then file, then text. When no file can be created, nothing is written and
// the handler still dies.
void writeReport(int signalNumber) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const UtcTime time = utcTimeOf(now.tv_sec);
    makeFolderChain();
    const int fd = createReportFile(time);
    if (fd < 0) return;

    FixedText<512> lines;
    lines.append(prepared.processLine.text());
    lines.appendNumber(static_cast<std::uint64_t>(::getpid()));
    lines.append("]\n");
    writeText(fd, lines);
    writeText(fd, prepared.header);

    // The same buffer is reset and reused for the date and signal lines.
    lines = {};
    lines.append("Date/Time:  ");
    appendDate(lines, time, " ", ":");
    lines.append(" UTC\nSignal:     ");
    lines.append(signalName(signalNumber));
    lines.append(" (");
    lines.appendNumber(static_cast<std::uint64_t>(signalNumber));
    lines.append(")\n\nBacktrace:\n");
    writeText(fd, lines);

    void* frames[maximumFrames];
    // install() has already called backtrace once, and backtrace_symbols_fd writes straight to the
    // descriptor.
    const int frameCount = ::backtrace(frames, maximumFrames);
    ::backtrace_symbols_fd(frames, frameCount, fd);
    ::close(fd);
}

// SIG_DFL is set first so the re-raised signal does not enter handleCrash again.
void dieOf(int signalNumber) {
    ::signal(signalNumber, SIG_DFL);
    // Blocked while this handler runs: delivered, now with the default action, as it returns.
    ::raise(signalNumber);
}

// exchange returns the previous value, so only the first caller writes a report.
void handleCrash(int signalNumber, siginfo_t*, void*) {
    // A second crash while the first is written (another thread, or the writing itself) only dies.
    if (!handlingCrash.exchange(true)) writeReport(signalNumber);
    dieOf(signalNumber);
}

// An alternate stack already enabled for the calling thread is kept. Otherwise at least 64 KiB is
// mapped, so the handler can still run when a crash comes from an exhausted normal stack.
bool installAlternateStack() {
    stack_t current{};
    if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) return true;
    const std::size_t size = std::max<std::size_t>(alternateStackMinimum, static_cast<std::size_t>(SIGSTKSZ));
    void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return false;
    stack_t stack{};
    stack.ss_sp = memory;
    stack.ss_size = size;
    return ::sigaltstack(&stack, nullptr) == 0;
}

// The normalised folder loses trailing slashes, except for "/" itself. The 40 spare bytes cover
// "/", the 17-character date, "_99" and ".crash".
bool prepare(const std::filesystem::path& reportFolder, std::string_view programName, std::string_view versionText) {
    std::string folder = reportFolder.lexically_normal().string();
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    const std::string processLine = "Process:    " + std::string(programName) + " [";
    const std::string header = "Version:    " + std::string(versionText) + "\n";
    const std::string namePrefix = std::string(programName) + "_";
    // Room for the name, date and suffix after the folder.
    if (!reportFolder.is_absolute() || !prepared.folder.fits(folder.size() + namePrefix.size() + 40)) return false;
    if (!prepared.namePrefix.fits(namePrefix.size()) || !prepared.processLine.fits(processLine.size()) ||
        !prepared.header.fits(header.size())) {
        return false;
    }
    // Every size is checked before this reset, so a failed prepare leaves the earlier report
    // settings in place.
    prepared = {};
    prepared.folder.append(folder.data(), folder.size());
    prepared.namePrefix.append(namePrefix.data(), namePrefix.size());
    prepared.processLine.append(processLine.data(), processLine.size());
    prepared.header.append(header.data(), header.size());
    return true;
}

}  // namespace

// Returns false at the first step that fails. Handlers are registered last, so they never run
// against half-prepared state.
bool CrashSignalHandler::install(const std::filesystem::path& reportFolder, std::string_view programName,
                                 std::string_view versionText) {
    if (!prepare(reportFolder, programName, versionText)) return false;
    // The first backtrace() loads the unwinder library, which allocates: do it now, not in the handler.
    void* frame[1];
    ::backtrace(frame, 1);
    if (!installAlternateStack()) return false;

    struct sigaction action {};
    action.sa_sigaction = handleCrash;
    // SA_ONSTACK runs the handler on the alternate stack. The signal being handled stays blocked
    // while the handler runs, which is what dieOf relies on.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const CrashSignal& crashSignal : crashSignals) {
        if (::sigaction(crashSignal.number, &action, nullptr) != 0) return false;
    }
    return true;
}

}  // namespace teleskiff
