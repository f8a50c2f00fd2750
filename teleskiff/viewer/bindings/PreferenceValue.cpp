/*
 * Binds one preference key. Reads and writes go straight to the store under that key, and the
 * observer turns each change of it into changed on the main thread.
 */
#include "PreferenceValue.h"

namespace teleskiff {

PreferenceValue::PreferenceValue(platform::Defaults& preferences, std::string key, QObject* parent)
    : BoundValue(parent),
      preferences_(preferences),
      key_(std::move(key)),
      observer_(preferences_, key_, [this] { emit changed(); }) {}

platform::plist::Value PreferenceValue::value() const {
    return preferences_.value(key_);
}

void PreferenceValue::setValue(const platform::plist::Value& value) {
    preferences_.setValue(key_, value);
}

}  // namespace teleskiff
