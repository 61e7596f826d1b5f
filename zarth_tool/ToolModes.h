#pragma once

#include <string>
#include <vector>

namespace LibZarth {
class Zarth;
struct Construction;
} // namespace LibZarth

namespace ZarthTool {

// Construction names of the two extruders, used by every mode.
extern const std::string kLeftConstructionName;  // "plastic B"
extern const std::string kRightConstructionName; // "plastic A"

// Writes ASCII STL files (plate coordinates) of all, the left and the right instances of the
// bundle at input. Exit code 0, 5 (bundle unreadable) or 8 (an STL not written).
int extractMeshes(const std::string& input, const std::vector<std::string>& allPaths,
                  const std::vector<std::string>& leftPaths, const std::vector<std::string>& rightPaths);

// Writes a bundle to output with one untransformed instance per STL file, left files first.
// Exit code 0, 6 (bundle not written) or 7 (an STL not readable).
int addMeshes(const std::string& output, const std::vector<std::string>& leftPaths,
              const std::vector<std::string>& rightPaths);

// Prints "left, right", "left" or "right" for the extruders the bundle uses. Exit code 0 or 5.
int listExtruders(const std::string& input);

// Fills filtered (empty on entry) with the instances of bundle whose construction name is name.
void filterByConstruction(const LibZarth::Zarth& bundle, const std::string& name, LibZarth::Zarth* filtered);

// Writes bundle as ASCII STL to each path in order. Exit code 0 or 8.
int writeStlFiles(const LibZarth::Zarth& bundle, const std::vector<std::string>& paths);

// Appends an identity instance of the STL at path. Exit code 0 or 7.
int addStlInstance(LibZarth::Zarth* bundle, const std::string& path, const LibZarth::Construction& construction);

} // namespace ZarthTool
