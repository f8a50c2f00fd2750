#include "NSCursorHideAddition.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QPointer>

namespace teleskiff {

namespace {

bool cursorIsHidden = false;
bool cursorIsHiddenUntilMoved = false;

// Hiding until the pointer moves: a blank override cursor that the next real move over one of
// the application's windows takes away.
class HiddenUntilMoved : public QObject {
public:
    HiddenUntilMoved() : QObject(QCoreApplication::instance()) {
        QCoreApplication::instance()->installEventFilter(this);
    }

    void set(bool hidden) {
        if (hidden == blankCursorPushed_) return;
        blankCursorPushed_ = hidden;
        if (hidden) {
            QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
        } else {
            QGuiApplication::restoreOverrideCursor();
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Qt also makes up moves of its own (a window shown under the pointer): only the window
        // system's count.
        if (event->type() == QEvent::MouseMove && event->spontaneous()) set(false);
        return QObject::eventFilter(watched, event);
    }

private:
    bool blankCursorPushed_ = false;
};

void setHiddenUntilMouseMoves(bool hidden) {
    static QPointer<HiddenUntilMoved> untilMoved;
    if (!untilMoved) {
        if (!hidden) return;
        untilMoved = new HiddenUntilMoved;
    }
    untilMoved->set(hidden);
}

}  // namespace

void NSCursorHideAddition::hideForSure() {
    if (!cursorIsHidden) QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
    cursorIsHidden = true;
}

void NSCursorHideAddition::unhideForSure() {
    if (cursorIsHiddenUntilMoved) setHiddenUntilMouseMoves(false);
    cursorIsHiddenUntilMoved = false;
    if (cursorIsHidden) QGuiApplication::restoreOverrideCursor();
    cursorIsHidden = false;
}

// Every key hides the pointer again: a blank cursor still pushed stays as it is, since taking it
// off and pushing it again shows the arrow for a moment and costs two cursor changes per key.
void NSCursorHideAddition::hideUntilMoved() {
    setHiddenUntilMouseMoves(true);
    cursorIsHiddenUntilMoved = true;
}

}  // namespace teleskiff
