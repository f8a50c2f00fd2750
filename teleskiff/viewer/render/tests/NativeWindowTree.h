#pragma once

#include <QRect>

#include <cstddef>
#include <string>
#include <vector>

namespace teleskiff {

// The mapped X windows of one top-level window as the application's X server holds them at one
// moment (XQueryTree): for tests that what shows on a widget's part of the screen is that
// widget's own native window, with no stray window beside it.
class NativeWindowTree {
public:
    // An empty tree when the server does not know the window.
    explicit NativeWindowTree(unsigned long topLevel);

    // The top-level and every mapped window under it.
    std::size_t size() const { return windows_.size(); }
    // The mapped windows that share screen with `window` without being it, one of its ancestors
    // or one of its descendants: whatever covers it, or lies under it, in its own top-level.
    std::vector<unsigned long> strangersOverlapping(unsigned long window) const;
    // The tree as the server stacks it, one window a line, for failure messages.
    std::string description() const;

private:
    struct Node {
        unsigned long id;
        QRect onScreen;
        std::vector<unsigned long> line;  // its ancestors up to the top-level, and itself
    };

    void add(void* display, unsigned long window, std::vector<unsigned long> ancestors);
    const Node* find(unsigned long window) const;
    static bool contains(const std::vector<unsigned long>& line, unsigned long window);

    std::vector<Node> windows_;  // each before its children, children from the top of the stack down
};

}  // namespace teleskiff
