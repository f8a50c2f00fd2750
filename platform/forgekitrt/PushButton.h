#pragma once

#include "RectControl.h"

class QPushButton;

namespace forgekit {

// A push button. Its Action event follows a click; the window's default button is also
// pressed by the Return and Enter keys.
class PushButton : public RectControl {
public:
    explicit PushButton(const QString& name);

    QString caption() const;
    void setCaption(const QString& caption);

    bool isDefault() const;
    void setDefault(bool isDefault);

private:
    QPushButton* button_;
};

}  // namespace forgekit
