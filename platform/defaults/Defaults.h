#pragma once

#include "Value.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A per-user preferences domain: the user's values, kept in one XML property list
// ("<domain>.plist" in the preferences folder), over registered defaults that live only in
// memory.
//
// Reading is safe from any thread while another writes. Every write goes to disk at once,
// atomically. Other processes may write the same file: when it changed on disk since this
// instance last read or wrote it, a write first reads it again and applies only this
// instance's own changes to what it finds, so their keys survive. A file that cannot be read as a dictionary is reported (loadError()) and moved
// aside to "<file>.malformed" before the first write, never overwritten.
//
// Observers hear of changes to a key's effective value (value(key)), on the thread that made
// the change, after the store's locks are released, so they may read or write the store.
class Defaults {
public:
    using Observer = std::function<void(const std::string& key, const plist::Value& newValue)>;
    using ObserverToken = std::uint64_t;

    // Domain names are file names: empty names, "." and "..", and names holding '/' or NUL
    // throw std::invalid_argument. When the folder holds a file named "<domain>.plist" in any
    // case, that file is the domain's.
    explicit Defaults(std::string domain, std::filesystem::path folder = defaultFolder());
    Defaults(const Defaults&) = delete;
    Defaults& operator=(const Defaults&) = delete;

    // $XDG_CONFIG_HOME/preferences; ~/.config/preferences when XDG_CONFIG_HOME is unset, empty
    // or relative; the temporary folder's "preferences-<uid>" when HOME is unset or empty too.
    static std::filesystem::path defaultFolder();

    // The process's one instance for the domain (names matched ignoring case), made in
    // defaultFolder() on first use and kept for the life of the process.
    static Defaults& shared(const std::string& domain);

    const std::string& domain() const { return domain_; }
    std::filesystem::path path() const;

    // Why the domain's file gave no values when it was last read; empty when it read fine or
    // does not exist.
    std::string loadError() const;

    // Registered defaults sit below the user's values and are never written. Later
    // registrations replace earlier ones key by key.
    void registerDefaults(const plist::Dictionary& defaults);

    plist::Value value(std::string_view key) const;  // user's, else registered, else null
    plist::Value userValue(std::string_view key) const;
    plist::Value registeredValue(std::string_view key) const;
    plist::Dictionary userValues() const;

    // Lenient readings of value(key), as plist::Value reads them; a string also reads numbers
    // in decimal. A container of the wrong type reads as empty.
    bool boolForKey(std::string_view key) const;
    std::int64_t integerForKey(std::string_view key) const;
    double realForKey(std::string_view key) const;
    std::string stringForKey(std::string_view key) const;
    plist::Array arrayForKey(std::string_view key) const;
    plist::Dictionary dictionaryForKey(std::string_view key) const;

    // Change the user's value and write the file. Setting a null value removes the key. When
    // the file cannot be written they log why and return false; the value in memory changes
    // all the same, and is written with the next write.
    bool setValue(const std::string& key, plist::Value value);
    bool removeValue(const std::string& key);
    // Writes the user's values as they are now (with what other processes wrote meanwhile).
    bool synchronize();
    // Reads the file again, taking in what other processes wrote. False when it could not be
    // read (see loadError(); the user's values are then empty).
    bool reload();
    // Takes in what another process wrote to the file (or its removal) since this instance last
    // read or wrote it, with this instance's own unwritten changes kept on top; observers hear
    // of the keys that changed. False when the file was as last seen, or could not be read: the
    // values in memory then stay, and the next write moves the unreadable file aside.
    // (DefaultsFileWatcher calls it when the file changes.)
    bool readOutsideChanges();

    ObserverToken addObserver(std::string key, Observer observer);
    // After this returns, the observer is not called again by changes made on this thread;
    // a change being made on another thread at that moment may still call it once.
    void removeObserver(ObserverToken token);

private:
    struct ObserverEntry {
        std::string key;
        Observer callback;
        std::atomic<bool> active{true};
    };
    struct Change {
        std::shared_ptr<ObserverEntry> observer;
        std::string key;
        plist::Value newValue;
    };
    struct LoadResult {
        plist::Dictionary values;
        std::string error;
    };
    // What tells one version of the file from another without reading it.
    struct FileSignature {
        bool exists = false;
        std::uint64_t device = 0, inode = 0;
        std::int64_t size = 0, modifiedNanoseconds = 0, changedNanoseconds = 0;
        bool operator==(const FileSignature&) const = default;
    };

    LoadResult loadFile(const std::filesystem::path& path) const;
    std::filesystem::path resolvedPath() const;
    static FileSignature signatureOf(const std::filesystem::path& path);
    bool writeMerged(std::vector<Change>& changes);
    bool write(const plist::Dictionary& values, const std::filesystem::path& path);
    bool moveMalformedFileAside(const std::filesystem::path& path);
    bool createFolder() const;

    plist::Value valueLocked(std::string_view key) const;
    std::map<std::string, plist::Value, std::less<>> effectiveValuesLocked(
        const std::vector<std::string>& keys) const;
    std::vector<Change> changesLocked(
        const std::map<std::string, plist::Value, std::less<>>& before) const;
    static void deliver(const std::vector<Change>& changes);

    const std::string domain_;
    const std::filesystem::path folder_;

    // Serialises writers and their file operations; taken before mutex_, never inside it.
    std::mutex writeMutex_;
    bool malformedFileOnDisk_ = false;  // guarded by writeMutex_
    FileSignature fileAsLastSeen_;      // guarded by writeMutex_
    // This instance's changes not yet written (a null value removes the key); guarded by
    // writeMutex_.
    plist::Dictionary unwrittenChanges_;

    mutable std::shared_mutex mutex_;
    std::filesystem::path path_;
    std::string loadError_;
    plist::Dictionary userValues_;
    plist::Dictionary registeredValues_;
    std::map<ObserverToken, std::shared_ptr<ObserverEntry>> observers_;
    ObserverToken nextToken_ = 1;
};

}  // namespace platform
