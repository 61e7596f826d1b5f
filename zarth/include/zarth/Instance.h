#pragma once

#include <memory>

#include "zarth/Construction.h"
#include "zarth/Export.h"
#include "zarth/Transform.h"

namespace LibZarth {

class Mesh;

// One placement of a shared mesh on the plate, printed by one construction.
class ZARTH_EXPORT Instance {
 public:
  Instance(std::shared_ptr<Mesh> mesh, const Transform& transform, const Construction& construction);
  Instance(const Instance& other);
  void operator=(const Instance& other);
  ~Instance();

  const std::shared_ptr<Mesh> mesh() const;
  const Transform& transform() const;
  const Construction& construction() const;

 private:
  std::shared_ptr<Mesh> mesh_;
  Transform transform_;
  Construction construction_;
};

}  // namespace LibZarth
