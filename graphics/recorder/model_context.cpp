/*
 * Turns drawing calls into the objects of a recording document. A command goes through
 * addCommand(), which makes the object, fills it and appends it to the command list; resources go
 * through addResource() into lists of their own, and commands refer to them by index. Paths,
 * gradients and batches are copied by handing their iterator a sink that writes into the new
 * entry. The shared state is doc: when it is missing, commands answer false and resources are
 * dropped silently. takeDocument() hands the document out and starts a new one with empty lists.
 */
#include "graphics/recorder/model_context.h"

#include "foundation/utf.h"
#include "graphics/recorder/document_xml.h"
#include "graphics/recorder/domain.h"
#include "toolkits/reflection/diagnostics.h"
#include "toolkits/reflection/typetable.h"

#include <new>

namespace Malvor {
namespace Graphics {
namespace Recorder {

namespace {

// A new object of class C, made through the domain by C's reflected name so
// that it is bound to its entity as a loaded object would be; null (and a
// diagnostic) when the domain does not know the class.
template <class C>
IPtr<C> createEntity() {
  const std::string& name = Nev::TypeTable::getTypeName(Nev::typeIdOf<C>());
  IPtr<C> made(static_cast<C*>(Domain::get().createByName(name)));
  if (!made)
    Nev::diagnosticOutput("Entity %s is not registered in your domain! -> Register at domain creation.",
                          name.c_str());
  return made;
}

// A new part of parent appended to one of its lists; null when it could
// not be made.
template <class C>
C* addPart(Structures::ArrayList<IPtr<C>>& list, Object& parent) {
  // The returned pointer is borrowed: the list holds the reference, so it is good only while the
  // part stays in the list.
  IPtr<C> part = createEntity<C>();
  if (!part) return nullptr;
  part->setParentPointer(&parent);
  list.push_back(part);
  return part.get();
}

template <class C, class List>
C* addResource(List* list, uint64 index) {
  if (!list) return nullptr;
  IPtr<C> resource = createEntity<C>();
  if (!resource) return nullptr;
  // The entry is added whatever index says, while draw data finds resources by position. Callers
  // therefore add them in index order: index 2 must come when the list holds two entries.
  resource->resID = index;
  C* added = resource.get();
  list->add(std::move(resource));
  return added;
}

template <class Sink>
using SinkBase = FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, FUnknownImpl::Directly<Sink>>;

}  // namespace

// Copies figures and segments into path, which must outlive the sink. A segment joins the figure
// begun last; one that arrives before any figure is dropped. The answer is S_OK even then, so the
// source is not told of a loss.
class ModelContext::PathAccessor : public SinkBase<IGraphicsPathAccessor> {
 public:
  explicit PathAccessor(GraphicsPath& path) : path(path) {}

  ResultCode beginFigure(const Geometry::VPoint<double>& start, bool filled) override {
    if (GraphicsPathFigure* figure = addPart(path.figures, path)) {
      figure->startPoint = start;
      figure->filled = filled;
    }
    return S_OK;
  }
  ResultCode closeFigure(bool closed) override {
    if (GraphicsPathFigure* figure = lastFigure()) figure->closed = closed;
    return S_OK;
  }
  ResultCode addLine(const Geometry::VPoint<double>& to) override {
    addSegment(1, to, {}, {});
    return S_OK;
  }
  ResultCode addBezier(const Geometry::VPoint<double>& control1, const Geometry::VPoint<double>& control2,
                       const Geometry::VPoint<double>& to) override {
    addSegment(3, to, control1, control2);
    return S_OK;
  }
  ResultCode addQuadBezier(const Geometry::VPoint<double>& control, const Geometry::VPoint<double>& to) override {
    addSegment(2, to, control, {});
    return S_OK;
  }
  // Arcs and nested paths have no form in a recording.
  ResultCode addArc(const Geometry::VRect<double>&, double, double) override { return S_OK; }
  ResultCode addPath(IGraphicsPath*, const Geometry::VTransform<double>*) override { return S_OK; }

 private:
  GraphicsPathFigure* lastFigure() { return path.figures.empty() ? nullptr : path.figures.back().get(); }

