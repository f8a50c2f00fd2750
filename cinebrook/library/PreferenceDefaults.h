#pragma once

#include "Value.h"

namespace cinebrook {

// The registered defaults of the "Cinebrook" preferences: what every "opt" setting reads
// until the user changes it. Registered only, never written.
platform::plist::Dictionary registeredPreferenceDefaults();

}  // namespace cinebrook
