/*
 * Stores a placement as translation, unit-quaternion rotation and per-axis scale. One constructor
 * splits a 4x4 matrix into these three parts. asAffine3f rebuilds a matrix as translation plus
 * rotation times diag(scale). A mirror is carried by a negative x scale, so a mirrored matrix
 * rebuilds as a mirror. Every heap allocation of a Transform, in each form of new, goes through
 * 16-byte aligned memory that the matching delete releases with free.
 */
#include "zarth/Transform.h"

#include <cmath>
#include <cstdlib>
#include <iostream>

#include "zarth/Errors.h"

namespace LibZarth {

namespace {

void* alignedAlloc(std::size_t size) noexcept {
  void* p = nullptr;
  if (posix_memalign(&p, 16, size == 0 ? 1 : size) != 0) return nullptr;
  return p;
}

}  // namespace

// The identity: no translation, unit quaternion with w = 1, unit scale.
Transform::Transform()
    : translation(0.f, 0.f, 0.f), rotation(1.f, 0.f, 0.f, 0.f), scale(1.f, 1.f, 1.f) {}

Transform::Transform(const Eigen::Vector3f& t, const Eigen::Quaternionf& r, const Eigen::Vector3f& s)
    : translation(t), rotation(r), scale(s) {}

// Only the upper-left 3x3 and the last column are read; any shear is removed by the
// orthogonalisation and lost.
Transform::Transform(const Eigen::Matrix4f& m) {
  translation = Eigen::Vector3f(m(0, 3), m(1, 3), m(2, 3));
  Eigen::Vector3f c0 = m.block<3, 1>(0, 0);
  const Eigen::Vector3f c1 = m.block<3, 1>(0, 1);
  const Eigen::Vector3f c2 = m.block<3, 1>(0, 2);
  // Full Gram-Schmidt: the third column loses its projections on both earlier ones.
  const Eigen::Vector3f u1 = c1 - (c1.dot(c0) / c0.dot(c0)) * c0;
  Eigen::Vector3f u2 = c2 - (c2.dot(c0) / c0.dot(c0)) * c0;
  u2 = u2 - (u2.dot(u1) / u1.dot(u1)) * u1;
  scale = Eigen::Vector3f(c0.norm(), u1.norm(), u2.norm());
  const float tiny = 2.220446e-16f;
  // Written as !(x >= tiny) so that NaN from a zero-length column, such as dividing by c0·c0 = 0,
  // also throws.
  if (!(scale.x() >= tiny) || !(scale.y() >= tiny) || !(scale.z() >= tiny)) {
    std::cerr << "Transform convertMatrix4x4ToAffine3f: " << "Degenerate rotation matrix" << std::endl;
    throw MeshError(MeshError::kInvalidRotation);
  }
  // A mirror cannot live in a rotation: it goes into the sign of scale.x.
  Eigen::Matrix3f basis;
  basis.col(0) = c0;
  basis.col(1) = u1;
  basis.col(2) = u2;
  // A negative determinant means a left-handed basis; for example, diag(−2, 1, 1) gives scale (2,
  // 1, 1), so here scale.x becomes −2 and c0 becomes (2, 0, 0), R is the identity, and asAffine3f
  // rebuilds column 0 as (−2, 0, 0).
  if (basis.determinant() < 0.f) {
    scale.x() = -scale.x();
    c0 = -c0;
  }
  Eigen::Matrix3f R;
  // fabs because scale.x may now be negative while c0 has already been flipped to match.
  R.col(0) = c0 / std::fabs(scale.x());
  R.col(1) = u1 / scale.y();
  R.col(2) = u2 / scale.z();

  // The branch taken divides by s built from the largest of the trace and the diagonal entries,
  // which keeps s away from zero; for the identity, t = 3, s = 4, w = 1 and x = y = z = 0.
  const float t = R(0, 0) + R(1, 1) + R(2, 2);
  float x, y, z, w;
  if (t > 0.f) {
    const float s = 2.f * std::sqrt(t + 1.f);
    w = s / 4.f;
    x = (R(2, 1) - R(1, 2)) / s;
    y = (R(0, 2) - R(2, 0)) / s;
    z = (R(1, 0) - R(0, 1)) / s;
  } else if (R(0, 0) > R(1, 1) && R(0, 0) > R(2, 2)) {
    const float s = 2.f * std::sqrt(1.f + R(0, 0) - R(1, 1) - R(2, 2));
    x = s / 4.f;
    y = (R(0, 1) + R(1, 0)) / s;
    z = (R(0, 2) + R(2, 0)) / s;
    w = (R(2, 1) - R(1, 2)) / s;
  } else if (R(1, 1) > R(2, 2)) {
    const float s = 2.f * std::sqrt(1.f + R(1, 1) - R(0, 0) - R(2, 2));
    y = s / 4.f;
    x = (R(0, 1) + R(1, 0)) / s;
    z = (R(1, 2) + R(2, 1)) / s;
    w = (R(0, 2) - R(2, 0)) / s;
  } else {
    const float s = 2.f * std::sqrt(1.f + R(2, 2) - R(0, 0) - R(1, 1));
    z = s / 4.f;
    x = (R(0, 2) + R(2, 0)) / s;
    y = (R(1, 2) + R(2, 1)) / s;
    w = (R(1, 0) - R(0, 1)) / s;
  }
  rotation = Eigen::Quaternionf(w, x, y, z);
}

Transform::Transform(const Transform& other) = default;
Transform& Transform::operator=(const Transform& other) = default;
Transform::~Transform() = default;

Eigen::Affine3f Transform::asAffine3f() const {
  // Rotation matrix of a unit quaternion; each column is then scaled by its own axis scale, so the
  // matrix is R · diag(scale).
  const float x = rotation.x(), y = rotation.y(), z = rotation.z(), w = rotation.w();
  Eigen::Matrix3f R;
  R << 1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w),  //
      2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w),   //
      2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y);
  Eigen::Affine3f a;
  a.matrix().setIdentity();
  for (int j = 0; j < 3; ++j) a.matrix().block<3, 1>(0, j) = R.col(j) * scale[j];
  a.matrix().block<3, 1>(0, 3) = translation;
  return a;
}

void* Transform::operator new(std::size_t size) {
  void* p = alignedAlloc(size);
  if (!p) throw std::bad_alloc();
  return p;
}
void* Transform::operator new[](std::size_t size) {
  void* p = alignedAlloc(size);
  if (!p) throw std::bad_alloc();
  return p;
}
void* Transform::operator new(std::size_t size, const std::nothrow_t&) noexcept { return alignedAlloc(size); }
void* Transform::operator new[](std::size_t size, const std::nothrow_t&) noexcept { return alignedAlloc(size); }
// The placement forms return the given address unchanged, and their deletes do nothing.
void* Transform::operator new(std::size_t, void* where) noexcept { return where; }
void* Transform::operator new[](std::size_t, void* where) noexcept { return where; }
// free is the release that matches posix_memalign.
void Transform::operator delete(void* p) noexcept { std::free(p); }
void Transform::operator delete[](void* p) noexcept { std::free(p); }
void Transform::operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void Transform::operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void Transform::operator delete(void*, void*) noexcept {}
void Transform::operator delete[](void*, void*) noexcept {}

}  // namespace LibZarth
