/*
 * Keeps a connection framebuffer's tiles as rectangle textures in the current OpenGL context, with
 * an optional conversion shader. create takes both screen locks, makes the context current,
 * defines every texture from the tile memory and clears the change marks, then rebuilds the shader
 * program, preferring one linked ahead. upload later replaces single tiles in place. The shader
 * code read by create decides the filtering and whether useProgram switches programs.
 */
#include "TileTextures.h"

#include "EngineLog.h"
#include "Log.h"
#include "RenderContext.h"
#include "SkiffScreen.h"
#include "TileShaderSource.h"
#include "WarmedTilePrograms.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions_2_1>

#include <mutex>
#include <optional>
#include <string>

namespace teleskiff {

namespace {

// Two-byte pixels are read as reversed 1-5-5-5 shorts and all others as reversed 8-8-8-8 ints,
// both with GL_BGRA as the format.
GLenum pixelType(std::uint8_t bytesPerPixel) {
    return bytesPerPixel == 2 ? GL_UNSIGNED_SHORT_1_5_5_5_REV : GL_UNSIGNED_INT_8_8_8_8_REV;
}

}  // namespace

// Each texture is defined from the framebuffer memory (one copy per grid, which also refills it
// after a context loss); later uploads replace whole tiles.
bool TileTextures::create(RenderContext& context, skiffscreen& live, const RenderScreen& screen,
                          bool supportsShader) {
    // Both locks are held for the whole call, so geometry and tile memory stay fixed while
    // textures are defined. Clearing the change marks in defineTileTextures depends on tilelock
    // being held.
    const std::lock_guard geometry(live.screenlock);
    const std::lock_guard tiles(live.tilelock);
    texture_.assign(screen.tileCount(), 0);
    shader_ = live.shader.load();
    QOpenGLFunctions_2_1* functions = context.makeCurrent();
    // On failure the zeroed slots are dropped again, so empty() reports that no grid exists.
    if (functions == nullptr) {
        texture_.clear();
        return false;
    }
    QOpenGLFunctions_2_1& gl = *functions;
    // Without shader support the server's code is ignored. A shader_ of 0 selects linear filtering
    // and no program.
    if (!supportsShader) shader_ = 0;
    defineTileTextures(gl, screen);
    // Any earlier program is deleted before a new one is built, even when the new code is 0.
    deleteShaderProgram(gl);
    if (shader_ != 0) buildShaderProgram(gl);
    // Waits for all the definitions to complete while both locks are still held.
    gl.glFinish();
    return true;
}

void TileTextures::defineTileTextures(QOpenGLFunctions_2_1& gl, const RenderScreen& screen) {
    // Nearest sampling whenever a shader converts the texels, linear otherwise.
    const GLint filter = shader_ != 0 ? GL_NEAREST : GL_LINEAR;
    gl.glGenTextures(static_cast<GLsizei>(texture_.size()), texture_.data());
    // The row length is the framebuffer's full row in pixels, so each tile's pointer reads its own
    // rows out of the shared memory.
    setUnpackState(gl, screen.pixelsPerRow(), tileUnpackAlignment);
    for (std::size_t index = 0; index < texture_.size(); ++index) {
        const TileArea area = screen.tile(index);
        gl.glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture_[index]);
        gl.glTexParameterf(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_PRIORITY, 1.0f);
        gl.glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, filter);
        gl.glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, filter);
        gl.glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl.glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA, static_cast<GLsizei>(area.width),
                        static_cast<GLsizei>(area.height), 0, GL_BGRA, pixelType(screen.bytesperpixel),
                        screen.tilePixels(index));
        // Read under tilelock, the texture holds every change the read loop has marked so far:
        // the next frame need not upload the tile again (a change after now marks it anew).
        screen.tilehaschanged[index].store(0);
    }
}

void TileTextures::setUnpackState(QOpenGLFunctions_2_1& gl, std::uint32_t rowLength, int alignment) {
    gl.glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(rowLength));
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    gl.glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    gl.glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
}

void TileTextures::buildShaderProgram(QOpenGLFunctions_2_1& gl) {
    // A program linked ahead in this context has been compiled and run already.
    if (const GLuint warmed = WarmedTilePrograms::take(QOpenGLContext::currentContext(), shader_)) {
        shaderprogramobject_ = warmed;
        return;
    }
    const std::optional<std::string> source = TileShaderSource::forCode(shader_);
    shaderprogramfragment_ = source ? compileShader(gl, GL_FRAGMENT_SHADER, source->c_str()) : 0;
    if (shaderprogramfragment_ == 0) {
        ENGINE_LOG("Could not load shader - colors may be wrong");
        // A missing or uncreatable shader falls back to no conversion, and useProgram and
        // releaseProgram then do nothing.
        shader_ = 0;
        return;
    }
    shaderprogramobject_ = gl.glCreateProgram();
    gl.glAttachShader(shaderprogramobject_, shaderprogramfragment_);
    linkShaderProgram(gl, shaderprogramobject_);
}

// The shader object even when compiling failed: the program is linked and used all the same.
GLuint TileTextures::compileShader(QOpenGLFunctions_2_1& gl, GLenum kind, const char* source) {
    const GLuint shader = gl.glCreateShader(kind);
    if (shader == 0) return 0;
    gl.glShaderSource(shader, 1, &source, nullptr);
    gl.glCompileShader(shader);
    GLint compiled = 0;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled == 0) platform::logMessage("Failed to compile shader %s\n", source);
    return shader;
}

void TileTextures::linkShaderProgram(QOpenGLFunctions_2_1& gl, GLuint program) {
    gl.glLinkProgram(program);
}

void TileTextures::deleteShaderProgram(QOpenGLFunctions_2_1& gl) {
    if (shaderprogramobject_ != 0) gl.glDeleteProgram(shaderprogramobject_);
    if (shaderprogramfragment_ != 0) gl.glDeleteShader(shaderprogramfragment_);
    forgetShaderProgram();
}

void TileTextures::forgetShaderProgram() {
    shaderprogramobject_ = 0;
    shaderprogramfragment_ = 0;
}

void TileTextures::upload(QOpenGLFunctions_2_1& gl, std::size_t index, const TileArea& area,
                          const std::uint8_t* pixels, std::uint8_t bytesPerPixel) {
    // The texture already has the tile's size from create, so the sub-image covers it whole at
    // offset 0, 0. It relies on the unpack state set by setUnpackState before the batch.
    gl.glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture_[index]);
    gl.glTexSubImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, 0, 0, static_cast<GLsizei>(area.width),
                       static_cast<GLsizei>(area.height), GL_BGRA, pixelType(bytesPerPixel), pixels);
    gl.glFlush();
}

void TileTextures::deleteTextures(QOpenGLFunctions_2_1& gl) {
    // The names stay in texture_ until clear(), so the caller decides when the grid counts as
    // gone.
    gl.glDeleteTextures(static_cast<GLsizei>(texture_.size()), texture_.data());
    gl.glFinish();
    gl.glFlush();
}

void TileTextures::useProgram(QOpenGLFunctions_2_1& gl) const {
    // A shader_ of 0 leaves whatever program is bound untouched.
    if (shader_ != 0) gl.glUseProgram(shaderprogramobject_);
}

void TileTextures::releaseProgram(QOpenGLFunctions_2_1& gl) const {
    if (shader_ != 0) gl.glUseProgram(0);
}

}  // namespace teleskiff
