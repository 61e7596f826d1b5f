/*
 * Holds an ordered list of instances and answers queries by walking it, each instance giving a
 * mesh, a transform and a construction name. transformedParts_ owns the transformed parts that
 * getIndexedMeshes(true) returns pointers into. Adding, clearing or assigning empties that store,
 * which leaves earlier returned pointers dangling. The untransformed queries point into each
 * mesh's own parts instead.
 */
#include "zarth/Zarth.h"

namespace LibZarth {

Zarth::Zarth() = default;
// Only the instances are copied; the transformed store starts empty, because pointers handed out
// by `other` point into its own store.
Zarth::Zarth(const Zarth& other) : instances_(other.instances_) {}

Zarth& Zarth::operator=(const Zarth& other) {
  transformedParts_.clear();
  instances_ = other.instances_;
  return *this;
}

Zarth::~Zarth() = default;

const InstanceList& Zarth::instances() const { return instances_; }

void Zarth::addInstance(const Instance& instance) {
  transformedParts_.clear();
  instances_.push_back(instance);
}

void Zarth::clear() {
  transformedParts_.clear();
  instances_.clear();
}

// A set of shared pointers counts a mesh shared by several instances once.
std::set<std::shared_ptr<Mesh>> Zarth::meshes() const {
  std::set<std::shared_ptr<Mesh>> result;
  for (const Instance& instance : instances_) result.insert(instance.mesh());
  return result;
}

std::set<std::string> Zarth::construction_names() const {
  std::set<std::string> result;
  for (const Instance& instance : instances_) result.insert(instance.construction().name);
  return result;
}

std::vector<const std::vector<IndexedMesh>*> Zarth::getIndexedMeshes(bool transformed) const {
  std::vector<const std::vector<IndexedMesh>*> result;
  if (!transformed) {
    for (const Instance& instance : instances_) result.push_back(&instance.mesh()->getConnectedMeshes());
    return result;
  }
  // Rebuilt on every transformed call, one slot per instance in instance order; pointers returned
  // earlier now see the new contents.
  transformedParts_.assign(instances_.size(), std::vector<IndexedMesh>());
  for (std::size_t i = 0; i < instances_.size(); ++i) {
    instances_[i].mesh()->getTransformedConnectedMeshes(instances_[i].transform(), transformedParts_[i]);
    result.push_back(&transformedParts_[i]);
  }
  return result;
}

// Exact name match; the parts are untransformed, pointing into each mesh's own parts.
std::vector<const std::vector<IndexedMesh>*> Zarth::getIndexedMeshesFromConstructionName(std::string name) const {
  std::vector<const std::vector<IndexedMesh>*> result;
  for (const Instance& instance : instances_) {
    if (instance.construction().name == name) result.push_back(&instance.mesh()->getConnectedMeshes());
  }
  return result;
}

// Transformed parts are built into copies this map owns, grouped by construction name in instance
// order.
std::map<std::string, std::vector<std::vector<IndexedMesh>>> Zarth::getMapOfConnectedMeshes() const {
  std::map<std::string, std::vector<std::vector<IndexedMesh>>> result;
  for (const Instance& instance : instances_) {
    std::vector<IndexedMesh> parts;
    instance.mesh()->getTransformedConnectedMeshes(instance.transform(), parts);
    result[instance.construction().name].push_back(std::move(parts));
  }
  return result;
}

std::vector<bool> Zarth::getMeshManifoldness() const {
  std::vector<bool> result;
  for (const Instance& instance : instances_) result.push_back(instance.mesh()->isManifold());
  return result;
}

// An empty list counts as manifold, and isWatertight likewise as watertight.
bool Zarth::isManifold() const {
  for (const Instance& instance : instances_) {
    if (!instance.mesh()->isManifold()) return false;
  }
  return true;
}

bool Zarth::isWatertight() const {
  for (const Instance& instance : instances_) {
    if (!instance.mesh()->isWatertight()) return false;
  }
  return true;
}

}  // namespace LibZarth
