#pragma once

#include "DiscoveryBackend.h"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace platform::bonjour {

// A daemon that tells only what the test scripts: instances announced and withdrawn for the
// browse of their type, and resolutions answered or failed when the test says so. Requests
// that end are forgotten, as the real daemon forgets them.
class ScriptedDiscoveryBackend : public DiscoveryBackend {
public:
    ScriptedDiscoveryBackend() = default;
    ~ScriptedDiscoveryBackend() override;

    std::unique_ptr<Request> browse(const std::string& type, BrowseListener& listener) override;
    std::unique_ptr<Request> resolve(const ServiceInstance& instance, ResolveAnswer answer) override;

    bool isBrowsing(const std::string& type) const;
    // Every type browsed right now, sorted.
    std::vector<std::string> browsedTypes() const;
    // To the browse of the instance's type; nothing when none runs.
    void announce(const ServiceInstance& instance);
    void withdraw(const ServiceInstance& instance);

    // Resolutions of the instance still open.
    std::size_t openResolutions(const ServiceInstance& instance) const;
    // How often resolving the instance was asked for, open or not.
    std::size_t resolutionsAsked(const ServiceInstance& instance) const;
    // Answers, or fails, every open resolution of the instance.
    void answer(const ServiceInstance& instance, const ResolvedService& resolved);
    void fail(const ServiceInstance& instance);

private:
    class Browse;
    class Resolution;

    std::vector<Browse*> browses_;
    std::vector<Resolution*> resolutions_;
    std::map<ServiceInstance, std::size_t> asked_;
};

}  // namespace platform::bonjour
