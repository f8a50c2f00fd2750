#pragma once

#include "BoundEditor.h"
#include "BoundValue.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QLineEdit;

namespace teleskiff {

// A text field over a bound value. Typing begins an edit, which is written when the field is
// left, on Return, or when the host list asks for it; a change of the value from elsewhere
// shows unless the user is typing. Text is shown plainly, whatever it holds.
class TextFieldBinding : public QObject, public BoundEditor {
    Q_OBJECT

public:
    enum class Kind {
        Text,  // stored as typed
        Port,  // a port number, 0 to 65535, stored as an integer; an empty field removes it
    };

    // Takes ownership of `value`. `emptyPlaceholder` shows while the value is absent.
    TextFieldBinding(QLineEdit* field, BoundValue* value, Kind kind, const QString& emptyPlaceholder = {});
    ~TextFieldBinding() override;

    void commitEditing() override;

private:
    void textEdited();
    void refresh();

    QPointer<QLineEdit> field_;
    BoundValue* value_;
    const Kind kind_;
    const QString emptyPlaceholder_;
    bool editing_ = false;
};

}  // namespace teleskiff
