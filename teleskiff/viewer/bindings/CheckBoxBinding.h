#pragma once

#include "BoundValue.h"

#include <QObject>
#include <QPointer>

class QCheckBox;

namespace teleskiff {

// A check box over a boolean value, stored at once when clicked.
class CheckBoxBinding : public QObject {
    Q_OBJECT

public:
    // Takes ownership of `value`.
    CheckBoxBinding(QCheckBox* box, BoundValue* value);

private:
    void refresh();

    QPointer<QCheckBox> box_;
    BoundValue* value_;
};

}  // namespace teleskiff
