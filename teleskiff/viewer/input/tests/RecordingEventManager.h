/*
 * Records the events a view hands to an input manager, so tests can check them afterwards. The
 * four overridden handlers append each event to one vector in arrival order. The queries read that
 * vector without changing it, and calls not overridden keep the base class's behaviour.
 */
#pragma once

#include "InputEvent.h"
#include "NullEventManager.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace teleskiff {

// An input manager that keeps every event the view hands it, in order.
class RecordingEventManager : public NullEventManager {
public:
    void flagsChanged(const platform::InputEvent& event) override { events_.push_back(event); }
    void keyDown(const platform::InputEvent& event) override { events_.push_back(event); }
    void keyUp(const platform::InputEvent& event) override { events_.push_back(event); }
    void sendMouseEvent(const platform::InputEvent& event) override { events_.push_back(event); }

    const std::vector<platform::InputEvent>& events() const { return events_; }
    // Empties the record, so a test can check only the events that follow.
    void clear() { events_.clear(); }

    // Copies every recorded event of that type in arrival order; the result is empty when none
    // matched.
    std::vector<platform::InputEvent> eventsOfType(platform::InputEvent::Type type) const {
        std::vector<platform::InputEvent> found;
        for (const platform::InputEvent& event : events_) {
            if (event.type == type) found.push_back(event);
        }
        return found;
    }

    // The first key-down of that Mac key code, if one came.
    std::optional<platform::InputEvent> keyDownOf(std::uint16_t macKeyCode) const {
        // Scans from the oldest event, so a later key-down with the same code is never the one
        // returned.
        for (const platform::InputEvent& event : events_) {
            if (event.type == platform::InputEvent::Type::keyDown && event.keyCode == macKeyCode) return event;
        }
        return std::nullopt;
    }

private:
    std::vector<platform::InputEvent> events_;
};

}  // namespace teleskiff
