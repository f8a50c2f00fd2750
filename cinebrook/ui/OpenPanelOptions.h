#pragma once

namespace cinebrook {

// What an open panel lets the user choose.
struct OpenPanelOptions {
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    bool allowsMultipleSelection = false;
    // Packages do not exist here: every folder is browsed as a folder whatever this says.
    bool treatsFilePackagesAsDirectories = false;
    // Chosen symbolic links come back as the paths of their final targets.
    bool resolvesAliases = true;
    bool canCreateDirectories = false;
};

}  // namespace cinebrook
