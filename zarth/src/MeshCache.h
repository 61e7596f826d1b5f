#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace LibZarth {

class Mesh;

// The process-wide cache of live meshes. It finds the oldest cached mesh equal to a new one
// through a hash of the corners, and the duplicate numbers held per base name, so that neither
// walks the other cached meshes. A mesh leaves it when it is destroyed. Not thread-safe.
class MeshCache {
 public:
  static MeshCache& instance();

  // The oldest cached mesh equal to `mesh` (Mesh::operator==), or null; `hash` is its cornerHash.
  std::shared_ptr<Mesh> findEqual(const Mesh& mesh, std::size_t hash);
  // Adds a mesh that is not cached yet as the newest entry, holding its duplicate number.
  void add(const std::shared_ptr<Mesh>& mesh, std::size_t hash, const std::string& base, std::int32_t number);
  bool contains(const Mesh* mesh) const;
  // Forgets a mesh (nothing when it is not cached) and frees its duplicate number.
  void remove(const Mesh* mesh, const std::string& base, std::int32_t number);
  // A cached mesh's triangles changed: it is hashed again before the next search.
  void trianglesChanged(const Mesh* mesh);
  // What a cached mesh holds when its name changes.
  void holdNumber(const std::string& base, std::int32_t number);
  void releaseNumber(const std::string& base, std::int32_t number);
  // The smallest duplicate number from 0 to 65535 that no cached mesh named `base` holds; 0
  // when all are held.
  std::int32_t freeNumber(const std::string& base) const;
  std::size_t size() const;

 private:
  MeshCache() = default;

  struct Entry {
    std::weak_ptr<Mesh> mesh;
    std::uint64_t order;
    std::size_t hash;
  };
  // The duplicate numbers that cached meshes of one base name hold: how many hold each, the
  // free numbers below the highest held one, and one past the highest.
  struct Numbers {
    std::map<std::int32_t, std::size_t> held;
    std::set<std::int32_t> holes;
    std::int32_t end = 0;
  };

  void unhash(const Mesh* mesh, std::size_t hash);
  void rehashChanged();

  std::uint64_t nextOrder_ = 0;
  std::unordered_map<const Mesh*, Entry> entries_;
  std::unordered_map<std::size_t, std::vector<const Mesh*>> byHash_;
  std::set<const Mesh*> changed_;
  std::unordered_map<std::string, Numbers> numbers_;
};

// A hash of the corners that equal meshes share (0 and -0 hash alike).
std::size_t cornerHash(const Mesh& mesh);

}  // namespace LibZarth
