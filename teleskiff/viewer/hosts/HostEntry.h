#pragma once

#include "Value.h"

#include <QObject>
#include <QString>

#include <memory>
#include <string>
#include <string_view>

namespace teleskiff {

class HostEntry;
// The one live object of a host-list entry. A connection keeps it beside its plain copy of the
// settings and writes its status into it; discovery updates it; a drop moves it.
using HostEntryHandle = std::shared_ptr<HostEntry>;

// One host of the host list: a property-list dictionary with a change signal per key. Owned
// and touched by the main thread only; other threads hand their changes over
// (platform::runOnMain). The last handle may be dropped on any thread: the object itself is
// then deleted on the main thread.
class HostEntry : public QObject {
    Q_OBJECT

public:
    static HostEntryHandle make(platform::plist::Dictionary values = {});

    const platform::plist::Dictionary& values() const { return values_; }
    // Null when absent.
    platform::plist::Value value(std::string_view key) const;
    bool contains(std::string_view key) const { return values_.find(key) != values_.end(); }

    // A null value removes the key. Only a real change signals.
    void setValue(const std::string& key, platform::plist::Value value);
    // All values at once, signalling each key whose value changed.
    void replaceValues(platform::plist::Dictionary values);

signals:
    void valueChanged(const QString& key);

private:
    explicit HostEntry(platform::plist::Dictionary values);

    platform::plist::Dictionary values_;
};

}  // namespace teleskiff
