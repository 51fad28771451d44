// Sets a C locale with a decimal comma for the lifetime of the object.
#pragma once

#include <string>

namespace Malvor {
namespace TestSupport {

class GermanLocale {
 public:
  GermanLocale();
  ~GermanLocale();
  // True when the C runtime now formats 0.5 as "0,5".
  bool active() const { return isActive; }

 private:
  std::string previous;
  bool isActive = false;
};

}  // namespace TestSupport
}  // namespace Malvor
