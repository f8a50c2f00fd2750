#pragma once

#include "ArrayController.h"
#include "WheelNotchCounter.h"

#include <QFrame>
#include <QPointer>

namespace cinebrook {



// A box in which the wheel steps through the items of an array controller: each notch up
// selects the previous item, each notch down the next one.
class BoxSelectArraylist : public QFrame {
    Q_OBJECT

public:
    explicit BoxSelectArraylist(ArrayController* targetArrayController = nullptr, QWidget* parent = nullptr);

    void setTargetArrayController(ArrayController* target) { targetArrayController_ = target; }

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    QPointer<ArrayController> targetArrayController_;
    WheelNotchCounter wheelNotches_;
};

}  // namespace cinebrook
