#pragma once

#include <QtGui/qopengl.h>

#include <cstdint>

class QOpenGLContext;

namespace teleskiff {

// Tile shader programs linked in a context before any renderer met it, so that the renderer that
// later draws in that context uses them instead of compiling its own: under a software renderer
// each compile costs tens of milliseconds on the way to the first picture. A program goes to
// the first taker; whatever is left goes with its context. Any thread.
class WarmedTilePrograms {
public:
    // The program linked in `context` from the tile shader of `code`.
    static void keep(QOpenGLContext& context, std::uint32_t code, GLuint program);
    // The program kept for the context and code, given up by the store; 0 when there is none.
    static GLuint take(const QOpenGLContext* context, std::uint32_t code);
};

}  // namespace teleskiff
