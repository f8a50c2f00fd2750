#pragma once

#include "BoundValue.h"
#include "Defaults.h"
#include "PreferenceObserver.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <string>

class QComboBox;

namespace teleskiff {

// A pop-up over an index value, its items the elements of a choice list in the preferences
// (both followed as they change). Choosing an item stores its position at once.
class PopUpBinding : public QObject {
    Q_OBJECT

public:
    // Takes ownership of `index`. `absentPlaceholder` shows while the index is absent.
    PopUpBinding(QComboBox* popUp, BoundValue* index, platform::Defaults& preferences, std::string listKey,
                 const QString& absentPlaceholder = {});

private:
    void fillItems(const platform::plist::Value& list);
    void refresh();
    void chosen(int position);

    QPointer<QComboBox> popUp_;
    BoundValue* index_;
    const QString absentPlaceholder_;
    PreferenceObserver listObserver_;
};

}  // namespace teleskiff
