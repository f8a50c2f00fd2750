#pragma once

#include "Picture.h"
#include "RectControl.h"

#include <optional>

class QLabel;

namespace forgekit {

// A picture canvas: shows its backdrop picture from its top left corner, or the window's
// background where there is none.
class Canvas : public RectControl {
public:
    explicit Canvas(const QString& name);

    const std::optional<Picture>& backdrop() const;
    void setBackdrop(std::optional<Picture> picture);

private:
    QLabel* label_;
    std::optional<Picture> backdrop_;
};

}  // namespace forgekit
