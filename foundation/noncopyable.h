// A base for classes whose objects must not be copied.
#pragma once

namespace Malvor {
namespace Core {

class NonCopyable {
 public:
  NonCopyable(const NonCopyable&) = delete;
  NonCopyable& operator=(const NonCopyable&) = delete;

 protected:
  NonCopyable() = default;
  ~NonCopyable() = default;
};

}  // namespace Core
}  // namespace Malvor
