/*
 * Measures where a member lies in its declaring class and turns that into addresses in objects of
 * the class or of one derived from it.
 */
#include "toolkits/reflection/field.h"

namespace Malvor {
namespace Nev {

Field::Field(const std::string& name, IFieldAddress* address)
    : name(name), address(address), origin(this) {}

Field::Field(const Field& declared, int64 baseOffset)
    : name(declared.name),
      address(nullptr),
      offset(declared.offset),
      typeId(declared.typeId),
      valueReflectedType(declared.valueReflectedType),
      baseOffset(baseOffset),
      origin(declared.origin),
      skipped(declared.skipped) {}

Field::~Field() { delete address; }

const void* Field::getAddress(const void* object) const {
  // A member at offset 8 of a base placed at 16 lies 24 bytes into the object.
  return static_cast<const char*>(object) + baseOffset + offset;
}

void* Field::getAddress(void* object) const {
  return static_cast<char*>(object) + baseOffset + offset;
}

void Field::resolveOffset(const void* sample) {
  if (address) {
    if (!sample) return;  // measured later, against a sample
    void* at = address->getAddress(const_cast<void*>(sample));
    offset = static_cast<const char*>(at) - static_cast<const char*>(sample);
    delete address;
    address = nullptr;
    return;
  }
  // A placed copy has no address object and reads the offset of the field first declared, so it
  // must be resolved after that one.
  if (origin != this) offset = origin->getOffset();
}

bool Field::hasSameOrigin(const IField& other) const { return origin == other.getOrigin(); }

}  // namespace Nev
}  // namespace Malvor
