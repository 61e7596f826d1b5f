/*
 * Out-of-line special members of Construction; the constructor sets only the name, and the rest
 * take defaults.
 */
#include "zarth/Construction.h"

namespace LibZarth {

Construction::Construction(const std::string& n) : name(n) {}
Construction::Construction(const Construction& other) = default;
Construction& Construction::operator=(const Construction& other) = default;
Construction::~Construction() = default;

}  // namespace LibZarth
