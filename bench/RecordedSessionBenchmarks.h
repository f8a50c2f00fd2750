#pragma once

namespace teleskiff {

// Registers the recorded-session benchmarks that the benchmark filter selects, recording their
// sessions first (a few minutes for all of them): each recording's memcpy, inflate and TurboJPEG
// baselines, as far as it has payloads for them, and its replay.
void registerRecordedSessionBenchmarks();

}  // namespace teleskiff
