#pragma once

#include "RectControl.h"

class QCheckBox;

namespace forgekit {

// A check box. Its Action event follows the user's click (mouse or keyboard), after the value
// has changed; a value set by code raises no event.
class CheckBox : public RectControl {
public:
    explicit CheckBox(const QString& name);

    bool value() const;
    void setValue(bool checked);

    QString caption() const;
    void setCaption(const QString& caption);

private:
    QCheckBox* box_;
};

}  // namespace forgekit
