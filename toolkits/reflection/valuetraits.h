// Equality and default value of a value type, as the boxes and the fields use
// them. The primary template compares with == and defaults to a
// value-initialised T; the floating-point types compare within an absolute,
// inclusive epsilon. Value types of other subsystems (geometry records, line
// styles, colours) specialise ValueTraits next to their own declaration.
#pragma once

#include "foundation/ftypes.h"

#include <cfloat>
#include <cmath>

namespace Malvor {
namespace Nev {

template <class T>
struct ValueTraits {
  static bool isEqual(const T& a, const T& b) { return a == b; }
  static void setDefault(T& value) { value = T{}; }
};

template <>
struct ValueTraits<float> {
  static bool isEqual(float a, float b) { return std::fabs(a - b) <= FLT_EPSILON; }
  static void setDefault(float& value) { value = 0.0f; }
};

template <>
struct ValueTraits<double> {
  static bool isEqual(double a, double b) { return std::fabs(a - b) <= DBL_EPSILON; }
  static void setDefault(double& value) { value = 0.0; }
};

// Two lists of floats are equal when they hold as many elements and every
// pair lies within FLT_EPSILON. List is any container with size() and [].
template <class List>
bool isFloatListEqual(const List& a, const List& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!ValueTraits<float>::isEqual(a[i], b[i])) return false;
  return true;
}

}  // namespace Nev
}  // namespace Malvor
