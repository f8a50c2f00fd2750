#pragma once

namespace teleskiff {

// A control that holds an edit not yet written to its value (a text field being typed into).
// It tells the host list controller when it begins and ends such an edit, and writes the edit
// when asked, so that nothing reads an entry without it.
class BoundEditor {
public:
    virtual ~BoundEditor() = default;
    // Writes the pending edit, if any, and ends the editing.
    virtual void commitEditing() = 0;
};

}  // namespace teleskiff
