#pragma once

#include <cstddef>
#include <new>

#include <Eigen/Geometry>

#include "zarth/Export.h"

namespace LibZarth {

// Mesh-local to plate coordinates: p maps to R·(scale ∘ p) + translation, millimetres.
struct ZARTH_EXPORT Transform {
  Eigen::Vector3f translation;
  Eigen::Quaternionf rotation;  // x, y, z, w; expected to be of unit length
  Eigen::Vector3f scale;

  // The identity.
  Transform();
  // Fields as given; nothing is normalised.
  Transform(const Eigen::Vector3f& translation, const Eigen::Quaternionf& rotation,
            const Eigen::Vector3f& scale);
  // Decomposes an affine matrix (bottom row ignored). A mirroring matrix keeps its
  // mirror in a negative scale.x. Throws MeshError(kInvalidRotation) for a degenerate one.
  explicit Transform(const Eigen::Matrix4f& m);
  Transform(const Transform& other);
  Transform& operator=(const Transform& other);
  ~Transform();

  // Translation · Rotation · Scale.
  Eigen::Affine3f asAffine3f() const;

  // 16-byte-aligned storage for the quaternion.
  static void* operator new(std::size_t size);
  static void* operator new[](std::size_t size);
  static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
  static void* operator new[](std::size_t size, const std::nothrow_t&) noexcept;
  static void* operator new(std::size_t size, void* where) noexcept;
  static void* operator new[](std::size_t size, void* where) noexcept;
  static void operator delete(void* p) noexcept;
  static void operator delete[](void* p) noexcept;
  static void operator delete(void* p, const std::nothrow_t&) noexcept;
  static void operator delete[](void* p, const std::nothrow_t&) noexcept;
  static void operator delete(void* p, void* where) noexcept;
  static void operator delete[](void* p, void* where) noexcept;
};

}  // namespace LibZarth
