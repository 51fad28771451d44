// The base of the built-in filters: named parameters whose kinds are fixed by
// their defaults, and the output "Bitmap" computed on first demand and kept
// until a parameter is set.
#pragma once

#include "foundation/fobject.h"
#include "foundation/fstring.h"
#include "foundation/fvariant.h"
#include "graphics/filters/band_workers.h"
#include "foundation/tarray.h"
#include "graphics/interfaces/bitmap.h"
#include "graphics/interfaces/filter.h"
#include "graphics/interfaces/geometry.h"
#include "graphics/interfaces/factory.h"

#include <new>

namespace Malvor {
namespace Graphics {
namespace BitmapFilterImplementation {

class FilterBase : public FObject, public IBitmapFilter {
 public:
  MALVOR_FOBJECT_CLASS("FilterBase")
  MALVOR_FOBJECT_REFCOUNT

  // Answers IBitmapFilter with the IBitmapFilter part, then as FObject.
  ResultCode queryInterface(const uint8 iid[16], void** obj) override;

  int32 getParameterCount(int32 output) override;
  const char* getParameterName(int32 index, int32 output) override;
  int32 getParameterType(int32 index, int32 output) override;
  ResultCode setParameter(const char* name, const FVariant& value) override;
  ResultCode getParameter(const char* name, FVariant& value, int32 output) override;

  // Adds the filter's own input parameters with their defaults; called once
  // by the creation function right after construction.
  virtual void declareParameters() = 0;
  // Computes the output into result (left null when it cannot be made).
  virtual void computeResult() = 0;

  // The IBitmapFilter part, which carries the creation reference.
  IBitmapFilter* filterPart() { return this; }

  // The worker threads this filter spreads its rows over (a reference is
  // kept); without them every row is worked on the caller's thread.
  void useWorkers(BandWorkers* set);

 protected:
  // context: the graphics factory in which results are made (may be null; a
  // reference is kept). bitmapInput adds the input "Bitmap", a null object.
  FilterBase(IFactory* context, bool bitmapInput);
  ~FilterBase() override;

  void addFloatParameter(const char* name, double value);
  // Stored zero-extended, so a colour reads back as a non-negative number.
  void addIntegerParameter(const char* name, uint32 value);
  // The parameter takes over the caller's reference.
  void addObjectParameter(const char* name, FUnknown* adopted);

  // The named value, or an empty variant.
  const FVariant& getValue(const char* name);
  // The named float, 0.0 when the value is not a float.
  double floatValue(const char* name);
  // The low 32 bits of the named integer, 0 when it is not an integer.
  uint32 integerValue(const char* name);
  // The named object, borrowed; null when the value holds none.
  FUnknown* objectValue(const char* name);

  // The input "Bitmap" (borrowed), or null.
  IBitmap* getInputBitmap();
  // A new empty bitmap of the context's back end, of size or, for a null
  // size, of the input bitmap's size; null without input, context or bitmap
  // factory, or for a side that is not above 0.
  IBitmap* createResultBitmap(const Geometry::VSize<double>* size);
  // Replaces the computed output, adopting the reference.
  void setResult(IBitmap* adopted);
  IBitmap* currentResult() const { return result; }
  // The worker threads, or null.
  BandWorkers* workers() const { return bandWorkers; }

  int32 indexOf(const char* name);
  // Clears value and stores an integer in it.
  static void setIntegerVariant(FVariant& value, int64 number);

 private:
  void appendParameter(const char* name, const FVariant& value);

  IBitmap* result = nullptr;
  IFactory* context = nullptr;
  BandWorkers* bandWorkers = nullptr;
  TArray<String> names;
  TArray<FVariant> values;
};

// Creates a filter of class F for context and declares its parameters.
template <class F>
IBitmapFilter* makeFilter(IFactory* context) {
  F* filter = new (std::nothrow) F(context);
  if (!filter) return nullptr;
  filter->declareParameters();
  return filter->filterPart();
}

}  // namespace BitmapFilterImplementation
}  // namespace Graphics
}  // namespace Malvor
