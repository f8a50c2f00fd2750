#pragma once

#include "RenderScreen.h"
#include "TileArea.h"

#include <QtGui/qopengl.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class QOpenGLFunctions_2_1;

namespace teleskiff {

class RenderContext;
struct skiffscreen;

// The framebuffer in the context: one rectangle texture per 128 x 128 tile, and the fragment
// shader that converts the server's pixel layout when it needs one. Main thread only.
class TileTextures {
public:
    static constexpr GLint tileUnpackAlignment = 2;

    // Set before each batch of uploads: other uploads (an overlay's image) change it between them.
    static void setUnpackState(QOpenGLFunctions_2_1& gl, std::uint32_t rowLength, int alignment);

    // A texture per tile of the screen, defined from its memory under its locks (the tiles'
    // change marks taken down: nothing is left to upload), and the shader its layout asks for
    // (none without shader support). False, with no textures, when the context offers no
    // OpenGL 2.1 functions.
    bool create(RenderContext& context, skiffscreen& live, const RenderScreen& screen, bool supportsShader);
    // Tiles since replaced in the framebuffer memory.
    void upload(QOpenGLFunctions_2_1& gl, std::size_t index, const TileArea& area, const std::uint8_t* pixels,
                std::uint8_t bytesPerPixel);
    // The textures go from the context, glFinish and glFlush after them; clear() forgets them.
    void deleteTextures(QOpenGLFunctions_2_1& gl);
    void clear() { texture_.clear(); }
    void deleteShaderProgram(QOpenGLFunctions_2_1& gl);
    // The program's names dropped without deleting them, with a context that is going away.
    void forgetShaderProgram();

    // The shader program around the tiles' quads, when there is one.
    void useProgram(QOpenGLFunctions_2_1& gl) const;
    void releaseProgram(QOpenGLFunctions_2_1& gl) const;

    bool empty() const { return texture_.empty(); }
    std::size_t size() const { return texture_.size(); }
    GLuint operator[](std::size_t index) const { return texture_[index]; }
    const std::vector<GLuint>& names() const { return texture_; }
    std::uint32_t shader() const { return shader_; }
    GLuint program() const { return shaderprogramobject_; }

private:
    void defineTileTextures(QOpenGLFunctions_2_1& gl, const RenderScreen& screen);
    void buildShaderProgram(QOpenGLFunctions_2_1& gl);
    GLuint compileShader(QOpenGLFunctions_2_1& gl, GLenum kind, const char* source);
    void linkShaderProgram(QOpenGLFunctions_2_1& gl, GLuint program);

    std::vector<GLuint> texture_;  // empty while no texture grid exists
    GLuint shaderprogramfragment_ = 0;
    GLuint shaderprogramobject_ = 0;
    std::uint32_t shader_ = 0;
};

}  // namespace teleskiff
