#include "OpenGLWarmUp.h"

#include "SkiffOpenGLSurface.h"
#include "TileShaderSource.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions_2_1>
#include <QOpenGLVersionFunctionsFactory>

#include <array>
#include <cstdint>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace teleskiff {

namespace {

constexpr GLsizei tileSide = 128;
// The letters of the swizzle shaders' codes: red, green and blue from the texture's b, g and r.
constexpr std::uint32_t swappedChannels = 'b' << 16 | 'g' << 8 | 'r';

struct WarmUpThread {
    std::mutex lock;
    std::thread thread;
    std::shared_future<bool> answer;
};

WarmUpThread& warmUp() {
    static WarmUpThread state;
    return state;
}

GLuint compiledProgram(QOpenGLFunctions_2_1& gl, const std::string& source) {
    const GLuint shader = gl.glCreateShader(GL_FRAGMENT_SHADER);
    const char* text = source.c_str();
    gl.glShaderSource(shader, 1, &text, nullptr);
    gl.glCompileShader(shader);
    const GLuint program = gl.glCreateProgram();
    gl.glAttachShader(program, shader);
    gl.glLinkProgram(program);
    gl.glDeleteShader(shader);
    return program;
}

void drawQuad(QOpenGLFunctions_2_1& gl) {
    gl.glBegin(GL_QUADS);
    gl.glTexCoord2f(0, tileSide);
    gl.glVertex2f(-1, -1);
    gl.glTexCoord2f(tileSide, tileSide);
    gl.glVertex2f(1, -1);
    gl.glTexCoord2f(tileSide, 0);
    gl.glVertex2f(1, 1);
    gl.glTexCoord2f(0, 0);
    gl.glVertex2f(-1, 1);
    gl.glEnd();
}

// A tile of each pixel size, drawn plain, through a swizzle shader and through the 5-6-5 shader,
// as the view's frames draw them.
void drawTiles(QOpenGLFunctions_2_1& gl) {
    gl.glEnable(GL_TEXTURE_RECTANGLE_ARB);
    const std::vector<std::uint8_t> pixels(std::size_t{tileSide} * tileSide * 4, 0x80);
    std::array<GLuint, 2> textures{};
    gl.glGenTextures(2, textures.data());
    const std::array<GLenum, 2> types{GL_UNSIGNED_INT_8_8_8_8_REV, GL_UNSIGNED_SHORT_1_5_5_5_REV};
    std::vector<GLuint> programs{0, compiledProgram(gl, TileShaderSource::swizzle(swappedChannels))};
    if (const std::optional<std::string> rgb565 = TileShaderSource::rgb565())
        programs.push_back(compiledProgram(gl, *rgb565));
    for (std::size_t kind = 0; kind < textures.size(); ++kind) {
        gl.glBindTexture(GL_TEXTURE_RECTANGLE_ARB, textures[kind]);
        gl.glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, kind == 0 ? GL_LINEAR : GL_NEAREST);
        gl.glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, kind == 0 ? GL_LINEAR : GL_NEAREST);
        gl.glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA, tileSide, tileSide, 0, GL_BGRA, types[kind],
                        pixels.data());
        gl.glTexSubImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, 0, 0, tileSide, tileSide, GL_BGRA, types[kind],
                           pixels.data());
        for (const GLuint program : programs) {
            gl.glUseProgram(program);
            drawQuad(gl);
        }
    }
    gl.glUseProgram(0);
    gl.glFinish();
    for (const GLuint program : programs) {
        if (program != 0) gl.glDeleteProgram(program);
    }
    gl.glDeleteTextures(2, textures.data());
}

// The offscreen surface is made here too: on this platform it is a pixel buffer, which any
// thread may make, and making it loads what the context does.
void warmUpOnThisThread(std::promise<bool>& answer) {
    QOpenGLContext context;
    context.setFormat(SkiffOpenGLSurface::surfaceFormat());
    const bool created = context.create();
    answer.set_value(created);
    if (!created) return;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface)) return;
    if (QOpenGLFunctions_2_1* gl = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_2_1>(&context)) drawTiles(*gl);
    context.doneCurrent();
}

}  // namespace

void OpenGLWarmUp::start() {
    WarmUpThread& state = warmUp();
    const std::lock_guard guard(state.lock);
    if (state.answer.valid()) return;
    auto answer = std::make_shared<std::promise<bool>>();
    state.answer = answer->get_future().share();
    state.thread = std::thread([answer] { warmUpOnThisThread(*answer); });
}

bool OpenGLWarmUp::contextsCanBeMade() {
    std::shared_future<bool> answer;
    {
        WarmUpThread& state = warmUp();
        const std::lock_guard guard(state.lock);
        answer = state.answer;
    }
    if (answer.valid()) return answer.get();
    return SkiffOpenGLSurface::canCreateContext(SkiffOpenGLSurface::surfaceFormat());
}

void OpenGLWarmUp::finish() {
    WarmUpThread& state = warmUp();
    const std::lock_guard guard(state.lock);
    if (state.thread.joinable()) state.thread.join();
}

}  // namespace teleskiff
