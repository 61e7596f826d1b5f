/*
 * Keeps a process-wide registry of live meshes, keyed by address. Each entry holds a weak pointer,
 * an increasing insertion order and a corner hash. Hash buckets let findEqual compare only meshes
 * with the same hash, and it returns the oldest one that is still alive and equal.
 * trianglesChanged only marks a mesh, and the next findEqual rehashes every marked mesh before
 * searching. Per base name, it counts how many meshes hold each duplicate number. It also tracks
 * the free holes below the highest held number, so freeNumber answers without scanning any meshes.
 */
#include "MeshCache.h"

#include <algorithm>
#include <cstring>

#include "zarth/Mesh.h"

namespace LibZarth {

namespace {

// Exclusive upper bound on duplicate numbers; freeNumber falls back to 0 once `end` reaches it.
const std::int32_t kDuplicateNumbers = 65536;

}  // namespace

std::size_t cornerHash(const Mesh& mesh) {
  // Seeded with the triangle count, then every coordinate's bit pattern is mixed in triangle and
  // corner order, so the same corners in another order usually hash differently; the final shift
  // folds high bits into the low ones.
  std::uint64_t h = 14695981039346656037ull ^ mesh.triangles().size();
  for (const Triangle& t : mesh.triangles()) {
    for (const Vertex& v : t.vertices) {
      for (float f : {v.x, v.y, v.z}) {
        // 0 and -0 compare equal but differ in bits, so both are stored as +0 before hashing.
        if (f == 0.f) f = 0.f;  // -0 equals 0
        std::uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        h = (h ^ bits) * 1099511628211ull;
      }
    }
  }
  return static_cast<std::size_t>(h ^ (h >> 29));
}

MeshCache& MeshCache::instance() {
  // Never destroyed: meshes that outlive static destruction still leave it.
  static MeshCache* cache = new MeshCache();
  return *cache;
}

std::shared_ptr<Mesh> MeshCache::findEqual(const Mesh& mesh, std::size_t hash) {
  // Marked meshes must move to their current bucket first, or an edited mesh would be missed or
  // wrongly matched.
  rehashChanged();
  const auto bucket = byHash_.find(hash);
  if (bucket == byHash_.end()) return nullptr;
  std::shared_ptr<Mesh> found;
  std::uint64_t foundOrder = 0;
  for (const Mesh* candidate : bucket->second) {
    const Entry& entry = entries_.at(candidate);
    // Orders only grow, so once a match is found, a later entry can never be older; expired meshes
    // fail the lock and are passed over.
    if (found && entry.order > foundOrder) continue;
    std::shared_ptr<Mesh> cached = entry.mesh.lock();
    if (cached && *cached == mesh) {
      found = cached;
      foundOrder = entry.order;
    }
  }
  return found;
}

void MeshCache::add(const std::shared_ptr<Mesh>& mesh, std::size_t hash, const std::string& base,
                    std::int32_t number) {
  // A repeat add is ignored, so the duplicate number is never held twice for the same mesh.
  if (contains(mesh.get())) return;
  entries_[mesh.get()] = Entry{mesh, nextOrder_++, hash};
  byHash_[hash].push_back(mesh.get());
  holdNumber(base, number);
}

bool MeshCache::contains(const Mesh* mesh) const { return entries_.count(mesh) > 0; }

void MeshCache::remove(const Mesh* mesh, const std::string& base, std::int32_t number) {
  const auto found = entries_.find(mesh);
  if (found == entries_.end()) return;
  unhash(mesh, found->second.hash);
  // Dropped from the marked set too, or rehashChanged would look up an entry that no longer
  // exists.
  changed_.erase(mesh);
  entries_.erase(found);
  releaseNumber(base, number);
}

void MeshCache::trianglesChanged(const Mesh* mesh) {
  if (contains(mesh)) changed_.insert(mesh);
}

void MeshCache::unhash(const Mesh* mesh, std::size_t hash) {
  const auto bucket = byHash_.find(hash);
  if (bucket == byHash_.end()) return;
  std::vector<const Mesh*>& list = bucket->second;
  list.erase(std::remove(list.begin(), list.end(), mesh), list.end());
  if (list.empty()) byHash_.erase(bucket);
}

void MeshCache::rehashChanged() {
  for (const Mesh* mesh : changed_) {
    Entry& entry = entries_.at(mesh);
    unhash(mesh, entry.hash);
    entry.hash = cornerHash(*mesh);
    byHash_[entry.hash].push_back(mesh);
  }
  changed_.clear();
}

void MeshCache::holdNumber(const std::string& base, std::int32_t number) {
  Numbers& numbers = numbers_[base];
  // Only the first holder of a number changes holes or end; for example, with end 2, holding 5
  // adds holes 2, 3, 4 and sets end to 6, and a later hold of 3 removes hole 3.
  if (numbers.held[number]++ > 0) return;
  if (number < numbers.end) {
    numbers.holes.erase(number);
    return;
  }
  for (std::int32_t n = numbers.end; n < number; ++n) numbers.holes.insert(n);
  numbers.end = number + 1;
}

void MeshCache::releaseNumber(const std::string& base, std::int32_t number) {
  const auto found = numbers_.find(base);
  if (found == numbers_.end()) return;
  Numbers& numbers = found->second;
  const auto held = numbers.held.find(number);
  if (held == numbers.held.end()) return;
  // For example, with 0 and 5 held, holes 1–4 and end 6, releasing 5 sets end to 5 and then eats
  // holes 4, 3, 2, 1, leaving end 1; releasing the last held number drops the base name entirely.
  if (--held->second > 0) return;
  numbers.held.erase(held);
  if (numbers.held.empty()) {
    numbers_.erase(found);
    return;
  }
  // Any number below the highest held one becomes a hole.
  if (number + 1 < numbers.end) {
    numbers.holes.insert(number);
    return;
  }
  // The highest number went: the holes just below it go with it.
  numbers.end = number;
  while (!numbers.holes.empty() && *numbers.holes.rbegin() == numbers.end - 1) {
    numbers.holes.erase(std::prev(numbers.holes.end()));
    --numbers.end;
  }
}

std::int32_t MeshCache::freeNumber(const std::string& base) const {
  const auto found = numbers_.find(base);
  if (found == numbers_.end()) return 0;
  const Numbers& numbers = found->second;
  // The smallest hole comes first; with no holes, every number below end is held, so end is the
  // answer until it reaches the bound.
  if (!numbers.holes.empty()) return *numbers.holes.begin();
  return numbers.end < kDuplicateNumbers ? numbers.end : 0;
}

std::size_t MeshCache::size() const { return entries_.size(); }

}  // namespace LibZarth
