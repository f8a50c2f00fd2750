#include "Canvas.h"

#include <QLabel>
#include <QPixmap>

#include <utility>

namespace forgekit {

// Shows the backdrop in the QLabel that serves as the control's widget, taking no focus and pinned
// to the top left corner.
Canvas::Canvas(const QString& name) : RectControl(name, new QLabel), label_(static_cast<QLabel*>(widget())) {
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label_->setFocusPolicy(Qt::NoFocus);
}

const std::optional<Picture>& Canvas::backdrop() const { return backdrop_; }

// A picture is converted to a pixmap; none clears the label so the background shows.
void Canvas::setBackdrop(std::optional<Picture> picture) {
    backdrop_ = std::move(picture);
    if (backdrop_)
        label_->setPixmap(QPixmap::fromImage(backdrop_->image()));
    else
        label_->clear();
}

}  // namespace forgekit
