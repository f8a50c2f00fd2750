#pragma once

#include <QPushButton>

namespace cinebrook {

// A push button of the floating windows whose title is drawn in white, without a focus ring.
class ButtonColoredTitle : public QPushButton {
    Q_OBJECT

public:
    explicit ButtonColoredTitle(const QString& title, QWidget* parent = nullptr);

    void awakeFromNib();
};

}  // namespace cinebrook
