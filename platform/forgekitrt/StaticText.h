#pragma once

#include "RectControl.h"

#include <cstdint>

class QLabel;

namespace forgekit {

// A text that the user reads but does not edit.
class StaticText : public RectControl {
public:
    // Alignment codes: 0 the system's (left), 1 left, 2 centre, 3 right.
    enum Alignment { DefaultAlignment = 0, LeftAlignment = 1, CenterAlignment = 2, RightAlignment = 3 };

    explicit StaticText(const QString& name);

    QString text() const;
    void setText(const QString& text);

    // 0xRRGGBB.
    std::uint32_t textColor() const;
    void setTextColor(std::uint32_t rgb);

    void setTextAlign(int alignment);
    // Lines break at the control's width.
    void setMultiline(bool multiline);

private:
    QLabel* label_;
};

}  // namespace forgekit
