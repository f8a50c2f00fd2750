#pragma once

#include <string>

namespace cinebrook::testing {

// Runs the player window peer as a second run of the program on the test's preferences and
// returns its output line that starts with the prefix ("frame ", "controller "), or "" without
// one. A binary that uses it defines cinebrookPlayerWindowPeer (suite_test_paths).
std::string lineFromAnotherRun(const std::string& prefix);

}  // namespace cinebrook::testing
