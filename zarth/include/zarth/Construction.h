#pragma once

#include <string>

#include "zarth/Export.h"

namespace LibZarth {

// The extruder group that prints an instance; the library gives the name no meaning.
struct ZARTH_EXPORT Construction {
  Construction(const std::string& name = "");
  Construction(const Construction& other);
  Construction& operator=(const Construction& other);
  ~Construction();

  std::string name;
};

}  // namespace LibZarth
