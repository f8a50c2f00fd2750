#pragma once

#include <QString>

#include <chrono>
#include <functional>

class QLineEdit;
class QWidget;

namespace teleskiff {

class QBXPanelWindow;

// Drives the credentials panel the way a user would, from the main thread of a test.
namespace paneldriver {

// Long enough for any slow machine; a panel that never comes is a failure, not a wait.
constexpr std::chrono::milliseconds deadline{10000};

// Runs the main thread's events until `condition` holds; false when the deadline passes.
bool processEventsUntil(const std::function<bool()>& condition);

// The visible panel, waiting for it to appear; null when none does.
QBXPanelWindow* waitForPanel();
// The visible panel now, or null.
QBXPanelWindow* visiblePanel();

// The input field for a field name in the panel's box, or null.
QLineEdit* inputField(QBXPanelWindow* panel, const QString& fieldName);

// Key presses and releases carrying the text, one per character.
void typeInto(QWidget* widget, const QString& text);

// Replaces the field's text by typing, as a user who selects all and types would.
void retype(QLineEdit* field, const QString& text);

}  // namespace paneldriver
}  // namespace teleskiff
