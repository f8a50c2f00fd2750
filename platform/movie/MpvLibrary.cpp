/*
 * Opens libmpv at run time and fills MpvLibrary's function pointers by name, once per process, on
 * the first call to get. If the library cannot be opened, every pointer stays null. A missing
 * entry point records a failure, but the entries before and after it are still looked up. loaded
 * is true only when nothing failed, and failure keeps the first reason.
 */
#include "MpvLibrary.h"

#include <dlfcn.h>

namespace platform::movie {

namespace {

// The file name the library is installed under for the interface version we were built with.
std::string libraryFileName() { return "libmpv.so." + std::to_string(MPV_CLIENT_API_VERSION >> 16); }

}  // namespace

const MpvLibrary& MpvLibrary::get() {
    // A function-local static: built once, on the first call, with its initialisation guarded by
    // the language against concurrent first calls.
    static const MpvLibrary library;
    return library;
}

// Kept open for the life of the process: players come and go, the library's threads may not.
MpvLibrary::MpvLibrary() {
    // RTLD_NOW binds every symbol at open time, so an incomplete library fails here rather than at
    // a later call. RTLD_LOCAL keeps mpv's symbols from resolving references in libraries loaded
    // afterwards.
    void* library = dlopen(libraryFileName().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* reason = dlerror();
        // dlerror may return null, so a generic reason naming the file is kept instead.
        failure_ = reason != nullptr ? reason : "cannot open " + libraryFileName();
        return;
    }
    resolve(library, "mpv_create", create);
    resolve(library, "mpv_initialize", initialize);
    resolve(library, "mpv_terminate_destroy", terminateDestroy);
    resolve(library, "mpv_error_string", errorString);
    resolve(library, "mpv_request_log_messages", requestLogMessages);
    resolve(library, "mpv_set_option_string", setOptionString);
    resolve(library, "mpv_observe_property", observeProperty);
    resolve(library, "mpv_set_wakeup_callback", setWakeupCallback);
    resolve(library, "mpv_wait_event", waitEvent);
    resolve(library, "mpv_command", command);
    resolve(library, "mpv_get_property", getProperty);
    resolve(library, "mpv_set_property", setProperty);
    resolve(library, "mpv_set_property_string", setPropertyString);
    resolve(library, "mpv_render_context_create", renderContextCreate);
    resolve(library, "mpv_render_context_set_update_callback", renderContextSetUpdateCallback);
    resolve(library, "mpv_render_context_render", renderContextRender);
    resolve(library, "mpv_render_context_free", renderContextFree);
    loaded_ = failure_.empty();
}

template <typename Function>
void MpvLibrary::resolve(void* library, const char* name, Function& entry) {
    entry = reinterpret_cast<Function>(dlsym(library, name));
    // Only the first missing name is recorded; later ones leave the message as it is.
    if (entry == nullptr && failure_.empty()) failure_ = std::string("the movie player library lacks ") + name;
}

}  // namespace platform::movie
