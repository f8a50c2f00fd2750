#pragma once

#include "PreferenceObserver.h"

#include <QComboBox>

#include <memory>

namespace cinebrook {

// The thumbnail settings window's popup of frame times ("optThumbsFrameSecNo"): enabled
// exactly while "optThumbsFrameType" asks for the frame at a time (1), followed as the
// preference changes, from this window or any other.
class ButtonThumbsFrameSec : public QComboBox {
    Q_OBJECT

public:
    static inline const QString frameTypeKey = QStringLiteral("optThumbsFrameType");
    static constexpr int frameTypeAtTime = 1;

    explicit ButtonThumbsFrameSec(QWidget* parent = nullptr);

    void changeButtonEnabled();

private:
    std::unique_ptr<PreferenceObserver> frameTypeObserver_;
};

}  // namespace cinebrook
