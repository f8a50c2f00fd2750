/*
 * Holds tile shader programs per context and shader code in one process-wide map guarded by a
 * mutex. keep stores a program, take hands it out and erases it, and a context's
 * aboutToBeDestroyed signal purges all of that context's entries.
 */
#include "WarmedTilePrograms.h"

#include <QOpenGLContext>

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

namespace teleskiff {

namespace {

using Key = std::pair<const QOpenGLContext*, std::uint32_t>;

struct Store {
    std::mutex lock;
    std::map<Key, GLuint> programs;
};

Store& store() {
    // A function-local static, created on first use with initialisation that the language makes
    // thread-safe.
    static Store programs;
    return programs;
}

// A context made later at the same address must not find the programs of one that is gone.
void forgetContext(const QOpenGLContext* context) {
    Store& kept = store();
    const std::lock_guard guard(kept.lock);
    std::erase_if(kept.programs, [context](const auto& entry) { return entry.first.first == context; });
}

}  // namespace

void WarmedTilePrograms::keep(QOpenGLContext& context, std::uint32_t code, GLuint program) {
    Store& kept = store();
    const std::lock_guard guard(kept.lock);
    // The purge is connected only when the context has no entry yet. The lambda keeps just the
    // address, which forgetContext only compares.
    const bool firstOfContext = std::none_of(kept.programs.begin(), kept.programs.end(),
                                             [&context](const auto& entry) { return entry.first.first == &context; });
    kept.programs[{&context, code}] = program;
    if (firstOfContext) {
        const QOpenGLContext* address = &context;
        QObject::connect(&context, &QOpenGLContext::aboutToBeDestroyed, [address] { forgetContext(address); });
    }
}

GLuint WarmedTilePrograms::take(const QOpenGLContext* context, std::uint32_t code) {
    Store& kept = store();
    const std::lock_guard guard(kept.lock);
    const auto found = kept.programs.find({context, code});
    // A miss returns 0, which is never a program name in OpenGL.
    if (found == kept.programs.end()) return 0;
    const GLuint program = found->second;
    kept.programs.erase(found);
    return program;
}

}  // namespace teleskiff
