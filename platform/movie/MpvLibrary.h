#pragma once

#include <mpv/client.h>
#include <mpv/render.h>

#include <string>

namespace platform::movie {

// libmpv, opened the first time a movie is played rather than linked into the program: it
// brings in about a hundred further libraries, and loading them at every start cost more than
// anything else a start does. The entry points are the library's own; all null when it could
// not be opened (loaded() says so, failure() why).
class MpvLibrary {
public:
    static const MpvLibrary& get();

    bool loaded() const { return loaded_; }
    const std::string& failure() const { return failure_; }

    decltype(&mpv_create) create = nullptr;
    decltype(&mpv_initialize) initialize = nullptr;
    decltype(&mpv_terminate_destroy) terminateDestroy = nullptr;
    decltype(&mpv_error_string) errorString = nullptr;
    decltype(&mpv_request_log_messages) requestLogMessages = nullptr;
    decltype(&mpv_set_option_string) setOptionString = nullptr;
    decltype(&mpv_observe_property) observeProperty = nullptr;
    decltype(&mpv_set_wakeup_callback) setWakeupCallback = nullptr;
    decltype(&mpv_wait_event) waitEvent = nullptr;
    decltype(&mpv_command) command = nullptr;
    decltype(&mpv_get_property) getProperty = nullptr;
    decltype(&mpv_set_property) setProperty = nullptr;
    decltype(&mpv_set_property_string) setPropertyString = nullptr;
    decltype(&mpv_render_context_create) renderContextCreate = nullptr;
    decltype(&mpv_render_context_set_update_callback) renderContextSetUpdateCallback = nullptr;
    decltype(&mpv_render_context_render) renderContextRender = nullptr;
    decltype(&mpv_render_context_free) renderContextFree = nullptr;

private:
    MpvLibrary();
    template <typename Function>
    void resolve(void* library, const char* name, Function& entry);

    bool loaded_ = false;
    std::string failure_;
};

}  // namespace platform::movie
