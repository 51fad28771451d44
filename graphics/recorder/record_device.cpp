/*
 * Records drawing calls into a document and passes the same calls on to a target device. A call
 * that names a bitmap, font, path, gradient, batch or line style first turns it into a position in
 * a table, and the command stores only that position. The tables grow during recording and become
 * resource lists in the same order when the recording is taken out, so positions must not shift in
 * between. writeRecording saves the document and lets it grow further, while getDrawData hands it
 * over and continues in a new one.
 */
#include "graphics/recorder/record_device.h"

#include "graphics/interfaces/font.h"
#include "graphics/recorder/fast_batch_interlayer.h"
#include "graphics/recorder/finite_values.h"

#include <exception>
#include <algorithm>
#include <cstring>
#include <new>

namespace Malvor {
namespace Graphics {

// Gives a new recorder, or null when memory runs out or the model has no document. The
// function-level try also covers the constructor, whose allocations may throw although the device
// itself is allocated with nothrow.
IDrawRecorder* RecordDevice::create(IDrawDevice* target, IFactory* factory, const Geometry::VSize<double>* size,
                                    bool recordOnly) try {
  RecordDevice* device = new (std::nothrow) RecordDevice(target, factory, recordOnly);
  if (!device) return nullptr;
  // A device without a document could record nothing, so it is released here instead of being
  // handed out.
  if (!device->model.document()) {
    device->release();
    return nullptr;
  }
  device->model.setDocumentSize(size ? *size : Geometry::VSize<double>());
  return device;
} catch (const std::exception&) {
  return nullptr;
}

// Target and factory are shared, so the recorder keeps its own reference on each. The factory is
// needed only by writeRecording, which refuses to work without one; the drawing calls do not use
// it.
RecordDevice::RecordDevice(IDrawDevice* target, IFactory* factory, bool recordOnly)
    : target(IPtr<IDrawDevice>::share(target)),
      factory(IPtr<IFactory>::share(factory)),
      recordOnly(recordOnly),
      model(Recorder::ModelContext::create()) {}

// Decides which interfaces the recorder admits to. A caller that finds an extension here can
// expect the target to have it too, so a recorded extension call has somewhere to go.
ResultCode RecordDevice::queryInterface(const uint8 iid[16], void** obj) {
  if (!queryArgumentsValid(iid, obj)) return E_INVALIDARG;
  // The recorder answers for itself without a target; its extension parts
  // only while the target answers the same identifier.
  if (fuidBytesEqual(iid, fuidData(IDrawRecorder::iid)) || fuidBytesEqual(iid, fuidData(IDrawDevice::iid)) ||
      fuidBytesEqual(iid, fuidData(FUnknown::iid)))
    return ImplementsImpl::queryInterface(iid, obj);
  *obj = nullptr;
  if (!target) return E_UNEXPECTED;
  // Text devices are refused before the target is asked, so even a target that has this interface
  // does not make the recorder offer it.
  if (fuidBytesEqual(iid, fuidData(ITextDevice::iid))) return E_NOINTERFACE;
  void* targetPart = nullptr;
  const ResultCode targetResult = target->queryInterface(iid, &targetPart);
  if (targetResult != S_OK) return targetResult;
  // The query was only a test, and a successful one added a reference to the target's part; it is
  // given back before the recorder answers with its own part.
  if (targetPart) static_cast<FUnknown*>(targetPart)->release();
  return ImplementsImpl::queryInterface(iid, obj);
}

namespace {

// The object at each position of table, as its index asks.
template <class I>
auto objectsOf(const Structures::ArrayList<IPtr<I>>& table) {
  // The lambda holds the table by reference and must not outlive it. It reads the table afresh on
  // each call, so it stays valid when push_back moves the storage.
  return [&table](uint64 position) { return static_cast<const void*>(table[size_t(position)].get()); };
}

}  // namespace

// Gives the position of item in table, appending it on first sight. With three entries in the
// table a new object gets position 3, and drawing it again gives 3 without growing the table. The
// index compares addresses, which works because the table's reference keeps each object alive: no
// later object can turn up at the address of one still listed.
template <class I>
uint64 RecordDevice::intern(Structures::ArrayList<IPtr<I>>& table, PositionIndex& index, I* item) {
  const uint64 found = index.find(item, objectsOf(table));
  if (found != PositionIndex::kNotFound) return found;
  const uint64 position = table.size();
  table.push_back(IPtr<I>::share(item));
  // A failed insert leaves the index as it was, so removing the last entry brings the two back in
  // step before the exception leaves.
  if (!index.insert(item, position, objectsOf(table))) {
    table.pop_back();
    throw std::bad_alloc();
  }
  return position;
}

// Hashes the style for lineStylePositions. Whatever operator== treats as equal must come out equal
// here, or the map would miss a style it already holds and the table would store it twice.
size_t RecordDevice::LineStyleHash::operator()(const LineStyle& style) const {
  // Equal styles hash alike: both zeros count as one, and only the dash
  // lengths in use count.
  auto bitsOf = [](double v) {
    // Negative zero compares equal to zero but has other bits, so it is replaced by plain zero
    // before the bits are copied.
    if (v == 0) v = 0;
    uint64 bits;
    std::memcpy(&bits, &v, sizeof(bits));
    return bits;
  };
  // Cap and join are packed into the starting value: cap 1 and join 2 give 1 * 31 + 2 = 33. The
  // remaining values are mixed in one after another, so swapping two dash lengths normally changes
  // the hash.
  uint64 h = uint64(style.cap) * 31 + uint64(style.join);
  auto mix = [&h](uint64 v) { h = (h ^ v) * 0x100000001B3ull; };
  mix(bitsOf(style.miterLimit));
  mix(bitsOf(style.dashOffset));
  mix(style.dashCount);
  // dashCount is mixed in as given, but the loop stops at kMaxDashes, so a larger count never
  // reads past the end of dashLengths.
  const uint32 used = style.dashCount < uint32(LineStyle::kMaxDashes) ? style.dashCount : uint32(LineStyle::kMaxDashes);
  for (uint32 i = 0; i < used; ++i) mix(bitsOf(style.dashLengths[i]));
  return size_t(h);
}

// The counterpart of intern for line styles, which are compared by value and not by address: two
// separate but equal styles share one position.
uint64 RecordDevice::internLineStyle(const LineStyle& style) {
  // A style that is not equal to itself (a NaN in it) never matches: it is
  // added anew each time and kept out of the index.
  const bool comparable = style == style;
  if (comparable) {
    const auto found = lineStylePositions.find(style);
    if (found != lineStylePositions.end()) return found->second;
  }
  const uint64 position = lineStyles.size();
  // The map entry goes in before the style is appended. If emplace throws, nothing has changed
  // yet; if push_back throws, the handler takes the entry out again, so the map never names a
  // position the table lacks.
  if (comparable) lineStylePositions.emplace(style, position);
  try {
    lineStyles.push_back(style);
  } catch (...) {
    if (comparable) lineStylePositions.erase(style);
    throw;
  }
  return position;
}

// Notes the length of every table before a drawing call interns anything. Whatever lies beyond
// these lengths later was added by that call, so the guard has to be created before the first
// intern.
RecordDevice::InternedSince::InternedSince(RecordDevice& device)
    : device(device),
      bitmaps(device.bitmaps.size()),
      fonts(device.fonts.size()),
      paths(device.paths.size()),
      gradients(device.gradients.size()),
      fastLines(device.fastLines.size()),
      fastRects(device.fastRects.size()),
      lineStyles(device.lineStyles.size()) {}

// Takes back what the call added unless it was kept. This also runs when an exception unwinds the
// call, before the handler of its function-level try is entered, so a failed command leaves no
// resource behind that nothing refers to.
RecordDevice::InternedSince::~InternedSince() {
  if (kept) return;
  dropFrom(device.bitmaps, device.bitmapPositions, bitmaps);
  dropFrom(device.fonts, device.fontPositions, fonts);
  dropFrom(device.paths, device.pathPositions, paths);
  dropFrom(device.gradients, device.gradientPositions, gradients);
  dropFrom(device.fastLines, device.fastLinesPositions, fastLines);
  dropFrom(device.fastRects, device.fastRectsPositions, fastRects);
  while (device.lineStyles.size() > lineStyles) {
    const uint64 position = device.lineStyles.size() - 1;
    const auto found = device.lineStylePositions.find(device.lineStyles.back());
    // A style kept out of the map is not found here, and the position check makes sure that only
    // the entry belonging to the style being dropped is erased.
    if (found != device.lineStylePositions.end() && found->second == position)
      device.lineStylePositions.erase(found);
    device.lineStyles.pop_back();
  }
}

// Shortens table to its earlier length, from the back, so the positions of older entries stay as
// commands have stored them.
template <class I>
void RecordDevice::InternedSince::dropFrom(Structures::ArrayList<IPtr<I>>& table, PositionIndex& index,
                                           size_t size) {
  while (table.size() > size) {
    // The index entry goes first: erase looks objects up through the table, so the last position
    // must still be there while it searches.
    index.erase(table.back().get(), objectsOf(table));
    table.pop_back();
  }
}

// Passes a call on to an extension of the target. A recorder that only records answers S_OK
// without asking for the extension. Otherwise a target lacking it gives E_NOTIMPL, by which time
// the command is already in the document, since callers record first.
template <class Ext, class Call>
ResultCode RecordDevice::passOnExtension(Call&& call) {
  if (recordOnly) return S_OK;
  IPtr<Ext> extension = QueryPtr<Ext>(target.get());
  return extension ? call(extension.get()) : E_NOTIMPL;
}

// The plain form of a drawing call. A target is required even when the device only records.
// Infinite or NaN coordinates are refused before recording, so neither the document nor the target
// sees them.
ResultCode RecordDevice::drawLine(const Geometry::VPoint<double>& start, const Geometry::VPoint<double>& end) try {
  if (!target) return E_UNEXPECTED;
  if (!Recorder::allFinite(start, end)) return E_INVALIDARG;
  const bool recorded = model.addDrawLine(start, end);
  // The call is passed on even when recording answered false, because it is an argument of answer.
  // An exception from the model skips this line, and then the target does not get the call.
  return answer(recorded, passOn([&](IDrawDevice* t) { return t->drawLine(start, end); }));
} catch (const std::exception&) {
  return E_OUTOFMEMORY;
}

ResultCode RecordDevice::drawRect(const Geometry::VRect<double>& rect, uint8 drawMode) try {
  if (!target) return E_UNEXPECTED;
  if (!Recorder::allFinite(rect)) return E_INVALIDARG;
  const bool recorded = model.addDrawRect(rect, drawMode);
  return answer(recorded, passOn([&](IDrawDevice* t) { return t->drawRect(rect, drawMode); }));
} catch (const std::exception&) {
  return E_OUTOFMEMORY;
}

ResultCode RecordDevice::drawEllipse(const Geometry::VRect<double>& rect, uint8 drawMode) try {
  if (!target) return E_UNEXPECTED;
  if (!Recorder::allFinite(rect)) return E_INVALIDARG;
  const bool recorded = model.addDrawEllipse(rect, drawMode);
  return answer(recorded, passOn([&](IDrawDevice* t) { return t->drawEllipse(rect, drawMode); }));
} catch (const std::exception&) {
  return E_OUTOFMEMORY;
}

// The guard is created before intern, so a path seen for the first time leaves the table again
// when its command cannot be made. A null path is interned like any other and takes one position,
// which later null paths share.
ResultCode RecordDevice::drawPath(IGraphicsPath* path, uint8 drawMode, const Geometry::VTransform<double>* matrix) try {
  if (!target) return E_UNEXPECTED;
  if (!Recorder::allFinite(matrix)) return E_INVALIDARG;
  InternedSince interned(*this);
  const bool recorded = interned.keepIf(model.addDrawPath(intern(paths, pathPositions, path), drawMode, matrix));
  return answer(recorded, passOn([&](IDrawDevice* t) { return t->drawPath(path, drawMode, matrix); }));
} catch (const std::exception&) {
  return E_OUTOFMEMORY;
}

// Copying the text can throw after the font has been interned. The guard then removes a newly
// added font, and the call answers E_OUTOFMEMORY without reaching the target.
ResultCode RecordDevice::drawString(const char16* text, const Geometry::VRect<double>& rect, IFontFace* font,
                                    ColorARGB color, uint32 alignment) try {
  if (!target) return E_UNEXPECTED;
  if (!Recorder::allFinite(rect)) return E_INVALIDARG;
  InternedSince interned(*this);
  const bool recorded =
      interned.keepIf(model.addDrawString(text, rect, intern(fonts, fontPositions, font), color, alignment));
  return answer(recorded, passOn([&](IDrawDevice* t) { return t->drawString(text, rect, font, color, alignment); }));
} catch (const std::exception&) {
  return E_OUTOFMEMORY;
}

ResultCode RecordDevice::drawBitmap(IBitmap* bitmap, const Geometry::VRect<double>& sourceRect,
                                    const Geometry::VPoint<double>& destPoint, double alpha) try {
  if (!target) return E_UNEXPECTED;
  if (!Recorder::allFinite(sourceRect, destPoint, alpha)) return E_INVALIDARG;
  InternedSince interned(*this);
  const bool recorded =
      interned.keepIf(model.addDrawBitmap(intern(bitmaps, bitmapPositions, bitmap), sourceRect, destPoint, alpha));
  return answer(recorded, passOn([&](IDrawDevice* t) { return t->drawBitmap(bitmap, sourceRect, destPoint, alpha); }));
} catch (const std::exception&) {
  return E_OUTOFMEMORY;
}

ResultCode RecordDevice::drawBitmapStretched(IBitmap* bitmap, const Geometry::VRect<double>& destRect, double alpha) try {
  if (!target) return E_UNEXPECTED;
  if (!Recorder::allFinite(destRect, alpha)) return E_INVALIDARG;
  InternedSince interned(*this);
  const bool recorded =
      interned.keepIf(model.addDrawBitmapStreched(intern(bitmaps, bitmapPositions, bitmap), destRect, alpha));
  return answer(recorded, passOn([&](IDrawDevice* t) { return t->drawBitmapStretched(bitmap, destRect, alpha); }));
} catch (const std::exception&) {
  return E_OUTOFMEMORY;
}

ResultCode RecordDevice::clearRect(const Geometry::VRect<double>& rect) try {
  if (!target) return E_UNEXPECTED;
  if (!Recorder::allFinite(rect)) return E_INVALIDARG;
  const bool recorded = model.addClearRect(rect);
  return answer(recorded, passOn([&](IDrawDevice* t) { return t->clearRect(rect); }));
} catch (const std::exception&) {
  return E_OUTOFMEMORY;
}

ResultCode RecordDevice::setDrawAntialiased(bool on) try {
  if (!target) return E_UNEXPECTED;
  const bool recorded = model.addSetDrawAntialiased(on);
  return answer(recorded, passOn([&](IDrawDevice* t) { return t->setDrawAntialiased(on); }));
} catch (const std::exception&) {
  return E_OUTOFMEMORY;
}

ResultCode RecordDevice::setPenColor(ColorARGB color) try {
  if (!target) return E_UNEXPECTED;
  const bool recorded = model.addSetPenColor(color);
  return answer(recorded, passOn([&](IDrawDevice* t) { return t->setPenColor(color); }));
} catch (const std::exception&) {
  return E_OUTOFMEMORY;
}

ResultCode RecordDevice::setPenWidth(double width) try {
  if (!target) return E_UNEXPECTED;
  if (!Recorder::allFinite(width)) return E_INVALIDARG;
  const bool recorded = model.addSetPenWidth(width);
  return answer(recorded, passOn([&](IDrawDevice* t) { return t->setPenWidth(width); }));
} catch (const std::exception&) {
  return E_OUTOFMEMORY;
}

// The command stores only the position of the style, while the target receives the style itself.
// Setting the same style a hundred times adds a hundred commands but one table entry.
ResultCode RecordDevice::setLineStyle(const LineStyle& style) try {
  if (!target) return E_UNEXPECTED;
  if (!Recorder::allFinite(style)) return E_INVALIDARG;
  InternedSince interned(*this);
  const bool recorded = interned.keepIf(model.addSetLineStyle(internLineStyle(style)));
  return answer(recorded, passOn([&](IDrawDevice* t) { return t->setLineStyle(style); }));
} catch (const std::exception&) {
  return E_OUTOFMEMORY;
}

ResultCode RecordDevice::setBrushColor(ColorARGB color) try {
  if (!target) return E_UNEXPECTED;
  const bool recorded = model.addSetBrushColor(color);
  return answer(recorded, passOn([&](IDrawDevice* t) { return t->setBrushColor(color); }));
} catch (const std::exception&) {
  return E_OUTOFMEMORY;
}

// Besides recording, this keeps a running transform that setClip uses to place the bounds in
// device space. It changes only when the command was recorded, so it follows the document and not
// the target.
ResultCode RecordDevice::concatTransformMatrix(const Geometry::VTransform<double>& m) try {
  if (!target) return E_UNEXPECTED;
  if (!Recorder::allFinite(m)) return E_INVALIDARG;
  const bool recorded = model.addConcatTransformMatrix(m);
  // m applies to points first, then the transform so far.
  if (recorded) transform = transform.after(m);
  return answer(recorded, passOn([&](IDrawDevice* device) { return device->concatTransformMatrix(m); }));
} catch (const std::exception&) {
  return E_OUTOFMEMORY;
}

ResultCode RecordDevice::setClip(const Geometry::VRect<double>& rect) try {
  if (!target) return E_UNEXPECTED;
  if (!Recorder::allFinite(rect)) return E_INVALIDARG;
  // Once any part of bounds is nonzero, later clips are still recorded and passed on but no longer
  // change it.
  const bool recorded = model.addSetClip(rect);
  // The bounds are those of the first clip that covers anything, in device
  // space.
  if (recorded && bounds.x == 0 && bounds.y == 0 && bounds.width == 0 && bounds.height == 0) {
    const auto map = [this](double x, double y) {
      return Geometry::VPoint<double>{transform.xx * x + transform.xy * y + transform.dx,
                                      transform.yx * x + transform.yy * y + transform.dy};
    };
    // All four corners are mapped because a rotation can make any of them the outermost. With xx =
    // 0, xy = -1, yx = 1, yy = 0 and no offset, the rectangle 0, 0, 4, 2 maps to (0,0), (0,4),
    // (-2,4), (-2,0), and the bounds become x -2, y 0, width 2, height 4.
    const Geometry::VPoint<double> corners[4] = {map(rect.x, rect.y), map(rect.x + rect.width, rect.y),
                                                 map(rect.x + rect.width, rect.y + rect.height),
                                                 map(rect.x, rect.y + rect.height)};
    double left = corners[0].x, top = corners[0].y, right = left, bottom = top;
    for (const Geometry::VPoint<double>& p : corners) {
      left = std::min(left, p.x);
      top = std::min(top, p.y);
      right = std::max(right, p.x);
      bottom = std::max(bottom, p.y);
    }
    bounds = {left, top, right - left, bottom - top};
  }
  return answer(recorded, passOn([&](IDrawDevice* t) { return t->setClip(rect); }));
} catch (const std::exception&) {
  return E_OUTOFMEMORY;
}

ResultCode RecordDevice::saveGlobalState() try {
  if (!target) return E_UNEXPECTED;
  const bool recorded = model.addSaveGlobalState();
  return answer(recorded, passOn([](IDrawDevice* t) { return t->saveGlobalState(); }));
} catch (const std::exception&) {
  return E_OUTOFMEMORY;
}

ResultCode RecordDevice::restoreGlobalState() try {
  if (!target) return E_UNEXPECTED;
  const bool recorded = model.addRestoreGlobalState();
  return answer(recorded, passOn([](IDrawDevice* t) { return t->restoreGlobalState(); }));
} catch (const std::exception&) {
  return E_OUTOFMEMORY;
}

// The caller gets an interlayer around the target's batch, not the batch itself. The answer is
// null without a target or when the target makes no batch.
IFastLines* RecordDevice::createFastLines(uint32 lineCount) try {
  if (!target) return nullptr;
  IFastLines* wrapped = target->createFastLines(lineCount);
  return wrapped ? FastLinesInterlayer::create(wrapped) : nullptr;
} catch (const std::exception&) {
  return nullptr;
}

// Only the position of the batch is recorded here. Its lines are read later, in
// addBatchesAndStyles, so the table has to keep the batch alive until then.
ResultCode RecordDevice::drawFastLines(IFastLines* lines) try {
  if (!target) return E_UNEXPECTED;
  InternedSince interned(*this);
  const bool recorded = interned.keepIf(model.addDrawFastLines(intern(fastLines, fastLinesPositions, lines)));
  return answer(recorded, passOn([&](IDrawDevice* t) { return t->drawFastLines(lines); }));
} catch (const std::exception&) {
  return E_OUTOFMEMORY;
}

IFastRects* RecordDevice::createFastRects(uint32 rectCount) try {
  if (!target) return nullptr;
  IFastRects* wrapped = target->createFastRects(rectCount);
  return wrapped ? FastRectsInterlayer::create(wrapped) : nullptr;
} catch (const std::exception&) {
  return nullptr;
}

ResultCode RecordDevice::drawFastRects(IFastRects* rects, uint8 drawMode) try {
  if (!target) return E_UNEXPECTED;
  InternedSince interned(*this);
  const bool recorded =
      interned.keepIf(model.addDrawFastRects(intern(fastRects, fastRectsPositions, rects), drawMode));
  return answer(recorded, passOn([&](IDrawDevice* t) { return t->drawFastRects(rects, drawMode); }));
} catch (const std::exception&) {
  return E_OUTOFMEMORY;
}

// Measuring draws nothing, so this and the next two methods record nothing. They ask the target
// even when the device only records, since the recorder has no measurements of its own.
ResultCode RecordDevice::getFontMetrics(IFontFace* font, FontMetrics* out) {
  return target ? target->getFontMetrics(font, out) : E_UNEXPECTED;
}

ResultCode RecordDevice::getStringWidth(IFontFace* font, const char16* text, double* width) {
  return target ? target->getStringWidth(font, text, width) : E_UNEXPECTED;
}

ResultCode RecordDevice::getStringExtent(IFontFace* font, const char16* text, Geometry::VRect<double>* out) {
  return target ? target->getStringExtent(font, text, out) : E_UNEXPECTED;
}

ResultCode RecordDevice::fillRectWithBitmap(const Geometry::VRect<double>& destRect, IBitmap* bitmap, double alpha) try {
  if (!target) return E_UNEXPECTED;
  if (!Recorder::allFinite(destRect, alpha)) return E_INVALIDARG;
  InternedSince interned(*this);
  const bool recorded =
      interned.keepIf(model.addFillRectWithBitmap(destRect, intern(bitmaps, bitmapPositions, bitmap), alpha));
  return answer(recorded, passOnExtension<IDrawDeviceExt1>(
                              [&](IDrawDeviceExt1* ext) { return ext->fillRectWithBitmap(destRect, bitmap, alpha); }));
} catch (const std::exception&) {
  return E_OUTOFMEMORY;
}

// Two tables may grow in this call. One guard covers both: if interning the bitmap throws, a path
// added just before is dropped as well.
ResultCode RecordDevice::setClippingMask(IBitmap* bitmap, const Geometry::VRect<double>& maskTarget,
                                         IGraphicsPath* path, bool pathEvenOdd) try {
  if (!target) return E_UNEXPECTED;
  if (!Recorder::allFinite(maskTarget)) return E_INVALIDARG;
  InternedSince interned(*this);
  const uint64 pathID = intern(paths, pathPositions, path);
  const uint64 bitmapID = intern(bitmaps, bitmapPositions, bitmap);
  const bool recorded = interned.keepIf(model.addSetClippingMask(bitmapID, maskTarget, pathID, pathEvenOdd));
  return answer(recorded, passOnExtension<IDrawDeviceExt1>([&](IDrawDeviceExt1* ext) {
    return ext->setClippingMask(bitmap, maskTarget, path, pathEvenOdd);
  }));
} catch (const std::exception&) {
  return E_OUTOFMEMORY;
}

ResultCode RecordDevice::getTransformMatrix(Geometry::VTransform<double>& out) {
  IPtr<IDrawDeviceExt2> extension = QueryPtr<IDrawDeviceExt2>(target.get());
  return extension ? extension->getTransformMatrix(out) : E_NOTIMPL;
}

ResultCode RecordDevice::drawBitmapExt2(IBitmap* bitmap, double scaleFactor, const Geometry::VRect<double>& sourceRect,
                                        const Geometry::VPoint<double>& destPoint, double alpha) try {
  // The extension is looked up before recording, unlike in passOnExtension, so a target without it
  // gives E_NOTIMPL and leaves the document untouched, even when the device only records.
  IPtr<IDrawDeviceExt2> extension = QueryPtr<IDrawDeviceExt2>(target.get());
  if (!extension) return E_NOTIMPL;
  if (!Recorder::allFinite(scaleFactor, sourceRect, destPoint, alpha)) return E_INVALIDARG;
  InternedSince interned(*this);
  const bool recorded = interned.keepIf(
      model.addDrawBitmapExt2(intern(bitmaps, bitmapPositions, bitmap), scaleFactor, sourceRect, destPoint, alpha));
  return answer(recorded,
                recordOnly ? S_OK : extension->drawBitmapExt2(bitmap, scaleFactor, sourceRect, destPoint, alpha));
} catch (const std::exception&) {
  return E_OUTOFMEMORY;
}

ResultCode RecordDevice::drawLinearGradient(IGraphicsPath* path, IGradient* gradient,
                                            const Geometry::VPoint<double>& startPoint,
                                            const Geometry::VPoint<double>& endPoint, double opacity,
                                            const Geometry::VTransform<double>* matrix, uint8 drawMode) try {
  if (!target) return E_UNEXPECTED;
  if (!Recorder::allFinite(startPoint, endPoint, opacity, matrix)) return E_INVALIDARG;
  // Gradient and path have separate tables, so the order of the two lookups does not affect either
  // position. They are undone together when the command fails.
  InternedSince interned(*this);
  const uint64 gradientID = intern(gradients, gradientPositions, gradient);
  const uint64 pathID = intern(paths, pathPositions, path);
  const bool recorded = interned.keepIf(model.addDrawLinearGradient(pathID, gradientID, startPoint, endPoint, opacity, matrix, drawMode));
  return answer(recorded, passOnExtension<IDrawDeviceGradient>([&](IDrawDeviceGradient* ext) {
    return ext->drawLinearGradient(path, gradient, startPoint, endPoint, opacity, matrix, drawMode);
  }));
} catch (const std::exception&) {
  return E_OUTOFMEMORY;
}

ResultCode RecordDevice::drawRadialGradient(IGraphicsPath* path, IGradient* gradient,
                                            const Geometry::VPoint<double>& centerPoint, double radius,
                                            const Geometry::VPoint<double>& innerPoint, double opacity,
                                            const Geometry::VTransform<double>* matrix, uint8 drawMode) try {
  if (!target) return E_UNEXPECTED;
  if (!Recorder::allFinite(centerPoint, radius, innerPoint, opacity, matrix)) return E_INVALIDARG;
  InternedSince interned(*this);
  const uint64 gradientID = intern(gradients, gradientPositions, gradient);
  const uint64 pathID = intern(paths, pathPositions, path);
  const bool recorded = interned.keepIf(model.addDrawRadialGradient(pathID, gradientID, centerPoint, radius, innerPoint, opacity, matrix, drawMode));
  return answer(recorded, passOnExtension<IDrawDeviceGradient>([&](IDrawDeviceGradient* ext) {
    return ext->drawRadialGradient(path, gradient, centerPoint, radius, innerPoint, opacity, matrix, drawMode);
  }));
} catch (const std::exception&) {
  return E_OUTOFMEMORY;
}

ResultCode RecordDevice::fillMesh(const float* coordinates, uint32 floatCount) try {
  IPtr<IDrawDeviceMesh> extension = QueryPtr<IDrawDeviceMesh>(target.get());
  if (!extension) return E_NOTIMPL;
  // One infinite or NaN float refuses the whole mesh before anything is recorded. The scan is
  // skipped for null coordinates, so they are not read here.
  for (uint32 i = 0; coordinates && i < floatCount; ++i)
    if (!Recorder::isFiniteValue(double(coordinates[i]))) return E_INVALIDARG;
  const bool recorded = model.addFillMesh(coordinates, floatCount);
  return answer(recorded, recordOnly ? S_OK : extension->fillMesh(coordinates, floatCount));
} catch (const std::exception&) {
  return E_OUTOFMEMORY;
}

// Describes the batches and line styles in the document, in table order, so that list positions
// match the numbers stored in commands. The lists must be empty beforehand. Batches are read at
// this moment, not when they were drawn.
void RecordDevice::addBatchesAndStyles() {
  for (size_t i = 0; i < fastLines.size(); ++i) model.addFastLines(i, fastLines[i].get());
  for (size_t i = 0; i < fastRects.size(); ++i) model.addFastRects(i, fastRects[i].get());
  for (size_t i = 0; i < lineStyles.size(); ++i) model.addLineStyleDesc(i, lineStyles[i]);
}

// Moves the recording so far into data. The arguments are checked before the model is touched, so
// a refused call leaves the recording as it was.
ResultCode RecordDevice::getDrawData(IDrawData* data, FUnknown* context) try {
  IPtr<IResourceFactory> resources = QueryPtr<IResourceFactory>(context);
  IPtr<IDrawDataPrivate> own = libraryDrawData(data);
  if (!resources || !own) return E_INVALIDARG;
  // An earlier writeRecording may have filled the lists. Without clearing, two styles described
  // again would land at positions 2 and 3 while commands still name 0 and 1.
  model.clearResources();
  addBatchesAndStyles();
  // The document goes with its resources; the recording goes on in a new
  // document, so later commands never name entries of tables moved away.
  IPtr<Recorder::Document> document = model.takeDocument();
  // Bitmaps, fonts, paths and gradients go over as live objects and are not described in the
  // document; only batches and line styles are, which is why just those were added above.
  own->setDocument(document.get());
  own->setBounds(bounds);
  own->setBitmaps(bitmaps);
  own->setFonts(fonts);
  own->setPaths(paths);
  own->setGradients(gradients);
  fastLines.clear();
  fastRects.clear();
  lineStyles.clear();
  // An index is meaningful only together with its table. Old entries would send lookups to
  // positions of the finished recording, so each index starts empty for the new document.
  for (PositionIndex* index : {&bitmapPositions, &fontPositions, &pathPositions, &gradientPositions,
                               &fastLinesPositions, &fastRectsPositions})
    index->clear();
  lineStylePositions.clear();
  return S_OK;
} catch (const std::exception&) {
  return E_OUTOFMEMORY;
}

// Writes the whole recording with its resources embedded. It can be called more than once while
// recording goes on: the commands and tables stay, and only the resource lists are built again.
ResultCode RecordDevice::writeRecording(IBStream* stream, FUnknown* context) try {
  IPtr<IResourceFactory> resources = QueryPtr<IResourceFactory>(context);
  if (!stream || !resources || !factory) return E_INVALIDARG;
  IBitmapFactory* bitmapFactory = factory->getBitmapFactory();
  if (!bitmapFactory) return E_INVALIDARG;
  IPtr<IBitmapCodec> png = findPngCodec(resources.get(), bitmapFactory);
  if (!png) return E_INVALIDARG;
  // Clearing waits until the stream, factories and codec have been found, so a call refused for a
  // missing one leaves the lists alone.
  model.clearResources();
  // Each resource is added under its table position, so the loops must not skip an entry: a gap
  // would shift all later ones away from the numbers in the commands.
  for (size_t i = 0; i < bitmaps.size(); ++i) model.addBitmap(i, encodeBitmapPngBase64(bitmaps[i].get(), png.get()));
  for (size_t i = 0; i < fonts.size(); ++i) model.addFont(i, fonts[i].get());
  for (size_t i = 0; i < paths.size(); ++i) model.addGraphicsPath(i, paths[i].get());
  for (size_t i = 0; i < gradients.size(); ++i) model.addGradient(i, gradients[i].get());
  addBatchesAndStyles();
  return model.save(stream) ? S_OK : E_FAIL;
} catch (const std::exception&) {
  return E_OUTOFMEMORY;
}

}  // namespace Graphics
}  // namespace Malvor
