// The base classes of a recording document: every object of the tree is a
// Graphics::Recorder::Object of the recorder's domain; commands carry a kind
// code, resources their index in their list.
#pragma once

#include "foundation/arraylist.h"
#include "graphics/interfaces/graphicstypes.h"
#include "toolkits/domain/object.h"
#include "toolkits/reflection/reflector.h"

#include <new>

namespace Malvor {

namespace Nev {
// A class whose Reflector only names its reflector class (Reflector::RImpl)
// keeps the reflector's definition beside its declaration function.
template <class C>
  requires requires { typename C::Reflector::RImpl; }
struct ReflectorOf<C> {
  using type = typename C::Reflector::RImpl;
};
}  // namespace Nev

namespace Graphics {
namespace Recorder {

class Domain;
class CommandBlocks;

// A new object of class C (count 1, the caller's), or null when memory runs
// out.
template <class C>
C* createObject() {
  return new (std::nothrow) C();
}

// The members every registered class of the recorder declares: its reflector
// (defined with the class's declaration), its type identifier, its
// registration with the domain and its creator.
#define MALVOR_RECORDER_CLASS(Class)                                             \
 public:                                                                        \
  struct Reflector {                                                            \
    class RImpl;                                                                \
  };                                                                            \
  uint32 getTypeId() const override { return Nev::typeIdOf<Class>(); }          \
  /* False when the domain refuses the class. */                                \
  static bool registerType(Domain& domain);                                     \
  static Class* create() { return createObject<Class>(); }

// The root of the recorder's domain. Objects are shared through IPtr; a
// parent holds one reference on each child and each child points back at
// its parent without holding it.
class Object : public Pol::Object<Domain, Nev::OwnedObjectScheme<Object>> {
 public:
  struct Reflector {
    class RImpl;
  };

  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  ~Object() override = default;

  uint32 getTypeId() const override { return Nev::typeIdOf<Object>(); }
  // Registers the class's reflector under typeId (0: the class's own) unless
  // the type table has an entry for it already. Answers true.
  static bool registerReflector(uint32 typeId = 0);
  // Registers the class as an abstract entity (no prototype, no creator);
  // false when the domain refuses it.
  static bool registerType(Domain& domain);
};

// One recorded drawing call. kind is set by each command's constructor and
// is not reflected: a command read from a file gets it from its class.
class Command : public Object {
 public:
  struct Reflector {
    class RImpl;
  };
  enum Kind : uint32 {
    kDrawLine = 0,
    kDrawRect = 1,
    kDrawEllipse = 2,
    kDrawPath = 3,
    kDrawString = 4,
    kDrawBitmap = 5,
    kDrawBitmapStretched = 6,
    kClearRect = 7,
    kSetDrawAntialiased = 8,
    kSetPenColor = 9,
    kSetPenWidth = 10,
    kSetLineStyle = 11,
    kSetBrushColor = 12,
    kConcatTransformMatrix = 13,
    kSetClip = 14,
    kSaveGlobalState = 15,
    kRestoreGlobalState = 16,
    kDrawFastLines = 17,
    kDrawFastRects = 18,
    kFillRectWithBitmap = 19,
    kSetClippingMask = 20,
    kDrawLinearGradient = 21,
    kDrawRadialGradient = 22,
    kDrawBitmapExt2 = 23,
    kFillMesh = 24,
  };

  explicit Command(uint32 kind = 0) : kind(kind) {}
  uint32 getTypeId() const override { return Nev::typeIdOf<Command>(); }
  static bool registerReflector(uint32 typeId = 0);
  static bool registerType(Domain& domain);

  // Deleting a command (its last release) hands it to CommandBlocks, which
  // knows where its memory came from: a heap block of its own, or a block it
  // shares with other commands of its recorder.
  static void operator delete(Command* command, std::destroying_delete_t) noexcept;
  // What a new-expression frees when a constructor fails.
  static void operator delete(void* memory) noexcept { ::operator delete(memory); }

  const uint32 kind;

 private:
  friend class CommandBlocks;
  // Where the command sits in the block it shares; 0 for a command with a
  // heap block of its own.
  uint32 blockOffset = 0;
};

// A shared resource, stored once in its list; commands refer to it by
// resID, its index in that list.
class Resource : public Object {
 public:
  struct Reflector {
    class RImpl;
  };

  uint32 getTypeId() const override { return Nev::typeIdOf<Resource>(); }
  static bool registerReflector(uint32 typeId = 0);
  static bool registerType(Domain& domain);

  uint64 resID = 0;
};

// A colour word 0xAARRGGBB with straight alpha, as Graphics::ColorARGB, but a
// type of its own so that it has its own text form ("r,g,b,a").
struct ColorDesc {
  ColorDesc() = default;
  ColorDesc(ColorARGB argb) : argb(argb) {}
  operator ColorARGB() const { return argb; }

  ColorARGB argb = 0;
};

// The floats of a mesh: x and y of three vertices per triangle.
using FloatList = Structures::ArrayList<float>;

}  // namespace Recorder
}  // namespace Graphics
}  // namespace Malvor
