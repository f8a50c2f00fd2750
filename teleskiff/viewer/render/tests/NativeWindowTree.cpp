/*
 * Snapshots a top-level X window and its viewable descendants by asking the X server through Qt's
 * X11 native interface, then answers which unrelated windows share screen with a given one. The
 * constructor walks the tree depth-first once. find, strangersOverlapping and description only
 * read the resulting list. Each node keeps its root-relative rectangle and its chain of ancestors,
 * so relatedness and overlap are decided without asking the server again.
 */
#include "NativeWindowTree.h"

#include <QGuiApplication>

#include <X11/Xlib.h>

#include <algorithm>
#include <sstream>

namespace teleskiff {

NativeWindowTree::NativeWindowTree(unsigned long topLevel) {
    // When the application does not run on X11 the native interface is null, and the tree stays
    // empty.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 != nullptr ? x11->display() : nullptr;
    if (display == nullptr) return;
    add(display, topLevel, {});
}

// Ancestors come by value, so each branch extends its own copy and siblings never see each other's
// entries.
void NativeWindowTree::add(void* opaqueDisplay, unsigned long window, std::vector<unsigned long> ancestors) {
    auto* display = static_cast<Display*>(opaqueDisplay);
    XWindowAttributes attributes{};
    // A failed query or an unviewable window ends the walk here, so none of its descendants are
    // recorded either.
    if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.map_state != IsViewable) return;
    int rootX = 0;
    int rootY = 0;
    ::Window child = 0;
    // The window's origin is translated to root coordinates so that rectangles from different
    // nesting depths compare directly.
    XTranslateCoordinates(display, window, attributes.root, 0, 0, &rootX, &rootY, &child);
    // The list now ends with the window itself; this is both the node's line and what its children
    // inherit.
    ancestors.push_back(window);
    windows_.push_back({window, QRect(rootX, rootY, attributes.width, attributes.height), ancestors});

    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return;
    // The server lists them from the bottom of the stack up.
    for (unsigned index = count; index-- > 0;) add(display, children[index], ancestors);
    // Freed only after the recursion, which still reads the array.
    if (children != nullptr) XFree(children);
}

const NativeWindowTree::Node* NativeWindowTree::find(unsigned long window) const {
    const auto found =
        std::find_if(windows_.begin(), windows_.end(), [window](const Node& node) { return node.id == window; });
    return found == windows_.end() ? nullptr : &*found;
}

bool NativeWindowTree::contains(const std::vector<unsigned long>& line, unsigned long window) {
    return std::find(line.begin(), line.end(), window) != line.end();
}

std::vector<unsigned long> NativeWindowTree::strangersOverlapping(unsigned long window) const {
    std::vector<unsigned long> strangers;
    const Node* target = find(window);
    if (target == nullptr) return strangers;
    for (const Node& node : windows_) {
        // A node is related if it lies on the target's line (the target or an ancestor) or the
        // target lies on its line (a descendant). For target W under top-level T, T and W's child
        // C are both excluded, while an overlapping sibling S of W is a stranger.
        const bool related = contains(target->line, node.id) || contains(node.line, window);
        if (!related && node.onScreen.intersects(target->onScreen)) strangers.push_back(node.id);
    }
    return strangers;
}

std::string NativeWindowTree::description() const {
    std::ostringstream text;
    for (const Node& node : windows_) {
        const QRect& r = node.onScreen;
        // Indents two spaces per level below the top-level, whose line has length 1, then writes
        // the id in hex and the geometry as width x height + x + y.
        text << std::string(2 * (node.line.size() - 1), ' ') << "0x" << std::hex << node.id << std::dec << ' '
             << r.width() << 'x' << r.height() << '+' << r.x() << '+' << r.y() << '\n';
    }
    return text.str();
}

}  // namespace teleskiff
