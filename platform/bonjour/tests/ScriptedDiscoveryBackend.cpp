/*
 * Stands in for the discovery daemon. Each browse() or resolve() returns a Browse or Resolution
 * that adds its own pointer to the backend's list when built and erases it when destroyed, so the
 * lists track the requests the caller still holds. The test drives events: announce and withdraw
 * reach the listeners of browses whose type matches, and answer and fail reach the unanswered
 * resolutions of an instance. Since a callback may destroy requests, every dispatch walks a copy
 * of its list and skips pointers no longer present. asked_ counts resolve() calls per instance and
 * outlives the requests.
 */
#include "ScriptedDiscoveryBackend.h"

#include <algorithm>
#include <set>

namespace platform::bonjour {

class ScriptedDiscoveryBackend::Browse : public Request {
public:
    Browse(ScriptedDiscoveryBackend& backend, std::string type, BrowseListener& listener)
        : backend_(backend), type_(std::move(type)), listener_(listener) {
        // Registering in the constructor and erasing in the destructor lets the backend see only
        // live requests, without owning them.
        backend_.browses_.push_back(this);
    }
    ~Browse() override { std::erase(backend_.browses_, this); }

    const std::string& type() const { return type_; }
    BrowseListener& listener() const { return listener_; }

private:
    ScriptedDiscoveryBackend& backend_;
    std::string type_;
    BrowseListener& listener_;
};

// One resolve() request. It holds the instance asked about and the callable to answer.
class ScriptedDiscoveryBackend::Resolution : public Request {
public:
    Resolution(ScriptedDiscoveryBackend& backend, ServiceInstance instance, ResolveAnswer answer)
        : backend_(backend), instance_(std::move(instance)), answer_(std::move(answer)) {
        backend_.resolutions_.push_back(this);
    }
    ~Resolution() override { std::erase(backend_.resolutions_, this); }

    const ServiceInstance& instance() const { return instance_; }
    bool hasAnswered() const { return answered_; }

    // The answer may end this resolution: a copy of the callable makes the call.
    void deliver(const std::optional<ResolvedService>& resolved) {
        // Set before the call, so a later answer() or fail() for the same instance skips this
        // resolution even if it stays open.
        answered_ = true;
        const ResolveAnswer answer = answer_;
        answer(resolved);
    }

private:
    ScriptedDiscoveryBackend& backend_;
    ServiceInstance instance_;
    ResolveAnswer answer_;
    bool answered_ = false;
};

ScriptedDiscoveryBackend::~ScriptedDiscoveryBackend() = default;

std::unique_ptr<DiscoveryBackend::Request> ScriptedDiscoveryBackend::browse(const std::string& type,
                                                                            BrowseListener& listener) {
    return std::make_unique<Browse>(*this, type, listener);
}

std::unique_ptr<DiscoveryBackend::Request> ScriptedDiscoveryBackend::resolve(const ServiceInstance& instance,
                                                                             ResolveAnswer answer) {
    // Counted before the request exists, so resolutionsAsked() still counts requests that have
    // already ended.
    ++asked_[instance];
    return std::make_unique<Resolution>(*this, instance, std::move(answer));
}

bool ScriptedDiscoveryBackend::isBrowsing(const std::string& type) const {
    return std::any_of(browses_.begin(), browses_.end(), [&](const Browse* browse) { return browse->type() == type; });
}

std::vector<std::string> ScriptedDiscoveryBackend::browsedTypes() const {
    std::vector<std::string> types;
    for (const Browse* browse : browses_) types.push_back(browse->type());
    // Sorted so tests can compare against a fixed vector regardless of browse order.
    std::sort(types.begin(), types.end());
    return types;
}

void ScriptedDiscoveryBackend::announce(const ServiceInstance& instance) {
    // A listener may end browses while being called. The copy keeps the loop valid, and find()
    // only compares pointer values, so a destroyed browse is skipped without being dereferenced.
    const std::vector<Browse*> browses = browses_;
    for (Browse* browse : browses) {
        if (std::find(browses_.begin(), browses_.end(), browse) == browses_.end()) continue;
        // Only browses of the instance's type hear it, e.g. an instance of "_rfb._tcp" reaches
        // only a browse of "_rfb._tcp".
        if (browse->type() == instance.service.type) browse->listener().instanceFound(instance);
    }
}

void ScriptedDiscoveryBackend::withdraw(const ServiceInstance& instance) {
    const std::vector<Browse*> browses = browses_;
    for (Browse* browse : browses) {
        if (std::find(browses_.begin(), browses_.end(), browse) == browses_.end()) continue;
        if (browse->type() == instance.service.type) browse->listener().instanceRemoved(instance);
    }
}

std::size_t ScriptedDiscoveryBackend::openResolutions(const ServiceInstance& instance) const {
    return static_cast<std::size_t>(std::count_if(resolutions_.begin(), resolutions_.end(), [&](const Resolution* resolution) {
        // Two open requests for the same instance give 2.
        return resolution->instance() == instance;
    }));
}

std::size_t ScriptedDiscoveryBackend::resolutionsAsked(const ServiceInstance& instance) const {
    const auto found = asked_.find(instance);
    // An instance never asked about yields 0 without adding a map entry.
    return found == asked_.end() ? 0 : found->second;
}

void ScriptedDiscoveryBackend::answer(const ServiceInstance& instance, const ResolvedService& resolved) {
    const std::vector<Resolution*> resolutions = resolutions_;
    for (Resolution* resolution : resolutions) {
        if (std::find(resolutions_.begin(), resolutions_.end(), resolution) == resolutions_.end()) continue;
        // Already-answered resolutions are skipped, so a second answer() for the instance delivers
        // nothing to them.
        if (resolution->instance() == instance && !resolution->hasAnswered()) resolution->deliver(resolved);
    }
}

void ScriptedDiscoveryBackend::fail(const ServiceInstance& instance) {
    const std::vector<Resolution*> resolutions = resolutions_;
    for (Resolution* resolution : resolutions) {
        if (std::find(resolutions_.begin(), resolutions_.end(), resolution) == resolutions_.end()) continue;
        // A failure reaches the answer callable as an empty optional.
        if (resolution->instance() == instance && !resolution->hasAnswered()) resolution->deliver(std::nullopt);
    }
}

}  // namespace platform::bonjour
