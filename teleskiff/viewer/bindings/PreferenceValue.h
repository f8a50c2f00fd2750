#pragma once

#include "BoundValue.h"
#include "Defaults.h"
#include "PreferenceObserver.h"

#include <memory>
#include <string>

namespace teleskiff {

// A global preference as a bound value: always one value, written to the store at once.
class PreferenceValue : public BoundValue {
    Q_OBJECT

public:
    PreferenceValue(platform::Defaults& preferences, std::string key, QObject* parent = nullptr);

    State state() const override { return State::Single; }
    platform::plist::Value value() const override;
    void setValue(const platform::plist::Value& value) override;

private:
    platform::Defaults& preferences_;
    const std::string key_;
    PreferenceObserver observer_;
};

}  // namespace teleskiff
