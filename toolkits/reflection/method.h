// Reflected methods. No declaration of this library adds one; a base class's
// method reaches a derived type through a delegate that moves the object
// pointer to the base.
#pragma once

#include "foundation/ftypes.h"

#include <string>

namespace Malvor {
namespace Nev {

class IMethod {
 public:
  virtual ~IMethod() {}
  virtual void invoke(void* object, void* arguments) = 0;
  virtual const std::string& getName() const = 0;
  virtual uint32 getArgumentCount() const = 0;
  virtual uint32 getArgumentTypeId(uint32 index) const = 0;
  virtual uint32 getResultTypeId() const = 0;
  virtual bool isDelegate() const = 0;
};

namespace Methods {

class MethodDelegate : public IMethod {
 public:
  static MethodDelegate* create(IMethod* inner, int64 offset) { return new MethodDelegate(inner, offset); }

  void invoke(void* object, void* arguments) override {
    inner->invoke(static_cast<char*>(object) + offset, arguments);
  }
  const std::string& getName() const override { return inner->getName(); }
  uint32 getArgumentCount() const override { return inner->getArgumentCount(); }
  uint32 getArgumentTypeId(uint32 index) const override { return inner->getArgumentTypeId(index); }
  uint32 getResultTypeId() const override { return inner->getResultTypeId(); }
  bool isDelegate() const override { return true; }

 private:
  MethodDelegate(IMethod* inner, int64 offset) : inner(inner), offset(offset) {}
  IMethod* inner;  // not owned
  int64 offset;
};

}  // namespace Methods
}  // namespace Nev
}  // namespace Malvor
