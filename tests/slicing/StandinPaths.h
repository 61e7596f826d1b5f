#pragma once

#include "TempAppTree.h"

#include <QString>

// The staged stand-in slicer and its shipped profiles in the build tree's application folder.
inline QString standin()
{
    return TempAppTree::builtAppDir() + "tools/slicer/zazirizaza/Win7_32/zazirizaza";
}

inline QString shippedProfile(const char* name = "vuviduvuri-standard-pla.config")
{
    return TempAppTree::builtAppDir() + "tools/slicer/zazirizaza/Configs/" + name;
}
