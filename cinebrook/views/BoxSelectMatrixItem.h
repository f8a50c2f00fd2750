#pragma once

#include "MatrixView.h"
#include "WheelNotchCounter.h"

#include <QFrame>
#include <QPointer>

namespace cinebrook {

// A box in which the wheel moves the selection of a thumbnail grid: each notch up moves left
// (up with Ctrl), each notch down moves right (down with Ctrl). The gallery grid turns its own
// wheel by the same rule.
class BoxSelectMatrixItem : public QFrame {
    Q_OBJECT

public:
    explicit BoxSelectMatrixItem(MatrixView* targetMatrix = nullptr, QWidget* parent = nullptr);

    void setTargetMatrix(MatrixView* target) { targetMatrix_ = target; }
    // Applies the rule once per notch: positive notches up, negative down.
    static void moveMatrix(MatrixView& target, int notches, Qt::KeyboardModifiers modifiers);

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    QPointer<MatrixView> targetMatrix_;
    WheelNotchCounter wheelNotches_;
};

}  // namespace cinebrook
