#include "PlayerWindowPeerRun.h"

#include "CatalogueTestSupport.h"
#include "CommandResult.h"

#include <gtest/gtest.h>

#include <sstream>

// Where the build put the player window peer program (defined in a source the build makes).
extern const char* const cinebrookPlayerWindowPeer;

namespace cinebrook::testing {

std::string lineFromAnotherRun(const std::string& prefix) {
    auto result = platform::testpeers::runCommand({"env", "XDG_CONFIG_HOME=" + privateConfigFolder().toStdString(),
                                                   "XDG_DATA_HOME=" + privateDataFolder().toStdString(),
                                                   "QT_QPA_PLATFORM=offscreen", cinebrookPlayerWindowPeer});
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with(prefix)) return line;
    return {};
}

}  // namespace cinebrook::testing
