#include "OpenGLWarmUp.h"

#include "OneToOneSampler.h"
#include "SkiffOpenGLSurface.h"
#include "TileShaderSource.h"
#include "WarmedTilePrograms.h"

#include <QCoreApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions_2_1>
#include <QOpenGLVersionFunctionsFactory>
#include <QThread>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace teleskiff {

namespace {

constexpr GLsizei tileSide = 128;
// The letters of the swizzle shaders' codes: red, green and blue from the texture's b, g and r.
constexpr std::uint32_t swappedChannels = 'b' << 16 | 'g' << 8 | 'r';

// A kind of tile a view draws: its pixels' size and the shader that converts them (0: none).
struct TileKind {
    int bytesPerPixel;
    std::uint32_t shader;
};

// The usual server sends 4-byte pixels in the view's own order, so its kind comes first: a
// view that asks for the context early gets at least that one compiled.
constexpr std::array<TileKind, 4> tileKinds{{
    {4, 0},
    {4, swappedChannels},
    {2, TileShaderSource::rgb565Code},
    {2, 0},
}};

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

// The plain tile as a frame at one window pixel per framebuffer pixel draws it: sampled nearest,
// its colour taken as it is.
void drawOneToOneTile(QOpenGLFunctions_2_1& gl, GLuint texture) {
    QOpenGLContext& context = *QOpenGLContext::currentContext();
    OneToOneSampler nearest;
    if (!nearest.bind(context)) return;
    gl.glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture);
    gl.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    drawQuad(gl);
    gl.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    nearest.release(context);
    nearest.deleteSampler(context);
}

// The state a view's renderer sets up before its first frame: the compiled code depends on it.
void setUpAsAView(QOpenGLFunctions_2_1& gl) {
    for (const GLenum capability :
         {GL_DITHER, GL_ALPHA_TEST, GL_BLEND, GL_STENCIL_TEST, GL_FOG, GL_TEXTURE_2D, GL_DEPTH_TEST})
        gl.glDisable(capability);
    gl.glEnable(GL_TEXTURE_RECTANGLE_ARB);
}

// A tile of the kind, defined, replaced and drawn with the filter a view gives it (linear unless
// a shader converts the pixels); the program stays in the context for the view that gets it.
void drawTile(QOpenGLContext& context, QOpenGLFunctions_2_1& gl, const TileKind& kind) {
    GLuint program = 0;
    if (kind.shader != 0) {
        const std::optional<std::string> source = TileShaderSource::forCode(kind.shader);
        if (!source) return;
        program = compiledProgram(gl, *source);
        WarmedTilePrograms::keep(context, kind.shader, program);
    }
    const GLenum type = kind.bytesPerPixel == 2 ? GL_UNSIGNED_SHORT_1_5_5_5_REV : GL_UNSIGNED_INT_8_8_8_8_REV;
    const GLint filter = program == 0 ? GL_LINEAR : GL_NEAREST;
    const std::vector<std::uint8_t> pixels(std::size_t{tileSide} * tileSide * 4, 0x80);
    GLuint texture = 0;
    gl.glGenTextures(1, &texture);
    gl.glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture);
    gl.glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, filter);
    gl.glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, filter);
    gl.glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA, tileSide, tileSide, 0, GL_BGRA, type, pixels.data());
    gl.glTexSubImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, 0, 0, tileSide, tileSide, GL_BGRA, type, pixels.data());
    gl.glUseProgram(program);
    drawQuad(gl);
    gl.glUseProgram(0);
    // A window at the framebuffer's own size draws the plain kind this way.
    if (program == 0 && kind.bytesPerPixel == 4) drawOneToOneTile(gl, texture);
    gl.glFinish();
    gl.glDeleteTextures(1, &texture);
}

// Each kind in turn, until a view asks for the context.
void drawTiles(QOpenGLContext& context, QOpenGLFunctions_2_1& gl, const std::atomic<bool>& handOverWanted) {
    setUpAsAView(gl);
    for (const TileKind& kind : tileKinds) {
        if (handOverWanted.load()) return;
        drawTile(context, gl, kind);
    }
}

