/*
 * Builds the label and input widgets for one credential type inside a content widget and works out
 * the size they need. layOut reads the descriptor's fields as name/kind pairs and sets the label
 * column from the widest name. It may place a wrapped explanation, then places one row per pair.
 * Every frame is first computed with y counted upward from the bottom, and a final pass flips each
 * frame to widget coordinates using the total height. findSizeForString measures wrapped text;
 * layOut also uses it to decide whether a long explanation needs wider columns.
 */
#include "QBXCredentialFieldsLayout.h"

#include "CredentialsProvider.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QRect>

#include <algorithm>
#include <climits>

namespace teleskiff {

namespace {

// Each row takes rowPitch of height and the bottom row starts bottomMargin above the lower edge,
// so n rows need 25n + 10: two rows give 60.
constexpr int rowPitch = 25;
constexpr int bottomMargin = 10;
constexpr int leftMargin = 15;
constexpr int columnGap = 15;
constexpr int labelHeight = 15;
constexpr int fieldHeight = 21;
constexpr int fieldDrop = 3;
constexpr int textGap = 10;
// An explanation taller than tallTextHeight in a column narrower than narrowTextWidth widens both
// columns once by textWidening, which widens the text column by twice that.
constexpr int tallTextHeight = 200;
constexpr int narrowTextWidth = 300;
constexpr int textWidening = 100;
constexpr int lineFragmentPadding = 30;
const char* const fieldWidthSample = "WWWWWWWWWWWW";

struct FieldPair {
    std::string name;
    std::string kind;
};

// The fields array is flat, alternating name and kind. The loop runs only while a full pair
// remains, so an odd trailing entry is dropped. A missing or non-array entry gives no rows.
std::vector<FieldPair> fieldPairs(const platform::plist::Dictionary& descriptor) {
    std::vector<FieldPair> pairs;
    const auto entry = descriptor.find(CredentialsProvider::fieldsKey);
    if (entry == descriptor.end() || entry->second.asArray() == nullptr) return pairs;
    const platform::plist::Array& fields = *entry->second.asArray();
    for (std::size_t index = 0; index + 1 < fields.size(); index += 2) {
        pairs.push_back({fields[index].toString(), fields[index + 1].toString()});
    }
    return pairs;
}

bool hasInputField(const std::string& kind) {
    return kind == CredentialsProvider::textKind || kind == CredentialsProvider::passwordKind;
}

// A view and its frame with y growing upward from the content's bottom edge.
struct PlacedView {
    QWidget* view;
    QRect frame;
};

QLabel* plainLabel(const QString& text, QWidget* content) {
    auto* label = new QLabel(text, content);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

QLineEdit* inputField(const FieldPair& pair, const platform::plist::Dictionary& answer, QWidget* content) {
    auto* field = new QLineEdit(content);
    field->setObjectName(QString::fromStdString(pair.name));
    field->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    if (pair.kind == CredentialsProvider::passwordKind) field->setEchoMode(QLineEdit::Password);
    if (const auto value = answer.find(pair.name); value != answer.end()) {
        field->setText(QString::fromStdString(value->second.toString()));
    }
    return field;
}

}  // namespace

QSize QBXCredentialFieldsLayout::findSizeForString(const QString& text, const QFont& font, int width) {
    const QFontMetrics metrics(font);
    // The padding comes off the width before wrapping and is added back to the result, so a width
    // of 200 wraps within 140. The clamp keeps the wrap width positive for widths of 60 or less.
    // The very tall rect leaves the width as the only limit.
    const int textWidth = std::max(1, width - 2 * lineFragmentPadding);
    const QRect used = metrics.boundingRect(QRect(0, 0, textWidth, INT_MAX / 2), Qt::TextWordWrap, text);
    return {used.width() + 2 * lineFragmentPadding, used.height()};
}

QBXCredentialFields QBXCredentialFieldsLayout::layOut(const platform::plist::Dictionary& descriptor,
                                                      const platform::plist::Dictionary& answer, QWidget* content) {
    const std::vector<FieldPair> pairs = fieldPairs(descriptor);
    const QFontMetrics metrics(QApplication::font());
    int fieldWidth = metrics.horizontalAdvance(QString::fromLatin1(fieldWidthSample));
    int labelColumn = fieldWidth;
    for (const FieldPair& pair : pairs) {
        labelColumn = std::max(labelColumn, metrics.horizontalAdvance(QString::fromStdString(pair.name)));
    }
    int height = rowPitch * static_cast<int>(pairs.size()) + bottomMargin;

    QBXCredentialFields made;
    std::vector<PlacedView> placed;
    if (const auto text = descriptor.find(CredentialsProvider::textKey);
        text != descriptor.end() && text->second.asString() != nullptr) {
        const QString explanation = QString::fromStdString(*text->second.asString());
        const QFont messageFont = QApplication::font();
        int textWidth = labelColumn + columnGap + fieldWidth;
        int textHeight = findSizeForString(explanation, messageFont, textWidth).height();
        if (textHeight > tallTextHeight && textWidth < narrowTextWidth) {
            labelColumn += textWidening;
            fieldWidth += textWidening;
            textWidth = labelColumn + columnGap + fieldWidth;
            textHeight = findSizeForString(explanation, messageFont, textWidth).height();
        }
        QLabel* label = plainLabel(explanation, content);
        label->setFont(messageFont);
        label->setWordWrap(true);
        placed.push_back({label, QRect(leftMargin, height, textWidth, textHeight)});
        made.views.push_back(label);
        height += textHeight + textGap;
    }

    for (int row = 0; row < static_cast<int>(pairs.size()); ++row) {
        // Row 0 is the bottom row and shows the last pair, so the first pair ends up at the top.
        const FieldPair& pair = pairs[pairs.size() - 1 - static_cast<std::size_t>(row)];
        const int baseline = rowPitch * row + bottomMargin;
        const QString name = QString::fromStdString(pair.name);
        const int nameWidth = metrics.horizontalAdvance(name);
        QLabel* label = plainLabel(name + ":", content);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The label's right edge sits at labelColumn + columnGap whatever the name's width, and
        // the field starts one more columnGap to the right.
        placed.push_back({label, QRect(labelColumn - nameWidth, baseline, nameWidth + columnGap, labelHeight)});
        made.views.push_back(label);
        if (!hasInputField(pair.kind)) continue;
        QLineEdit* field = inputField(pair, answer, content);
        placed.push_back(
            {field, QRect(labelColumn + 2 * columnGap, baseline - fieldDrop, fieldWidth, fieldHeight)});
        made.views.push_back(field);
        // Rows run bottom up, so inserting each at the front leaves inputs in top-down order.
        made.inputs.insert(made.inputs.begin(), {pair.name, field});
    }

    for (const PlacedView& view : placed) {
        const QRect& frame = view.frame;
        // Widget y is the total height minus the frame's top in the upward system. With two rows
        // and no explanation the height is 60, so the top label at baseline 35 lands at 60 - 35 -
        // 15 = 10.
        view.view->setGeometry(frame.x(), height - frame.y() - frame.height(), frame.width(), frame.height());
        view.view->show();
    }
    // This width also holds the explanation, whose right edge is at leftMargin + labelColumn +
    // columnGap + fieldWidth.
    made.contentSize = QSize(labelColumn + fieldWidth + 3 * columnGap, height);
    return made;
}

}  // namespace teleskiff
