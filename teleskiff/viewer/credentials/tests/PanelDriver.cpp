#include "PanelDriver.h"

#include "QBXPanelWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <thread>

namespace teleskiff::paneldriver {

// Polls a condition while pumping the main thread's Qt events, and finds or types into the
// credentials panel as a user would. The condition is checked before the deadline, so one that
// already holds returns true at once. The 1 ms sleep keeps the loop from spinning.
bool processEventsUntil(const std::function<bool()>& condition) {
    const auto giveUpAt = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > giveUpAt) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

QBXPanelWindow* visiblePanel() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* panel = qobject_cast<QBXPanelWindow*>(window);
        // Returns the first visible panel among the top-level windows, so hidden or closed panels
        // are ignored.
        if (panel != nullptr && panel->isVisible()) return panel;
    }
    return nullptr;
}

QBXPanelWindow* waitForPanel() {
    QBXPanelWindow* panel = nullptr;
    // The lambda stores the panel it finds, so the result is the same panel that ended the wait,
    // or null after the deadline.
    processEventsUntil([&] { return (panel = visiblePanel()) != nullptr; });
    return panel;
}

QLineEdit* inputField(QBXPanelWindow* panel, const QString& fieldName) {
    // Only direct children of the content widget are searched, matched by object name.
    return panel->credentialsBoxContent()->findChild<QLineEdit*>(fieldName, Qt::FindDirectChildrenOnly);
}

void typeInto(QWidget* widget, const QString& text) {
    for (const QChar character : text) {
        // The key code is 0 and the character goes in the event's text, which is what a line edit
        // inserts. sendEvent delivers each event at once.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(character));
        QCoreApplication::sendEvent(widget, &press);
        QCoreApplication::sendEvent(widget, &release);
    }
}

void retype(QLineEdit* field, const QString& text) {
    // Selecting everything first means the first typed character replaces the old text.
    field->selectAll();
    typeInto(field, text);
}

}  // namespace teleskiff::paneldriver
