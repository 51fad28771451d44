/*
 * Presents a field of an embedded struct as if it belonged to the enclosing object. Access takes
 * two steps: outer turns the object's address into the struct's, then inner works from there. Type
 * and reference details come from inner, while placement within the object is left to outer.
 */
#include "toolkits/reflection/fields.h"

namespace Malvor {
namespace Nev {
namespace Fields {

namespace {
std::string proxyName(const IField& outer, const IField& inner) {
  // Tested before the embedding kind, so a reference keeps the outer name whatever that kind is.
  if (outer.isReference()) return outer.getName();
  switch (outer.getEmbeddingKind()) {
    case kEmbedUnderOwnNames:
      return inner.getName();
    case kEmbedUnderMemberName:
      // An outer "pos" with an inner "x" becomes "pos-x".
      return outer.getName() + "-" + inner.getName();
    default:
      return std::string();
  }
}
}  // namespace

EmbeddedProxy::EmbeddedProxy(IField* outer, const IField* inner, bool ownsOuter)
    : Field(proxyName(*outer, *inner), nullptr), outer(outer), inner(inner), ownsOuter(ownsOuter) {
  setTypeId(inner->getTypeId());
  setSkippedByDefault(outer->isSkippedByDefault() || inner->isSkippedByDefault());
}

EmbeddedProxy::~EmbeddedProxy() {
  // Inner is never deleted here, so it must outlive the proxy.
  if (ownsOuter) delete outer;
}

bool EmbeddedProxy::isEqual(const void* objectA, const void* objectB) const {
  return inner->isEqual(outer->getAddress(objectA), outer->getAddress(objectB));
}

const void* EmbeddedProxy::getAddress(const void* object) const {
  return inner->getAddress(outer->getAddress(object));
}

void* EmbeddedProxy::getAddress(void* object) const {
  return inner->getAddress(outer->getAddress(object));
}

void EmbeddedProxy::setValue(void* object, const void* value) const {
  inner->setValue(outer->getAddress(object), value);
}

IField* EmbeddedProxy::clone(int64 baseOffset) const {
  // Only outer is cloned with the new base offset, since inner is addressed relative to the
  // struct; the new proxy owns that outer clone and shares inner.
  return new EmbeddedProxy(outer->clone(baseOffset), inner, true);
}

bool EmbeddedProxy::isReference() const { return inner->isReference(); }

uint32 EmbeddedProxy::getReferencedTypeId() const { return inner->getReferencedTypeId(); }

const IReferenceView* EmbeddedProxy::getReferenceView(const void* object) const {
  return inner->getReferenceView(outer->getAddress(object));
}

IReferenceView* EmbeddedProxy::getReferenceView(void* object) const {
  return inner->getReferenceView(outer->getAddress(object));
}

IAnyValue* EmbeddedProxy::getValue(const void* object) const {
  return inner->getValue(outer->getAddress(object));
}

void EmbeddedProxy::resetValue(void* object) const {
  inner->resetValue(outer->getAddress(object));
}

void EmbeddedProxy::resolveOffset(const void* sample) { outer->resolveOffset(sample); }

}  // namespace Fields
}  // namespace Nev
}  // namespace Malvor
