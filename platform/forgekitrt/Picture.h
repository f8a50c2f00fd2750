#pragma once

#include <QImage>

namespace forgekit {

// A picture loaded from a file, shown as a control's backdrop.
class Picture {
public:
    explicit Picture(QImage image);

    int width() const;
    int height() const;
    const QImage& image() const;

    // Same size and the same pixels.
    bool operator==(const Picture& other) const;

private:
    QImage image_;
};

}  // namespace forgekit
