/*
 * Instance pairs a shared mesh with a transform and a construction. Copies point to the same Mesh
 * object rather than duplicating it.
 */
#include "zarth/Instance.h"

#include "zarth/Mesh.h"

namespace LibZarth {

Instance::Instance(std::shared_ptr<Mesh> mesh, const Transform& transform, const Construction& construction)
    : mesh_(std::move(mesh)), transform_(transform), construction_(construction) {}

Instance::Instance(const Instance& other) = default;

// Returns void, so assignments cannot be chained. Only the mesh pointer is copied.
void Instance::operator=(const Instance& other) {
  mesh_ = other.mesh_;
  transform_ = other.transform_;
  construction_ = other.construction_;
}

Instance::~Instance() = default;

const std::shared_ptr<Mesh> Instance::mesh() const { return mesh_; }
const Transform& Instance::transform() const { return transform_; }
const Construction& Instance::construction() const { return construction_; }

}  // namespace LibZarth
