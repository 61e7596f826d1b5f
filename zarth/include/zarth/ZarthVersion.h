#pragma once

#include <string>

#include "zarth/Export.h"
#include "zarth/Version.h"

namespace LibZarth {

// The bundle version this library writes and the newest it reads: 0.1.1.1.
ZARTH_EXPORT Fabrikor::Version getCurrentZarthVersion();

// The version at the end of a manifest namespace, "…/ns/zarth.0.1.1.1" gives 0.1.1.1.
// Each part is read like atoi (missing digits give 0); "" gives 0.0.0.0, "5" gives 5.5.5.5.
ZARTH_EXPORT Fabrikor::Version fromNamespace(std::string ns);

// The namespace this library writes into every manifest.
ZARTH_EXPORT extern const char* const kZarthNamespace;

}  // namespace LibZarth
