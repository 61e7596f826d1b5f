#pragma once

// The comment line with the own slicer vendor's web address. The stand-in slicer
// writes it into its header and the G-code writer drops it again.
inline constexpr const char kSlicerAddressComment[] = "; https://zazirizaza.invalid/";
