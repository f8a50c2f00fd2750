#pragma once

#include "BoundValue.h"
#include "HostEntry.h"

#include <QPointer>

#include <string>
#include <vector>

namespace teleskiff {

class QBXDragArrayController;

// One key of the host entries selected in the host list: no selection, several entries that
// differ, or one value. Edits go to every selected entry; an editor's edit goes to the
// entries selected when it began, and the controller hears of the editing.
class SelectionValue : public BoundValue {
    Q_OBJECT

public:
    SelectionValue(QBXDragArrayController& controller, std::string key, QObject* parent = nullptr);

    State state() const override;
    platform::plist::Value value() const override;
    void setValue(const platform::plist::Value& value) override;
    void beginEditing(BoundEditor* editor) override;
    void endEditing(BoundEditor* editor) override;

private:
    std::vector<HostEntryHandle> targets() const;
    void selectionChanged();

    QPointer<QBXDragArrayController> controller_;
    const std::string key_;
    std::vector<HostEntryHandle> watched_;
    std::vector<HostEntryHandle> editTargets_;
    bool editing_ = false;
};

}  // namespace teleskiff