  // pointsUsed counts the end point and the control points: a line stores 1, a quadratic curve 2
  // with its control point in control1, a cubic curve 3. Unused points are passed as default
  // values. The end point comes first here, although the accessor's curve methods take it last.
  void addSegment(uint32 pointsUsed, const Geometry::VPoint<double>& to, const Geometry::VPoint<double>& control1,
                  const Geometry::VPoint<double>& control2) {
    GraphicsPathFigure* figure = lastFigure();
    if (!figure) return;
    if (GraphicsPathLine* line = addPart(figure->lines, *figure)) {
      line->to = to;
      line->control1 = control1;
      line->control2 = control2;
      line->pointsUsed = pointsUsed;
    }
  }

  GraphicsPath& path;
};

class ModelContext::GradientAccessor : public SinkBase<IGradientAccessor> {
 public:
  explicit GradientAccessor(Gradient& gradient) : gradient(gradient) {}

  // Appends the stops in the order the gradient reports them, without sorting or merging equal
  // positions.
  void addColorStop(ColorARGB color, double position) override {
    if (ColorStop* stop = addPart(gradient.colorStops, gradient)) {
      stop->color = color;
      stop->pos = position;
    }
  }

 private:
  Gradient& gradient;
};

class ModelContext::FastLinesAccessor : public SinkBase<IFastLinesAccessor> {
 public:
  explicit FastLinesAccessor(FastLines& batch) : batch(batch) {}

  void addLine(const Geometry::VPoint<double>& start, const Geometry::VPoint<double>& end) override {
    if (LineDesc* line = addPart(batch.lines, batch)) {
      line->start = start;
      line->end = end;
    }
  }

 private:
  FastLines& batch;
};

class ModelContext::FastRectsAccessor : public SinkBase<IFastRectsAccessor> {
 public:
  explicit FastRectsAccessor(FastRects& batch) : batch(batch) {}

  void addRect(const Geometry::VRect<double>& rect) override {
    if (RectDesc* item = addPart(batch.rects, batch)) item->rect = rect;
  }

