/*
 * Wraps a property-list dictionary in a QObject that signals valueChanged for each key that really
 * changed. make is the only way to build one, since the constructor is private. Every handle it
 * returns carries a deleter that posts the delete to the main thread.
 */
#include "HostEntry.h"

#include "MainThread.h"

#include <set>

namespace teleskiff {

using platform::plist::Dictionary;
using platform::plist::Value;

namespace {

void deleteOnMainThread(HostEntry* entry) {
    platform::runOnMain([entry] { delete entry; }, false);
}

}  // namespace

HostEntry::HostEntry(Dictionary values) : values_(std::move(values)) {}

HostEntryHandle HostEntry::make(Dictionary values) {
    return HostEntryHandle(new HostEntry(std::move(values)), deleteOnMainThread);
}

Value HostEntry::value(std::string_view key) const {
    const auto found = values_.find(key);
    return found == values_.end() ? Value() : found->second;
}

void HostEntry::setValue(const std::string& key, Value value) {
    const auto found = values_.find(key);
    if (value.isNull()) {
        if (found == values_.end()) return;
        values_.erase(found);
    } else {
        // Setting an equal value emits nothing.
        if (found != values_.end() && found->second == value) return;
        values_.insert_or_assign(key, std::move(value));
    }
    emit valueChanged(QString::fromStdString(key));
}

void HostEntry::replaceValues(Dictionary values) {
    std::set<std::string> changedKeys;
    // Keys removed or changed are collected, then keys only in the new dictionary. For example,
    // {a:1,b:2} replaced by {b:3,c:4} signals a, b and c in sorted order, after the new values are
    // in place.
    for (const auto& [key, value] : values_) {
        const auto incoming = values.find(key);
        if (incoming == values.end() || incoming->second != value) changedKeys.insert(key);
    }
    for (const auto& entry : values)
        if (!values_.contains(entry.first)) changedKeys.insert(entry.first);
    values_ = std::move(values);
    for (const std::string& key : changedKeys) emit valueChanged(QString::fromStdString(key));
}

}  // namespace teleskiff
