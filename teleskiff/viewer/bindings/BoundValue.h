#pragma once

#include "Value.h"

#include <QObject>

namespace teleskiff {

class BoundEditor;

// What a control shows and edits: one value of the preferences or of the selected host
// entries. Controls follow `changed` and write back through setValue().
class BoundValue : public QObject {
    Q_OBJECT

public:
    enum class State {
        NoSelection,     // nothing to show or edit
        MultipleValues,  // several entries that differ; an edit sets them all
        Single,          // value() is the value (null when absent)
    };

    using QObject::QObject;

    virtual State state() const = 0;
    virtual platform::plist::Value value() const = 0;
    // A null value removes the key.
    virtual void setValue(const platform::plist::Value& value) = 0;

    // An editor holds an edit from begin to end; the edit goes where the value was when it
    // began.
    virtual void beginEditing(BoundEditor*) {}
    virtual void endEditing(BoundEditor*) {}

signals:
    void changed();
};

}  // namespace teleskiff
