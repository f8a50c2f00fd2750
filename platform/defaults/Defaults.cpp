/*
 * Keeps a preferences domain's user values, read from one property-list file, on top of registered
 * defaults held only in memory, and lets observers hear when a key's effective value changes. Two
 * locks split the work: writeMutex_ serialises every method that touches the file and its
 * bookkeeping, while the shared mutex_ guards the values so readers can run during a write. Each
 * mutating method first records the effective values of the observed keys, then applies its
 * change, computes the differences under the lock, and calls the observers only after both locks
 * are released. Writes go through writeMerged, which re-reads a file changed by another process,
 * reapplies this instance's unwritten changes on top, moves an unreadable file aside and replaces
 * the file atomically.
 */
#include "Defaults.h"

#include "Log.h"
#include "PropertyListFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace fs = std::filesystem;
using plist::Value;

namespace {

constexpr const char* kFileExtension = ".plist";
constexpr const char* kMalformedSuffix = ".malformed";
constexpr int kMostMalformedCopies = 1000;

std::string lowercase(std::string_view text) {
    std::string lower(text);
    // Each char is cast through unsigned char because std::tolower is undefined for negative
    // values other than EOF. The lowering is byte by byte, so only ASCII letters change.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// Rejects names that would escape the folder or cut the path short, because the domain becomes a
// file name.
bool isValidDomain(const std::string& domain) {
    return !domain.empty() && domain != "." && domain != ".." &&
           domain.find('/') == std::string::npos && domain.find('\0') == std::string::npos;
}

std::string decimalText(const Value& value) {
    if (auto integer = value.asInteger()) return std::to_string(*integer);
    if (auto real = value.asReal()) {
        char text[64];
        // std::to_chars gives the shortest text that reads back to the same double, so 0.1 becomes
        // "0.1" where std::to_string would give "0.100000". 64 bytes hold any such form.
        auto result = std::to_chars(text, text + sizeof text, *real);
        return std::string(text, result.ptr);
    }
    // Every other type keeps plist::Value's own string reading.
    return value.toString();
}

}  // namespace

Defaults::Defaults(std::string domain, fs::path folder)
    : domain_(std::move(domain)), folder_(std::move(folder)) {
    if (!isValidDomain(domain_))
        throw std::invalid_argument("not a preferences domain name: \"" + domain_ + "\"");
    path_ = resolvedPath();
    LoadResult loaded = loadFile(path_);
    userValues_ = std::move(loaded.values);
    loadError_ = std::move(loaded.error);
    // A file that exists but cannot be read is marked here, so that the first write moves it aside
    // instead of replacing it.
    malformedFileOnDisk_ = !loadError_.empty();
    // Records the version just read, so a later write can tell whether another process has changed
    // the file since then.
    fileAsLastSeen_ = signatureOf(path_);
}

fs::path Defaults::defaultFolder() {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    // Relative XDG paths are invalid and ignored, as the base-directory rules ask.
    if (configHome && configHome[0] == '/') return fs::path(configHome) / "preferences";
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') return fs::path(home) / ".config" / "preferences";
    std::error_code error;
    fs::path temporary = fs::temp_directory_path(error);
    // If the system's temporary directory cannot be found, "/tmp" is used instead.
    if (error) temporary = "/tmp";
    // The temporary folder is shared by all users; the name keeps ours apart.
    return temporary / ("preferences-" + std::to_string(::getuid()));
}

Defaults& Defaults::shared(const std::string& domain) {
    static std::mutex mutex;
    // Never destroyed: observers and threads may still use an instance during exit.
    static auto* instances = new std::map<std::string, std::unique_ptr<Defaults>>();
    std::lock_guard lock(mutex);
    // Lowercasing the key makes "Com.App" and "com.app" share one instance, whose domain_ keeps
    // the spelling of the first caller.
    std::unique_ptr<Defaults>& instance = (*instances)[lowercase(domain)];
    if (!instance) instance = std::make_unique<Defaults>(domain);
    return *instance;
}

fs::path Defaults::path() const {
    std::shared_lock lock(mutex_);
    return path_;
}

std::string Defaults::loadError() const {
    std::shared_lock lock(mutex_);
    return loadError_;
}

// The folder's file named like the domain in any case; the exact name when present, else the
// first in byte order, so the choice does not depend on directory order.
fs::path Defaults::resolvedPath() const {
    std::string fileName = domain_ + kFileExtension;
    std::string wanted = lowercase(fileName);
    std::string chosen;
    std::error_code error;
    // A missing or unreadable folder ends the loop without an error, and the exact name is then
    // returned for the file a write will create.
    for (fs::directory_iterator entry(folder_, error), end; !error && entry != end;
         entry.increment(error)) {
        std::string name = entry->path().filename().string();
        if (lowercase(name) != wanted) continue;
        if (name == fileName) return folder_ / name;
        // For example, with domain "App" and the files "app.plist" and "APP.plist", neither is
        // exact, and "APP.plist" wins because 'A' sorts before 'a'.
        if (chosen.empty() || name < chosen) chosen = name;
    }
    return folder_ / (chosen.empty() ? fileName : chosen);
}

Defaults::LoadResult Defaults::loadFile(const fs::path& path) const {
    LoadResult result;
    struct stat status {};
    // A file that does not exist gives no values and no error. Any other lstat failure falls
    // through, so the reader reports it.
    if (::lstat(path.c_str(), &status) != 0 && errno == ENOENT) return result;
    auto value = plist::PropertyListFile::read(path, result.error);
    // A well-formed property list whose root is not a dictionary still counts as unreadable.
    if (value && !value->asDictionary())
        result.error = std::string("the root value is of type ") +
                       plist::typeName(value->type()) + ", not a dictionary";
    if (!result.error.empty()) {
        logMessage("Could not read preferences file %s: %s", path.c_str(), result.error.c_str());
        return result;
    }
    result.values = std::move(*value->asDictionary());
    return result;
}

void Defaults::registerDefaults(const plist::Dictionary& defaults) {
    std::vector<Change> changes;
    {
        std::unique_lock lock(mutex_);
        std::vector<std::string> keys;
        for (const auto& entry : defaults) keys.push_back(entry.first);
        // Only observed keys are recorded. A key that the user has set shadows the new
        // registration, so observers of that key hear nothing.
        auto before = effectiveValuesLocked(keys);
        for (const auto& [key, value] : defaults) registeredValues_.insert_or_assign(key, value);
        changes = changesLocked(before);
    }
    deliver(changes);
}

Value Defaults::value(std::string_view key) const {
    std::shared_lock lock(mutex_);
    return valueLocked(key);
}

Value Defaults::userValue(std::string_view key) const {
    std::shared_lock lock(mutex_);
    auto found = userValues_.find(key);
    return found == userValues_.end() ? Value() : found->second;
}

Value Defaults::registeredValue(std::string_view key) const {
    std::shared_lock lock(mutex_);
    auto found = registeredValues_.find(key);
    return found == registeredValues_.end() ? Value() : found->second;
}

plist::Dictionary Defaults::userValues() const {
    std::shared_lock lock(mutex_);
    return userValues_;
}

bool Defaults::boolForKey(std::string_view key) const { return value(key).toBool(); }

std::int64_t Defaults::integerForKey(std::string_view key) const {
    return value(key).toInteger();
}

double Defaults::realForKey(std::string_view key) const { return value(key).toReal(); }

std::string Defaults::stringForKey(std::string_view key) const {
    return decimalText(value(key));
}

plist::Array Defaults::arrayForKey(std::string_view key) const {
    Value found = value(key);
    auto array = found.asArray();
    return array ? std::move(*array) : plist::Array();
}

plist::Dictionary Defaults::dictionaryForKey(std::string_view key) const {
    Value found = value(key);
    auto dictionary = found.asDictionary();
    return dictionary ? std::move(*dictionary) : plist::Dictionary();
}

bool Defaults::setValue(const std::string& key, Value value) {
    std::vector<Change> changes;
    bool written;
    {
        std::lock_guard writing(writeMutex_);
        // The change stays in unwrittenChanges_ until a write succeeds. If the write fails, the
        // next write retries it, and observers are still told, because the changes are computed
        // before the write.
        unwrittenChanges_.insert_or_assign(key, std::move(value));
        written = writeMerged(changes);
    }
    deliver(changes);
    return written;
}

// A null value marks the key for erasure when the values are merged.
bool Defaults::removeValue(const std::string& key) { return setValue(key, Value()); }

bool Defaults::synchronize() {
    std::vector<Change> changes;
    bool written;
    {
        std::lock_guard writing(writeMutex_);
        written = writeMerged(changes);
    }
    deliver(changes);
    return written;
}

Defaults::FileSignature Defaults::signatureOf(const fs::path& path) {
    struct stat status {};
    // stat follows symbolic links. A missing file gives a signature with exists false, which
    // differs from the signature of any existing file.
    if (::stat(path.c_str(), &status) != 0) return {};
    constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;
    // The device and inode change when an atomic write replaces the file. Nanosecond times
    // separate two writes made within the same second, and the change time catches a rewrite that
    // restores the modification time.
    return {true,
            static_cast<std::uint64_t>(status.st_dev),
            static_cast<std::uint64_t>(status.st_ino),
            static_cast<std::int64_t>(status.st_size),
            status.st_mtim.tv_sec * kNanosecondsPerSecond + status.st_mtim.tv_nsec,
            status.st_ctim.tv_sec * kNanosecondsPerSecond + status.st_ctim.tv_nsec};
}

// Called with writeMutex_ held. When another process changed the file since this instance
// last saw it, its values are the base and only this instance's unwritten changes go on top;
// otherwise the values in memory are written as they are. An unreadable file keeps the
// values in memory as the base (and is moved aside by the write).
bool Defaults::writeMerged(std::vector<Change>& changes) {
    // path() takes the shared lock on its own; this keeps the lock order, because writeMutex_ is
    // already held.
    fs::path path = this->path();
    std::optional<LoadResult> fresh;
    if (signatureOf(path) != fileAsLastSeen_) {
        fresh = loadFile(path);
        // An unreadable fresh file leaves the values in memory as the base and marks the file so
        // that write() moves it aside.
        if (!fresh->error.empty()) malformedFileOnDisk_ = true;
    }
    plist::Dictionary snapshot;
    {
        std::unique_lock lock(mutex_);
        std::vector<std::string> keys;
        for (const auto& entry : unwrittenChanges_) keys.push_back(entry.first);
        if (fresh && fresh->error.empty()) {
            for (const auto& entry : userValues_) keys.push_back(entry.first);
            // Keys from both the old and the fresh values are recorded, so a key that another
            // process removed is reported too.
            for (const auto& entry : fresh->values) keys.push_back(entry.first);
        }
        auto before = effectiveValuesLocked(keys);
        // For example, if this instance has set "a"=1 and another process has written "b"=2, the
        // base becomes {b:2} and the loop below makes it {a:1, b:2}.
        if (fresh && fresh->error.empty()) userValues_ = std::move(fresh->values);
        for (const auto& [key, value] : unwrittenChanges_) {
            if (value.isNull())
                userValues_.erase(key);
            else
                userValues_.insert_or_assign(key, value);
        }
        changes = changesLocked(before);
        snapshot = userValues_;
    }
    // On failure, the unwritten changes and the last-seen signature both stay, so the next write
    // re-reads and merges again.
    if (!write(snapshot, path)) return false;
    unwrittenChanges_.clear();
    fileAsLastSeen_ = signatureOf(path);
    return true;
}

bool Defaults::reload() {
    std::vector<Change> changes;
    bool readable;
    {
        std::lock_guard writing(writeMutex_);
        // The path is resolved again, so a file that has appeared since under a different case is
        // picked up.
        fs::path path = resolvedPath();
        LoadResult loaded = loadFile(path);
        readable = loaded.error.empty();
        malformedFileOnDisk_ = !readable;
        fileAsLastSeen_ = signatureOf(path);
        // Unwritten changes are dropped here: after a reload, the file alone decides the user's
        // values.
        unwrittenChanges_.clear();
        std::unique_lock lock(mutex_);
        std::vector<std::string> keys;
        for (const auto& entry : userValues_) keys.push_back(entry.first);
        for (const auto& entry : loaded.values) keys.push_back(entry.first);
        auto before = effectiveValuesLocked(keys);
        userValues_ = std::move(loaded.values);
        loadError_ = std::move(loaded.error);
        path_ = std::move(path);
        changes = changesLocked(before);
    }
    deliver(changes);
    return readable;
}

bool Defaults::readOutsideChanges() {
    std::vector<Change> changes;
    {
        std::lock_guard writing(writeMutex_);
        const fs::path path = this->path();
        const FileSignature now = signatureOf(path);
        // Writes from this instance update fileAsLastSeen_, so they end here and are not reported
        // a second time.
        if (now == fileAsLastSeen_) return false;
        LoadResult fresh = loadFile(path);
        // The signature is recorded even for an unreadable file, so the same broken version is not
        // parsed again on every event.
        fileAsLastSeen_ = now;
        malformedFileOnDisk_ = !fresh.error.empty();
        if (malformedFileOnDisk_) return false;
        std::unique_lock lock(mutex_);
        std::vector<std::string> keys;
        for (const auto& entry : userValues_) keys.push_back(entry.first);
        for (const auto& entry : fresh.values) keys.push_back(entry.first);
        auto before = effectiveValuesLocked(keys);
        // A removed file reads as empty with no error, so every user value goes except the
        // unwritten changes laid on top below.
        userValues_ = std::move(fresh.values);
        for (const auto& [key, value] : unwrittenChanges_) {
            if (value.isNull())
                userValues_.erase(key);
            else
                userValues_.insert_or_assign(key, value);
        }
        loadError_.clear();
        changes = changesLocked(before);
    }
    deliver(changes);
    return true;
}

Defaults::ObserverToken Defaults::addObserver(std::string key, Observer observer) {
    // The entry is shared with pending Change records, so it stays alive for a delivery that is
    // already under way.
    auto entry = std::make_shared<ObserverEntry>();
    entry->key = std::move(key);
    entry->callback = std::move(observer);
    std::unique_lock lock(mutex_);
    ObserverToken token = nextToken_++;
    observers_.emplace(token, std::move(entry));
    return token;
}

void Defaults::removeObserver(ObserverToken token) {
    std::unique_lock lock(mutex_);
    auto found = observers_.find(token);
    if (found == observers_.end()) return;
    // Clearing active before erasing makes any Change still holding this entry skip the call in
    // deliver().
    found->second->active = false;
    observers_.erase(found);
}

// Called with writeMutex_ held.
bool Defaults::write(const plist::Dictionary& values, const fs::path& path) {
    if (malformedFileOnDisk_) {
        // If the unreadable file cannot be kept, nothing is written, so it is never overwritten.
        if (!moveMalformedFileAside(path)) return false;
        malformedFileOnDisk_ = false;
    }
    if (!createFolder()) return false;
    std::string error;
    if (!plist::PropertyListFile::writeAtomically(Value(values), path, error)) {
        logMessage("Could not write preferences file %s: %s", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

// Keeps the user's unreadable file under a name no later write replaces.
bool Defaults::moveMalformedFileAside(const fs::path& path) {
    std::string base = path.string() + kMalformedSuffix;
    for (int copy = 0; copy < kMostMalformedCopies; ++copy) {
        std::string aside = copy == 0 ? base : base + "." + std::to_string(copy);
        struct stat status {};
        // A name that is already taken, even by a dangling link, is skipped, so no earlier copy is
        // replaced.
        if (::lstat(aside.c_str(), &status) == 0) continue;
        if (::rename(path.c_str(), aside.c_str()) == 0) {
            logMessage("Moved malformed preferences file %s aside to %s", path.c_str(),
                       aside.c_str());
            return true;
        }
        if (errno == ENOENT) return true;  // gone meanwhile: nothing left to keep
        logMessage("Could not move malformed preferences file %s aside, not writing it: %s",
                   path.c_str(), std::strerror(errno));
        return false;
    }
    logMessage("Could not move malformed preferences file %s aside, not writing it: %s",
               path.c_str(), "too many malformed copies");
    return false;
}

// Missing folders are made private to the user, each level of them.
bool Defaults::createFolder() const {
    fs::path partial;
    // An absolute folder yields "/" first, for which mkdir fails with EEXIST, so the loop
    // continues. The 0700 mode is further narrowed by the umask.
    for (const fs::path& part : folder_) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) == 0 || errno == EEXIST) continue;
        logMessage("Could not create preferences folder %s: %s", partial.c_str(),
                   std::strerror(errno));
        return false;
    }
    return true;
}

// Callers must hold mutex_ (shared or unique). User values shadow registered ones; when neither
// holds the key, a null Value is returned.
Value Defaults::valueLocked(std::string_view key) const {
    auto user = userValues_.find(key);
    if (user != userValues_.end()) return user->second;
    auto registered = registeredValues_.find(key);
    return registered == registeredValues_.end() ? Value() : registered->second;
}

// Effective values of those keys someone observes, before a change.
std::map<std::string, Value, std::less<>> Defaults::effectiveValuesLocked(
    const std::vector<std::string>& keys) const {
    std::map<std::string, Value, std::less<>> values;
    // If two observers watch the same key, emplace keeps a single entry for it, which is enough
    // because their values are the same.
    for (const auto& [token, observer] : observers_)
        if (std::find(keys.begin(), keys.end(), observer->key) != keys.end())
            values.emplace(observer->key, valueLocked(observer->key));
    return values;
}

std::vector<Defaults::Change> Defaults::changesLocked(
    const std::map<std::string, Value, std::less<>>& before) const {
    std::vector<Change> changes;
    for (const auto& [token, observer] : observers_) {
        auto old = before.find(observer->key);
        if (old == before.end()) continue;
        Value now = valueLocked(observer->key);
        if (now != old->second) changes.push_back({observer, observer->key, std::move(now)});
    }
    return changes;
}

void Defaults::deliver(const std::vector<Change>& changes) {
    // deliver() runs with no lock held, so a callback may read from or write to this store again.
    for (const Change& change : changes)
        if (change.observer->active) change.observer->callback(change.key, change.newValue);
}

}  // namespace platform