 private:
  FastRects& batch;
};

namespace {

// Runs iterator I of source into a new Sink bound to target; a source that
// does not answer I leaves target empty.
template <class I, class Sink, class Target>
void describeInto(FUnknown* source, Target& target) {
  IPtr<I> iterator = QueryPtr<I>(source);
  if (!iterator) return;
  IPtr<Sink> sink(new (std::nothrow) Sink(target));
  if (sink) iterator->iterate(sink.get());
}

}  // namespace

ModelContext ModelContext::create() { return ModelContext(createDocument()); }

void ModelContext::setDocumentSize(const Geometry::VSize<double>& size) {
  if (doc) doc->size = size;
}

IPtr<Document> ModelContext::takeDocument() {
  IPtr<Document> taken = std::move(doc);
  // The size carries over, commands and resources do not: a 640 by 480 recording is followed by an
  // empty one of 640 by 480. Resources have to be added again before new commands name them. If no
  // new document can be made, doc stays null and later commands answer false.
  doc = createDocument();
  if (doc && taken) doc->size = taken->size;
  return taken;
}

// Empties seven of the eight lists. The commands stay, and their indexes have no entry behind them
// until resources are added again.
void ModelContext::clearResources() {
  if (!doc) return;
  if (doc->fonts) doc->fonts->clear();
  if (doc->bitmaps) doc->bitmaps->clear();
  if (doc->graphicsPaths) doc->graphicsPaths->clear();
  if (doc->gradients) doc->gradients->clear();
  if (doc->fastLines) doc->fastLines->clear();
  if (doc->fastRects) doc->fastRects->clear();
  if (doc->lineStyles) doc->lineStyles->clear();
}

bool ModelContext::save(IBStream* stream) const { return doc && saveDocument(stream, *doc); }

// Makes a command without a name lookup on each call: the entity found for a class is remembered
// by its type id, and the object comes from commandBlocks. The remembered entities belong to one
// domain and are thrown away when another is current. Where the table cannot grow or the class is
// unknown, createEntity() does the work.
template <class C>
IPtr<C> ModelContext::makeCommand() {
  Domain& domain = Domain::get();
  if (entitiesDomain != &domain) {
    entities.clear();
    entitiesDomain = &domain;
  }
  const uint32 id = Nev::typeIdOf<C>();
  if (id >= entities.size()) {
    try {
      // Type ids index the table directly: id 7 with three entries grows it to eight, the new ones
      // null, meaning no entity known yet.
      entities.resize(size_t(id) + 1, nullptr);
    } catch (const std::bad_alloc&) {
      return createEntity<C>();
    }
  }
  // A reference into the table, so the assignment below fills the slot; the table must not grow
  // while it is in use.
  Nev::ReflectedEntity*& entity = entities[id];
  if (!entity) {
    // Only a class the domain would create itself is made here.
    Nev::ReflectedEntity* found = domain.getEntities().findByName(Nev::TypeTable::getTypeName(id));
    Pol::IEntityFactory<Object>* factory = domain.getEntityFactory();
    // An entity without a creator is not remembered, so the next call looks again.
    if (found && factory && factory->hasCreator(found->getId())) entity = found;
  }
  // An unknown class takes the long way, which reports it.
  if (!entity) return createEntity<C>();
  IPtr<C> made(commandBlocks.make<C>());
  // The object was not created through the domain, so it is bound to its entity here;
  // describeObject() finds an object's fields through that entity.
  if (made) Nev::ReflectBase::bindEntity(made.get(), entity);
  return made;
}

// Takes over the reference in command, also on failure. addCommand() has already checked that doc
// and its command list exist.
bool ModelContext::appendCommand(Command* command) {
  CommandList& list = *doc->commands;
  Nev::ItemVector<Command>& items = list.items;
  const uint64 count = items.count();
  // Held before the list grows, so that a failed resize releases the command. With five commands
  // the list grows to six and the new one goes to index 5.
  IPtr<Command> held(command);
  if (!items.resize(count + 1)) return false;
  items[count] = std::move(held);
  Pol::IDomainModel<Object>* domain = Pol::getPublishedDomain<Object>();
  if (!domain) {
    Nev::ParentPointerPolicy::setParent<Object>(&list, command);
    return true;
  }
  // The parent policy is fetched again only when the published domain has changed; with none
  // published, the parent pointer was set directly above.
  if (domain != parentPolicyDomain) {
    parentPolicy = domain->getParentPolicy();
    parentPolicyDomain = domain;
  }
  parentPolicy->setParent(&list, command);
  return true;
}

// fill runs at most once and before the return, so the lambdas below may capture their arguments
// by reference. An exception from fill passes to the caller, and the command is released on the
// way.
template <class C, class Fill>
bool ModelContext::addCommand(Fill&& fill) {
  if (!doc || !doc->commands) return false;
  IPtr<C> command = makeCommand<C>();
  if (!command) return false;
  // Filled before it is appended, so that a fill that runs out of memory
  // (text, floats) leaves no half-made command in the document.
  fill(*command);
  return appendCommand(command.detach());
}

bool ModelContext::addDrawLine(const Geometry::VPoint<double>& start, const Geometry::VPoint<double>& end) {
  return addCommand<DrawLine>([&](DrawLine& c) {
    c.start = start;
    c.end = end;
  });
}

bool ModelContext::addDrawRect(const Geometry::VRect<double>& rect, uint8 mode) {
  return addCommand<DrawRect>([&](DrawRect& c) {
    c.rect = rect;
    c.mode = mode;
  });
}

bool ModelContext::addDrawEllipse(const Geometry::VRect<double>& rect, uint8 mode) {
  return addCommand<DrawEllipse>([&](DrawEllipse& c) {
    c.rect = rect;
    c.mode = mode;
  });
}

// useMatrix records whether a matrix was given at all; for a null pointer, matrix keeps the value
// of a new command. path is the index of an entry made by addGraphicsPath().
bool ModelContext::addDrawPath(uint64 path, uint8 drawMode, const Geometry::VTransform<double>* matrix) {
  return addCommand<DrawPath>([&](DrawPath& c) {
    c.path = path;
    c.drawMode = drawMode;
    c.useMatrix = matrix != nullptr;
    if (matrix) c.matrix = *matrix;
  });
}

bool ModelContext::addDrawString(const char16* text, const Geometry::VRect<double>& rect, uint64 fontID,
                                 ColorARGB color, uint32 alignment) {
  return addCommand<DrawString>([&](DrawString& c) {
    // The text must end in a null character, since no length comes with it. A null text leaves the
    // string as a new command has it.
    if (text) c.string = Core::utf16ToUtf8(text);
    c.rect = rect;
    c.fontID = fontID;
    c.color = color;
    c.alignment = alignment;
  });
}

bool ModelContext::addDrawBitmap(uint64 bitmapID, const Geometry::VRect<double>& sourceRect,
                                 const Geometry::VPoint<double>& destPoint, double alpha) {
  return addCommand<DrawBitmap>([&](DrawBitmap& c) {
    c.bitmapID = bitmapID;
    c.sourceRect = sourceRect;
    c.destPoint = destPoint;
    c.alpha = alpha;
  });
}

bool ModelContext::addDrawBitmapStreched(uint64 bitmapID, const Geometry::VRect<double>& destRect, double alpha) {
  return addCommand<DrawBitmapStreched>([&](DrawBitmapStreched& c) {
    c.bitmapID = bitmapID;
    c.destRect = destRect;
    c.alpha = alpha;
  });
}

bool ModelContext::addClearRect(const Geometry::VRect<double>& rect) {
  return addCommand<ClearRect>([&](ClearRect& c) { c.rect = rect; });
}

bool ModelContext::addSetDrawAntialiased(bool state) {
  return addCommand<SetDrawAntialiased>([&](SetDrawAntialiased& c) { c.state = state; });
}

bool ModelContext::addSetPenColor(ColorARGB color) {
  return addCommand<SetPenColor>([&](SetPenColor& c) { c.color = color; });
}

bool ModelContext::addSetPenWidth(double width) {
  return addCommand<SetPenWidth>([&](SetPenWidth& c) { c.width = width; });
}

// styleID is the index given to addLineStyleDesc().
bool ModelContext::addSetLineStyle(uint64 styleID) {
  return addCommand<SetLineStyle>([&](SetLineStyle& c) { c.styleID = styleID; });
}

bool ModelContext::addSetBrushColor(ColorARGB color) {
  return addCommand<SetBrushColor>([&](SetBrushColor& c) { c.color = color; });
}

bool ModelContext::addConcatTransformMatrix(const Geometry::VTransform<double>& matrix) {
  return addCommand<ConcatTransformMatrix>([&](ConcatTransformMatrix& c) { c.matrix = matrix; });
}

bool ModelContext::addSetClip(const Geometry::VRect<double>& rect) {
  return addCommand<SetClip>([&](SetClip& c) { c.rect = rect; });
}

// The command gets no values, so the fill is empty. Pairing with addRestoreGlobalState() is not
// checked here.
bool ModelContext::addSaveGlobalState() {
  return addCommand<SaveGlobalState>([](SaveGlobalState&) {});
}

bool ModelContext::addRestoreGlobalState() {
  return addCommand<RestoreGlobalState>([](RestoreGlobalState&) {});
}

// Records the index alone; the lines themselves come from addFastLines() under the same index.
bool ModelContext::addDrawFastLines(uint64 linesID) {
  return addCommand<DrawFastLines>([&](DrawFastLines& c) { c.linesID = linesID; });
}

bool ModelContext::addDrawFastRects(uint64 rectsID, uint8 drawMode) {
  return addCommand<DrawFastRects>([&](DrawFastRects& c) {
    c.rectsID = rectsID;
    c.drawMode = drawMode;
  });
}

bool ModelContext::addFillRectWithBitmap(const Geometry::VRect<double>& destRect, uint64 bitmapID, double alpha) {
  return addCommand<FillRectWithBitmap>([&](FillRectWithBitmap& c) {
    c.destRect = destRect;
    c.bitmapID = bitmapID;
    c.alpha = alpha;
  });
}

bool ModelContext::addSetClippingMask(uint64 bitmapID, const Geometry::VRect<double>& target, uint64 pathID,
                                      bool pathEvenOdd) {
  return addCommand<SetClippingMask>([&](SetClippingMask& c) {
    c.bitmapID = bitmapID;
    c.target = target;
    c.pathID = pathID;
    c.pathEvenOdd = pathEvenOdd;
  });
}

bool ModelContext::addDrawLinearGradient(uint64 pathID, uint64 gradientID, const Geometry::VPoint<double>& startPoint,
                                         const Geometry::VPoint<double>& endPoint, double opacity,
                                         const Geometry::VTransform<double>* matrix, uint8 drawMode) {
  return addCommand<DrawLinearGradient>([&](DrawLinearGradient& c) {
    c.pathID = pathID;
    c.gradientID = gradientID;
    c.startPoint = startPoint;
    c.endPoint = endPoint;
    c.opacity = opacity;
    c.useMatrix = matrix != nullptr;
    if (matrix) c.matrix = *matrix;
    c.drawMode = drawMode;
  });
}

bool ModelContext::addDrawRadialGradient(uint64 pathID, uint64 gradientID,
                                         const Geometry::VPoint<double>& centerPoint, double radius,
                                         const Geometry::VPoint<double>& innerPoint, double opacity,
                                         const Geometry::VTransform<double>* matrix, uint8 drawMode) {
  return addCommand<DrawRadialGradient>([&](DrawRadialGradient& c) {
    c.pathID = pathID;
    c.gradientID = gradientID;
    c.centerPoint = centerPoint;
    c.radius = radius;
    c.innerPoint = innerPoint;
    c.opacity = opacity;
    c.useMatrix = matrix != nullptr;
    if (matrix) c.matrix = *matrix;
    c.drawMode = drawMode;
  });
}

bool ModelContext::addDrawBitmapExt2(uint64 bitmapID, double scaleFactor, const Geometry::VRect<double>& sourceRect,
                                     const Geometry::VPoint<double>& destPoint, double alpha) {
  return addCommand<DrawBitmapExt2>([&](DrawBitmapExt2& c) {
    c.bitmapID = bitmapID;
    c.scaleFactor = scaleFactor;
    c.sourceRect = sourceRect;
    c.destPoint = destPoint;
    c.alpha = alpha;
  });
}

bool ModelContext::addFillMesh(const float* coordinates, uint32 count) {
  return addCommand<FillMesh>([&](FillMesh& c) {
    // count is the number of floats: 6 copies coordinates[0] to coordinates[5]. The caller's
    // buffer may go afterwards. A null pointer copies nothing, whatever count says.
    if (coordinates) c.coordinates.assign(coordinates, coordinates + count);
  });
}

void ModelContext::addBitmap(uint64 index, const std::string& text) {
  if (!doc) return;
  if (Bitmap* bitmap = addResource<Bitmap>(doc->bitmaps.get(), index)) bitmap->data = text;
}

void ModelContext::addFont(uint64 index, IFontFace* face) {
  if (!doc) return;
  // The entry is made before face is looked at, so a null face still takes up its place and later
  // indexes stay right.
  Font* font = addResource<Font>(doc->fonts.get(), index);
  if (!font || !face) return;
  if (IFontDescription* description = face->getDescription()) {
    if (const char16* name = description->getName()) font->name = Core::utf16ToUtf8(name);
  }
  font->height = face->getSize();
  font->style = int32(face->getStyle());
}

void ModelContext::addGraphicsPath(uint64 index, IGraphicsPath* path) {
  if (!doc) return;
  // A path that offers no iterator still gets an entry, without figures, which keeps later indexes
  // in step.
  if (GraphicsPath* recorded = addResource<GraphicsPath>(doc->graphicsPaths.get(), index))
    describeInto<IGraphicsPathIterator, PathAccessor>(path, *recorded);
}

void ModelContext::addGradient(uint64 index, IGradient* gradient) {
  if (!doc) return;
  if (Gradient* recorded = addResource<Gradient>(doc->gradients.get(), index))
    describeInto<IGradientIterator, GradientAccessor>(gradient, *recorded);
}

// FastLinesInterlayer answers the iterator query and replays its own copies. The entry holds the
// lines as they are now; lines added to the batch later are not in it.
void ModelContext::addFastLines(uint64 index, FUnknown* batch) {
  if (!doc) return;
  if (FastLines* recorded = addResource<FastLines>(doc->fastLines.get(), index))
    describeInto<IFastLinesIterator, FastLinesAccessor>(batch, *recorded);
}

void ModelContext::addFastRects(uint64 index, FUnknown* batch) {
  if (!doc) return;
  if (FastRects* recorded = addResource<FastRects>(doc->fastRects.get(), index))
    describeInto<IFastRectsIterator, FastRectsAccessor>(batch, *recorded);
}

// The style is copied, so later changes to the caller's object do not reach the recording.
void ModelContext::addLineStyleDesc(uint64 index, const LineStyle& style) {
  if (!doc) return;
  if (LineStyleDesc* recorded = addResource<LineStyleDesc>(doc->lineStyles.get(), index)) recorded->style = style;
}

}  // namespace Recorder
}  // namespace Graphics
}  // namespace Malvor