// The offscreen surface is made here too: on this platform it is a pixel buffer, which any
// thread may make, and making it loads what the context does. The context, warm, goes to the
// main thread for the first view.
std::unique_ptr<QOpenGLContext> warmUpOnThisThread(std::promise<bool>& answer, QThread* mainThread,
                                                   const std::atomic<bool>& handOverWanted) {
    auto context = std::make_unique<QOpenGLContext>();
    context->setFormat(SkiffOpenGLSurface::surfaceFormat());
    const bool created = context->create();
    answer.set_value(created);
    if (!created) return nullptr;
    {
        QOffscreenSurface surface;
        surface.setFormat(context->format());
        surface.create();
        if (surface.isValid() && context->makeCurrent(&surface)) {
            if (QOpenGLFunctions_2_1* gl = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_2_1>(context.get()))
                drawTiles(*context, *gl, handOverWanted);
            context->doneCurrent();
        }
    }
    context->moveToThread(mainThread);
    return context;
}

bool isReady(const std::future<std::unique_ptr<QOpenGLContext>>& context) {
    return context.valid() && context.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

}  // namespace

struct OpenGLWarmUp::Thread {
    std::mutex lock;
    std::thread thread;
    std::shared_future<bool> answer;
    std::future<std::unique_ptr<QOpenGLContext>> context;  // until a view takes it
    std::atomic<bool> handOverWanted{false};
};

struct OpenGLWarmUp::Running {
    std::mutex lock;
    std::shared_ptr<Thread> thread;  // none before a warm-up starts and after it finished
};

OpenGLWarmUp::Running& OpenGLWarmUp::running() {
    static Running running;
    return running;
}

std::shared_ptr<OpenGLWarmUp::Thread> OpenGLWarmUp::runningThread() {
    Running& current = running();
    const std::lock_guard guard(current.lock);
    return current.thread;
}

OpenGLWarmUp::OpenGLWarmUp() : thread_(std::make_shared<Thread>()) {
    auto answer = std::make_shared<std::promise<bool>>();
    thread_->answer = answer->get_future().share();
    std::packaged_task<std::unique_ptr<QOpenGLContext>()> warmUp(
        [answer, mainThread = QCoreApplication::instance()->thread(), &wanted = thread_->handOverWanted] {
            return warmUpOnThisThread(*answer, mainThread, wanted);
        });
    thread_->context = warmUp.get_future();
    thread_->thread = std::thread(std::move(warmUp));
    Running& current = running();
    const std::lock_guard guard(current.lock);
    current.thread = thread_;
}

OpenGLWarmUp::~OpenGLWarmUp() { finish(); }

bool OpenGLWarmUp::hasEnded() const {
    const std::lock_guard guard(thread_->lock);
    return isReady(thread_->context);
}

void OpenGLWarmUp::finish() {
    {
        Running& current = running();
        const std::lock_guard guard(current.lock);
        if (current.thread == thread_) current.thread.reset();
    }
    const std::lock_guard guard(thread_->lock);
    if (thread_->thread.joinable()) thread_->thread.join();
    // A context no view took goes while the application that made it is still there.
    thread_->context = {};
}

bool OpenGLWarmUp::contextsCanBeMade() {
    if (const std::shared_ptr<Thread> thread = runningThread()) return thread->answer.get();
    return SkiffOpenGLSurface::canCreateContext(SkiffOpenGLSurface::surfaceFormat());
}

// Waiting costs at most the rest of one tile's drawing; a context of the view's own would be
// made and compiled from the start, beside the thread.
std::unique_ptr<QOpenGLContext> OpenGLWarmUp::takeContext() {
    const std::shared_ptr<Thread> thread = runningThread();
    if (!thread) return nullptr;
    const std::lock_guard guard(thread->lock);
    if (!thread->context.valid()) return nullptr;
    thread->handOverWanted.store(true);
    return thread->context.get();
}

}  // namespace teleskiff
