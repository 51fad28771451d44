// Something reflected by identifier and name: a type or an entity.
#pragma once

#include "foundation/ftypes.h"

#include <string>

namespace Malvor {
namespace Nev {

class IReflected {
 public:
  virtual ~IReflected() {}
  virtual uint32 getId() const = 0;
  virtual const std::string& getName() const = 0;
};

class Reflected : public virtual IReflected {
 public:
  virtual void init(const uint32& newId, const std::string& newName) {
    id = newId;
    name = newName;
  }
  uint32 getId() const override { return id; }
  const std::string& getName() const override { return name; }
  void setId(uint32 newId) { id = newId; }
  void setName(const std::string& newName) { name = newName; }

 private:
  uint32 id = 0;
  std::string name;
};

}  // namespace Nev
}  // namespace Malvor
