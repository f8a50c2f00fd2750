/*
 * Draws one immediate-mode quad: texel (0, 0) at the top-left corner and (u, v) at the
 * bottom-right, vertices from bottom-left round to top-left.
 */
#include "TexturedQuad.h"

#include <QOpenGLFunctions_2_1>

namespace teleskiff {

void texturedQuad(QOpenGLFunctions_2_1& gl, float left, float top, float right, float bottom, float u, float v) {
    gl.glBegin(GL_QUADS);
    gl.glTexCoord2f(0, v);
    gl.glVertex2f(left, bottom);
    gl.glTexCoord2f(u, v);
    gl.glVertex2f(right, bottom);
    gl.glTexCoord2f(u, 0);
    gl.glVertex2f(right, top);
    gl.glTexCoord2f(0, 0);
    gl.glVertex2f(left, top);
    gl.glEnd();
}

}  // namespace teleskiff
