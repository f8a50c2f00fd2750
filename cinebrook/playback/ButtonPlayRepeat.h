#pragma once

#include "PreferenceObserver.h"

#include <QPushButton>

#include <memory>

namespace cinebrook {

// The button that steps through the repeat modes in "optPlayRepeat" (off, all, one, off) and
// shows the mode as its picture, however the preference was changed. Main thread only.
class ButtonPlayRepeat : public QPushButton {
    Q_OBJECT

public:
    static constexpr const char* defaultKey = "optPlayRepeat";
    enum RepeatMode { repeatOff = 0, repeatAll = 1, repeatOne = 2 };

    explicit ButtonPlayRepeat(QWidget* parent = nullptr);
    ~ButtonPlayRepeat() override;

    void awakeFromNib();
    // Writes the mode after the stored one; one, or anything unknown, goes to off.
    void changePlayRepeat();
    void changeButtonImage();
    // The picture's name for a stored mode.
    static QString imageNameForMode(int mode);

private:
    std::unique_ptr<PreferenceObserver> preferenceObserver_;
};

}  // namespace cinebrook
