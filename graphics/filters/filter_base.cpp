/*
 * Holds a filter's parameters as two parallel arrays, names and values, and hands out an output
 * bitmap that is computed when first asked for. setParameter takes a value only when its kind, and
 * for objects its interface, matches what is stored, and then drops the held result. getParameter
 * on the output side calls the derived computeResult when no result is held. Derived filters read
 * their settings through typed getters that fall back to zero or null, and deliver their output
 * through setResult.
 */
#include "graphics/filters/filter_base.h"

#include "graphics/interfaces/bitmapfactory.h"
#include "graphics/interfaces/factory.h"

#include <cstring>

namespace Malvor {
namespace Graphics {
namespace BitmapFilterImplementation {

namespace {

constexpr const char* kBitmapName = "Bitmap";

// The kind bits of a variant, without the owner bit.
uint16 kindOf(const FVariant& v) { return uint16(v.getType() & ~FVariant::kOwner); }

// The reference gained by the query is released at once, so only the yes or no remains; a null
// object answers false.
bool answers(FUnknown* object, const uint8* iid) {
  if (!object) return false;
  void* part = nullptr;
  if (object->queryInterface(iid, &part) != S_OK || !part) return false;
  static_cast<FUnknown*>(part)->release();
  return true;
}

int32 parameterTypeOf(const FVariant& v) {
  const uint16 kind = kindOf(v);
  if (kind & FVariant::kInteger) return kFilterParamInteger;
  if (kind & FVariant::kFloat) return kFilterParamFloat;
  if (!(kind & FVariant::kObject)) return kFilterParamInvalid;
  FUnknown* object = v.getObject();
  // A null object counts as a bitmap, which is how the "Bitmap" input gets its type before
  // anything is set. Below, the parameter object is asked for before the vector, so an object
  // answering both is reported as the former.
  if (!object) return kFilterParamBitmap;
  if (answers(object, fuidData(IFilterParameterObject::iid))) return kFilterParamObject;
  if (answers(object, fuidData(IVector::iid))) return kFilterParamVector;
  return kFilterParamBitmap;
}

// Static, so that getValue can return a reference even for an unknown name.
const FVariant& emptyVariant() {
  static const FVariant empty;
  return empty;
}

}  // namespace

FilterBase::FilterBase(IFactory* factory, bool bitmapInput) : context(factory) {
  if (context) context->addRef();
  if (bitmapInput) {
    FVariant none;
    // Storing a null object gives the variant the object kind; setParameter compares kinds and
    // would refuse a bitmap if this were left empty.
    none.setObject(nullptr, false);
    appendParameter(kBitmapName, none);
  }
}

FilterBase::~FilterBase() {
  values.removeAll();
  names.removeAll();
  if (context) context->release();
  if (result) result->release();
  if (bandWorkers) bandWorkers->release();
}

void FilterBase::useWorkers(BandWorkers* set) {
  // The new set is referenced before the old one is released, so passing the set already held
  // cannot drop its last reference.
  if (set) set->addRef();
  if (bandWorkers) bandWorkers->release();
  bandWorkers = set;
}

ResultCode FilterBase::queryInterface(const uint8 iid[16], void** obj) {
  if (!queryArgumentsValid(iid, obj)) return E_INVALIDARG;
  if (fuidBytesEqual(iid, fuidData(IBitmapFilter::iid))) {
    addRef();
    *obj = static_cast<IBitmapFilter*>(this);
    return S_OK;
  }
  return FObject::queryInterface(iid, obj);
}

// The match is case-sensitive, so "bitmap" does not find "Bitmap". With duplicate names the first
// one wins.
int32 FilterBase::indexOf(const char* name) {
  if (!name) return -1;
  const String wanted(name);
  const int32 n = int32(names.count());
  for (int32 i = 0; i < n; ++i)
    if (names.at(i).compare(wanted, kCaseSensitive) == 0) return i;
  return -1;
}

void FilterBase::appendParameter(const char* name, const FVariant& value) {
  // Names and values stay parallel even when memory runs out.
  if (!values.add(value)) return;
  // When the name cannot be added, values is one longer than names: with 3 names and 4 values,
  // index 3 is taken out again.
  if (!names.add(String(name))) values.removeAt(int32(values.count()) - 1);
}

void FilterBase::addFloatParameter(const char* name, double value) {
  FVariant v;
  v.setFloat(value);
  appendParameter(name, v);
}

void FilterBase::addIntegerParameter(const char* name, uint32 value) {
  FVariant v;
  // Widening from unsigned keeps the number positive: 0xFF000000 is stored as 4278190080, not as
  // -16777216.
  v.setInt(int64(value));
  appendParameter(name, v);
}

void FilterBase::addObjectParameter(const char* name, FUnknown* adopted) {
  FVariant v;
  v.setObject(adopted, true);
  appendParameter(name, v);
}

const FVariant& FilterBase::getValue(const char* name) {
  const int32 index = indexOf(name);
  return index < 0 ? emptyVariant() : values.at(index);
}

double FilterBase::floatValue(const char* name) {
  const FVariant& v = getValue(name);
  return (v.getType() & FVariant::kFloat) ? v.getFloat() : 0.0;
}

uint32 FilterBase::integerValue(const char* name) {
  const FVariant& v = getValue(name);
  return (v.getType() & FVariant::kInteger) ? uint32(v.getInt()) : 0u;
}

FUnknown* FilterBase::objectValue(const char* name) {
  const FVariant& v = getValue(name);
  return (v.getType() & FVariant::kObject) ? v.getObject() : nullptr;
}

IBitmap* FilterBase::getInputBitmap() {
  FUnknown* object = objectValue(kBitmapName);
  if (!object) return nullptr;
  void* part = nullptr;
  if (object->queryInterface(fuidData(IBitmap::iid), &part) != S_OK || !part) return nullptr;
  // The parameter keeps the bitmap alive; the query's reference goes at once.
  IBitmap* bitmap = static_cast<IBitmap*>(part);
  bitmap->release();
  return bitmap;
}

IBitmap* FilterBase::createResultBitmap(const Geometry::VSize<double>* size) {
  Geometry::VSize<double> wanted;
  if (size) {
    wanted = *size;
  } else {
    IBitmap* input = getInputBitmap();
    if (!input) return nullptr;
    wanted = input->getSize();
  }
  // Written as a negated test so that a NaN side is refused too, since comparisons with NaN are
  // false.
  if (!(wanted.width > 0 && wanted.height > 0)) return nullptr;
  if (!context) return nullptr;
  IBitmapFactory* factory = context->getBitmapFactory();
  if (!factory) return nullptr;
  return factory->createBitmap(wanted);
}

void FilterBase::setResult(IBitmap* adopted) {
  // The member is changed before the old bitmap is released, so result never points at a bitmap
  // whose reference is already given up. Null just clears it.
  IBitmap* old = result;
  result = adopted;
  if (old) old->release();
}

int32 FilterBase::getParameterCount(int32 output) { return output ? 1 : int32(names.count()); }

const char* FilterBase::getParameterName(int32 index, int32 output) {
  // An index out of range gives null on the output side but an empty string on the input side.
  if (output) return index == 0 ? kBitmapName : nullptr;
  if (index < 0 || index >= int32(names.count())) return "";
  return names.at(index).narrowText();
}

int32 FilterBase::getParameterType(int32 index, int32 output) {
  if (output) return index == 0 ? kFilterParamBitmap : kFilterParamInvalid;
  if (index < 0 || index >= int32(values.count())) return kFilterParamInvalid;
  return parameterTypeOf(values.at(index));
}

ResultCode FilterBase::setParameter(const char* name, const FVariant& value) {
  const int32 index = indexOf(name);
  if (index < 0) return E_INVALIDARG;
  const FVariant& stored = values.at(index);
  // Kinds must agree without conversion: an integer 1 is refused for a float parameter. The owner
  // bit is left out of the comparison, so owned and borrowed objects count as the same kind.
  if (kindOf(stored) != kindOf(value)) return E_INVALIDARG;
  if (kindOf(value) & FVariant::kObject) {
    FUnknown* object = value.getObject();
    // The object stored now decides which interface the new one must answer, so a parameter keeps
    // its type from one call to the next. A null object fails each check, so this call can replace
    // an input bitmap but not clear it.
    switch (parameterTypeOf(stored)) {
      case kFilterParamBitmap:
        if (!answers(object, fuidData(IBitmap::iid))) return E_INVALIDARG;
        break;
      case kFilterParamObject:
        if (!answers(object, fuidData(IFilterParameterObject::iid))) return E_INVALIDARG;
        break;
      case kFilterParamVector:
        if (!answers(object, fuidData(IVector::iid))) return E_INVALIDARG;
        break;
      default:
        return E_INVALIDARG;
    }
  }
  values.at(index) = value;
  // The held output was computed from the old values; dropping it makes the next output request
  // compute again. Refused values return earlier and leave it in place.
  setResult(nullptr);
  return S_OK;
}

ResultCode FilterBase::getParameter(const char* name, FVariant& value, int32 output) {
  if (output) {
    if (!name || std::strcmp(name, kBitmapName) != 0) return E_INVALIDARG;
    // A computation that fails leaves result null, so it is tried again on the next request.
    if (!result) computeResult();
    if (!result) return E_FAIL;
    value.empty();
    // The filter's own reference is not handed over; it stays with result until that is replaced
    // or the filter is destroyed.
    value.setObject(result, false);
    return S_OK;
  }
  const int32 index = indexOf(name);
  if (index < 0) return E_INVALIDARG;
  value = values.at(index);
  return S_OK;
}

void FilterBase::setIntegerVariant(FVariant& value, int64 number) {
  value.empty();
  value.setInt(number);
}

}  // namespace BitmapFilterImplementation
}  // namespace Graphics
}  // namespace Malvor
