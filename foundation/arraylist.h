// The toolkits' standard growable array. Equal names the element equality
// of the list type, so that lists of one element type with different
// equalities are distinct value types.
#pragma once

#include "foundation/corestring.h"

#include <vector>

namespace Malvor {
namespace Core {

template <class T>
struct IsEqual {
  bool operator()(const T& a, const T& b) const { return a == b; }
};

}  // namespace Core

namespace Structures {

template <class T, class Equal = Core::IsEqual<T>>
class ArrayList : public std::vector<T> {
 public:
  using std::vector<T>::vector;
};

}  // namespace Structures

namespace Core {
using StringList = Structures::ArrayList<String>;
}  // namespace Core
}  // namespace Malvor
