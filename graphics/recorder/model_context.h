// Turns drawing calls and resources into objects of a recording document:
// one add function per command kind and per resource kind, each making its
// object through the recorder's domain and appending it to the document.
#pragma once

#include "foundation/ibstream.h"
#include "graphics/interfaces/batches.h"
#include "graphics/interfaces/font.h"
#include "graphics/interfaces/gradient.h"
#include "graphics/interfaces/linestyle.h"
#include "graphics/interfaces/path.h"
#include "graphics/recorder/command_blocks.h"
#include "graphics/recorder/document.h"

#include <string>
#include <vector>

namespace Malvor {
namespace Graphics {
namespace Recorder {

class ModelContext {
 public:
  // A context holding a new document; document() is null when memory ran
  // out or the domain refused the document class.
  static ModelContext create();

  ModelContext() = default;
  ModelContext(ModelContext&&) = default;
  ModelContext& operator=(ModelContext&&) = default;

  Document* document() const { return doc.get(); }
  void setDocumentSize(const Geometry::VSize<double>& size);

  // Hands the document over and starts a new one of the same size.
  IPtr<Document> takeDocument();

  // Empties the seven resource lists (the commands stay), so that they can
  // be built afresh.
  void clearResources();

  // Writes the document as XML; false when the write failed.
  bool save(IBStream* stream) const;

  // Command adders: each appends one whole command and answers true, or
  // answers false and leaves the document as it was when the command could
  // not be made. Throws std::bad_alloc only when the text or floats of a
  // command cannot be copied, and then too leaves the document as it was.
  bool addDrawLine(const Geometry::VPoint<double>& start, const Geometry::VPoint<double>& end);
  bool addDrawRect(const Geometry::VRect<double>& rect, uint8 mode);
  bool addDrawEllipse(const Geometry::VRect<double>& rect, uint8 mode);
  bool addDrawPath(uint64 path, uint8 drawMode, const Geometry::VTransform<double>* matrix);
  bool addDrawString(const char16* text, const Geometry::VRect<double>& rect, uint64 fontID, ColorARGB color,
                     uint32 alignment);
  bool addDrawBitmap(uint64 bitmapID, const Geometry::VRect<double>& sourceRect,
                     const Geometry::VPoint<double>& destPoint, double alpha);
  bool addDrawBitmapStreched(uint64 bitmapID, const Geometry::VRect<double>& destRect, double alpha);
  bool addClearRect(const Geometry::VRect<double>& rect);
  bool addSetDrawAntialiased(bool state);
  bool addSetPenColor(ColorARGB color);
  bool addSetPenWidth(double width);
  bool addSetLineStyle(uint64 styleID);
  bool addSetBrushColor(ColorARGB color);
  bool addConcatTransformMatrix(const Geometry::VTransform<double>& matrix);
  bool addSetClip(const Geometry::VRect<double>& rect);
  bool addSaveGlobalState();
  bool addRestoreGlobalState();
  bool addDrawFastLines(uint64 linesID);
  bool addDrawFastRects(uint64 rectsID, uint8 drawMode);
  bool addFillRectWithBitmap(const Geometry::VRect<double>& destRect, uint64 bitmapID, double alpha);
  bool addSetClippingMask(uint64 bitmapID, const Geometry::VRect<double>& target, uint64 pathID, bool pathEvenOdd);
  bool addDrawLinearGradient(uint64 pathID, uint64 gradientID, const Geometry::VPoint<double>& startPoint,
                             const Geometry::VPoint<double>& endPoint, double opacity,
                             const Geometry::VTransform<double>* matrix, uint8 drawMode);
  bool addDrawRadialGradient(uint64 pathID, uint64 gradientID, const Geometry::VPoint<double>& centerPoint,
                             double radius, const Geometry::VPoint<double>& innerPoint, double opacity,
                             const Geometry::VTransform<double>* matrix, uint8 drawMode);
  bool addDrawBitmapExt2(uint64 bitmapID, double scaleFactor, const Geometry::VRect<double>& sourceRect,
                         const Geometry::VPoint<double>& destPoint, double alpha);
  bool addFillMesh(const float* coordinates, uint32 count);

  // Resource adders: each appends one resource with resID = index, so that
  // a list's positions always equal the indexes commands name. A resource
  // that cannot be described (a null face, path, gradient or batch, or one
  // that cannot be iterated) is appended empty and keeps its place.
  void addBitmap(uint64 index, const std::string& text);
  void addFont(uint64 index, IFontFace* face);
  void addGraphicsPath(uint64 index, IGraphicsPath* path);
  void addGradient(uint64 index, IGradient* gradient);
  void addFastLines(uint64 index, FUnknown* batch);
  void addFastRects(uint64 index, FUnknown* batch);
  void addLineStyleDesc(uint64 index, const LineStyle& style);

  class PathAccessor;
  class GradientAccessor;
  class FastLinesAccessor;
  class FastRectsAccessor;

 private:
  explicit ModelContext(IPtr<Document> document) : doc(std::move(document)) {}

  template <class C, class Fill>
  bool addCommand(Fill&& fill);
  // Appends command to the document's list as the list's add does (the
  // list takes the reference over and becomes the command's parent), but
  // straight at the end, with the domain's parent rule looked up once: a
  // recording appends once per drawing call. False, and the command let
  // go, when the list cannot grow.
  bool appendCommand(Command* command);
  // A new command of class C bound to its entity, as the domain makes it,
  // but placed in this context's blocks: a recording makes one command per
  // drawing call, and the heap is too slow for that. C's entity is looked
  // up by name only once per context.
  template <class C>
  IPtr<C> makeCommand();

  IPtr<Document> doc;
  CommandBlocks commandBlocks;
  // Entities by type identifier, of the domain they were found in.
  std::vector<Nev::ReflectedEntity*> entities;
  const void* entitiesDomain = nullptr;
  // The parent rule of the published domain it was found in.
  Nev::IParentPolicy<Object>* parentPolicy = nullptr;
  const void* parentPolicyDomain = nullptr;
};

}  // namespace Recorder
}  // namespace Graphics
}  // namespace Malvor
