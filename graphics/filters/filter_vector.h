// The vector object of the filters' two-component parameters ("center",
// "destinationSize").
#pragma once

#include "foundation/fobject.h"
#include "graphics/interfaces/filter.h"

namespace Malvor {
namespace Graphics {

// The IVector part comes first, the FObject part after it.
class Vector : public IVector, public FObject {
 public:
  MALVOR_FOBJECT_CLASS("Vector")

  Vector(int32 dimension, double x, double y, double z = 0, double w = 0)
      : dimension(dimension), x(x), y(y), z(z), w(w) {}

  // Answers IVector with the IVector part, then as FObject.
  ResultCode queryInterface(const uint8 iid[16], void** obj) override;
  uint32 addRef() override { return FObject::addRef(); }
  uint32 release() override { return FObject::release(); }

  int32 getDimension() override { return dimension; }
  // The setters store without any check and always answer S_OK.
  ResultCode setDimension(int32 n) override {
    dimension = n;
    return S_OK;
  }
  ResultCode setX(double v) override { return store(x, v); }
  ResultCode setY(double v) override { return store(y, v); }
  ResultCode setZ(double v) override { return store(z, v); }
  ResultCode setW(double v) override { return store(w, v); }
  double getX() override { return x; }
  double getY() override { return y; }
  double getZ() override { return z; }
  double getW() override { return w; }

  // The IVector part, which carries the creation reference.
  IVector* vectorPart() { return this; }

 private:
  ResultCode store(double& field, double v) {
    field = v;
    notifyChanged(1);
    return S_OK;
  }

  int32 dimension;
  double x, y, z, w;
};

}  // namespace Graphics
}  // namespace Malvor
