/*
 * Supplies the process-wide beeper, a function-local static that rings QApplication's bell.
 */
#include "Beeper.h"

#include <QApplication>

namespace teleskiff {

namespace {

class DesktopBeeper : public Beeper {
public:
    void beep() override { QApplication::beep(); }
};

}  // namespace

Beeper& Beeper::system() {
    static DesktopBeeper beeper;
    return beeper;
}

}  // namespace teleskiff
