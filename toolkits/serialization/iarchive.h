// An archive: stores a tree of domain objects in a stream and reads it back.
#pragma once

#include "foundation/funknown.h"
#include "foundation/ireference.h"

namespace Malvor {
namespace Wex {

// T is the domain's object base, P its owning pointer.
template <class T, class P = IPtr<T>>
class IArchive : public virtual Core::IReference {
 public:
  virtual bool canRead() = 0;
  // The root object read from the stream (one reference, the caller's);
  // null when the stream holds no readable tree.
  virtual P read() = 0;
  // The same; out receives the root too (null on failure).
  virtual P read(P& out) = 0;
  // The same; out receives the root with a reference of the caller's own
  // (null on failure).
  virtual P read(T*& out) = 0;
  // Reads a root and copies its fields into target, which must be of the
  // root's class or derive from it. False, with target unchanged, when
  // nothing was read or target is of another class.
  virtual bool readInto(T& target) = 0;
  virtual bool canWrite() = 0;
  // Writes root and its whole tree; false when any write failed (the
  // stream then holds the text up to the failure).
  virtual bool write(const T& root) = 0;
  virtual bool write(const P& root) = 0;
  // Writes only the object's own element with its fields; false when any
  // write failed.
  virtual bool writeObject(const T& object) = 0;
  virtual bool writeObject(const P& object) = 0;
};

}  // namespace Wex
}  // namespace Malvor
