#pragma once

#include "BoundValue.h"

#include <QObject>
#include <QPointer>

class QListWidget;

namespace teleskiff {

// A list of encodings over a bound "encodingtypes" value: one row per entry, named after its
// "name", checked while it is used; rows are reordered by dragging. Every change stores the
// whole list at once, each entry's other keys kept.
class EncodingListBinding : public QObject {
    Q_OBJECT

public:
    // Takes ownership of `encodings`.
    EncodingListBinding(QListWidget* list, BoundValue* encodings);

private:
    void refresh();
    void store();

    QPointer<QListWidget> list_;
    BoundValue* encodings_;
    // The entries as last shown; rows refer to them by position.
    platform::plist::Array shown_;
    bool refreshing_ = false;
};

}  // namespace teleskiff
