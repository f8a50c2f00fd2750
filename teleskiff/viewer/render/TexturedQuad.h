#pragma once

class QOpenGLFunctions_2_1;

namespace teleskiff {

// A textured rectangle in window coordinates (y downwards): the texel corners (0, v), (u, v),
// (u, 0), (0, 0) at the window's left-bottom, right-bottom, right-top and left-top corners.
void texturedQuad(QOpenGLFunctions_2_1& gl, float left, float top, float right, float bottom, float u, float v);

}  // namespace teleskiff
