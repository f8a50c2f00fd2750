#pragma once

#include "Value.h"

#include <QSize>

#include <string>
#include <utility>
#include <vector>

class QFont;
class QLineEdit;
class QString;
class QWidget;

namespace teleskiff {

// The views made for one credential type.
struct QBXCredentialFields {
    // In creation order: the explanation (when there is one), then each row's name label
    // followed by its input field, from the bottom row up.
    std::vector<QWidget*> views;
    // The input fields with their field names, from the top row down.
    std::vector<std::pair<std::string, QLineEdit*>> inputs;
    // What the box's content must measure to hold them.
    QSize contentSize;
};

// Lays out the rows of a credential-type descriptor in the panel's box: a name label and, for
// the text and password kinds, an input field per pair of the descriptor's fields, the first
// pair at the top, and the explanation above them. Column widths come from the measured names
// (at least twelve capital W's wide). The rules are written with y growing upward from the
// box's lower left corner and turned into widget coordinates once, at the end.
class QBXCredentialFieldsLayout {
public:
    // Fields show the answer's value for their name.
    static QBXCredentialFields layOut(const platform::plist::Dictionary& descriptor,
                                      const platform::plist::Dictionary& answer, QWidget* content);

    // The size `text` takes when laid out in `font` in a column `width` wide, of which 30 on
    // either side is padding.
    static QSize findSizeForString(const QString& text, const QFont& font, int width);
};

}  // namespace teleskiff
