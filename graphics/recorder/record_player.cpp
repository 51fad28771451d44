/*
 * Turns a recorded document back into drawing calls on a device. RecordPlayer::play checks its
 * arguments and hands over to replay, which builds one Replay whose run walks the commands in
 * order and sends each through a switch on its kind. A command holds only indices for shared
 * resources: bitmaps, fonts, paths and gradients come from the draw data's lists, line styles and
 * batches from the document. While commands run, Replay counts open saves and collects clip
 * rectangles in device space. The saves must be unwound before the overlay is drawn, because the
 * overlay works from whatever transform is then in force.
 */
#include "graphics/recorder/record_player.h"

#include "foundation/utf.h"
#include "graphics/interfaces/batches.h"
#include "graphics/interfaces/drawdevice.h"

#include <exception>
#include <new>
#include <vector>

namespace Malvor {
namespace Graphics {

using namespace Recorder;

namespace {

// Both are ARGB with alpha in the top byte: the frame is opaque red, the fill green at alpha 0x14,
// 20 of 255, so the drawing stays visible beneath.
constexpr ColorARGB kClipPenColor = 0xFFFF0000;
constexpr ColorARGB kClipBrushColor = 0x1400FF00;
constexpr uint8 kClipRectMode = kDrawFrame | kDrawFill;

// The command as its class C, or null when it is of another class.
template <class C>
const C* as(const Command& command) {
  // The kind and the class are stored separately and may disagree, so the cast happens only after
  // the type ids compare equal.
  return command.getTypeId() == Nev::typeIdOf<C>() ? static_cast<const C*>(&command) : nullptr;
}

// Entry `index` of a resource list, or null when the index is beyond the
// list or the entry is a resource that could not be made.
template <class I>
I* entryAt(const Structures::ArrayList<IPtr<I>>& list, uint64 index) {
  return index < list.size() ? list[index].get() : nullptr;
}

// Item `index` of one of the document's own lists, or null.
template <class List>
auto* itemAt(const IPtr<List>& list, uint64 index) {
  // The list itself may be null when the document has none of that sort. The pointer is borrowed
  // and stays owned by the list.
  return list && index < list->getCount() ? list->getItems()[index].get() : nullptr;
}

// With xx = yy = 2, dx = 10 and dy = 0, the point (5, 5) becomes (20, 10).
Geometry::VPoint<double> map(const Geometry::VTransform<double>& t, double x, double y) {
  return {t.xx * x + t.xy * y + t.dx, t.yx * x + t.yy * y + t.dy};
}

// For a scale of 2 with dx = 10, det is 4, the inverse scale 2 / 4 = 0.5 and the inverse dx (0 -
// 10 * 2) / 4 = -5, so 10 maps back to 0. A determinant of 0 has no inverse and would divide by
// zero; the default transform is returned instead.
Geometry::VTransform<double> inverseOf(const Geometry::VTransform<double>& m) {
  const double det = m.xx * m.yy - m.yx * m.xy;
  if (det == 0) return Geometry::VTransform<double>();
  return {m.yy / det,
          -m.xy / det,
          -m.yx / det,
          m.xx / det,
          (m.dy * m.xy - m.dx * m.yy) / det,
          (m.dx * m.yx - m.dy * m.xx) / det};
}

// One replay: the device with the extensions it answers, the data's
// document and resources, the saves the recording left open and the clip
// rectangles collected for the overlay.
class Replay {
 public:
  // The document pointer is dereferenced here, so the caller must have ruled out null. An
  // extension the device does not answer leaves its pointer null, which play tests before each
  // use.
  Replay(IDrawDevice& device, IDrawDataPrivate& data, uint32 flags)
      : device(device),
        ext1(QueryPtr<IDrawDeviceExt1>(&device)),
        ext2(QueryPtr<IDrawDeviceExt2>(&device)),
        gradient(QueryPtr<IDrawDeviceGradient>(&device)),
        mesh(QueryPtr<IDrawDeviceMesh>(&device)),
        document(*data.getDocument()),
        bitmaps(data.getBitmaps()),
        fonts(data.getFonts()),
        paths(data.getPaths()),
        gradients(data.getGradients()),
        showClipRects((flags & kPlayShowClipRects) != 0) {}

  void run(uint32 maxCommands) {
    if (document.commands) {
      uint32 visited = 0;
      for (const IPtr<Command>& command : document.commands->getItems()) {
        // Null entries count too, so the limit is a position in the recorded list: with
        // maxCommands 3 and a null second entry, two commands are played. Zero plays none.
        if (visited == maxCommands) break;
        ++visited;
        if (command) play(*command);
      }
    }
    // Saves stay open when the recording ends early or maxCommands cuts it between a save and its
    // restore. Three saves and one restore leave 2, so two restores follow.
    for (; saved > 0; --saved) device.restoreGlobalState();
    if (!clipRects.empty()) drawClipRects();
  }

 private:
  void play(const Command& command);
  void drawFastLines(const FastLines& batch);
  void drawFastRects(const FastRects& batch, uint8 drawMode);
  void noteClip(const Geometry::VRect<double>& rect);
  void drawClipRects();

  // The current transform of the device, the identity without Ext2.
  Geometry::VTransform<double> deviceTransform() {
    Geometry::VTransform<double> t;
    if (ext2) ext2->getTransformMatrix(t);
    return t;
  }

  // Null tells the device call that there is no extra matrix. Otherwise the pointer leads into the
  // command, which outlives the call.
  static const Geometry::VTransform<double>* matrixOf(bool useMatrix, const Geometry::VTransform<double>& matrix) {
    return useMatrix ? &matrix : nullptr;
  }

  IDrawDevice& device;
  IPtr<IDrawDeviceExt1> ext1;
  IPtr<IDrawDeviceExt2> ext2;
  IPtr<IDrawDeviceGradient> gradient;
  IPtr<IDrawDeviceMesh> mesh;
  // These references lead into the draw data, which must therefore outlive the Replay.
  const Document& document;
  const BitmapArray& bitmaps;
  const FontFaceArray& fonts;
  const PathArray& paths;
  const GradientArray& gradients;
  const bool showClipRects;
  // Saves minus restores passed to the device so far.
  int64 saved = 0;
  std::vector<Geometry::VRect<double>> clipRects;
};

// A failed check, be it class, index, resource or extension, just leaves the switch, so one
// unusable command never stops those after it.
void Replay::play(const Command& command) {
  switch (command.kind) {
    case Command::kDrawLine:
      if (auto* c = as<DrawLine>(command)) device.drawLine(c->start, c->end);
      break;
    case Command::kDrawRect:
      if (auto* c = as<DrawRect>(command)) device.drawRect(c->rect, uint8(c->mode));
      break;
    case Command::kDrawEllipse:
      if (auto* c = as<DrawEllipse>(command)) device.drawEllipse(c->rect, uint8(c->mode));
      break;
    case Command::kDrawPath:
      if (auto* c = as<DrawPath>(command))
        if (IGraphicsPath* path = entryAt(paths, c->path))
          device.drawPath(path, uint8(c->drawMode), matrixOf(c->useMatrix, c->matrix));
      break;
    case Command::kDrawString:
      // The converted string is a temporary that lives until the drawString call ends, so its
      // pointer must not be kept beyond that statement.
      if (auto* c = as<DrawString>(command))
        if (IFontFace* font = entryAt(fonts, c->fontID))
          device.drawString(Core::utf8ToUtf16(c->string).c_str(), c->rect, font, c->color, c->alignment);
      break;
    case Command::kDrawBitmap:
      if (auto* c = as<DrawBitmap>(command))
        if (IBitmap* bitmap = entryAt(bitmaps, c->bitmapID))
          device.drawBitmap(bitmap, c->sourceRect, c->destPoint, c->alpha);
      break;
    case Command::kDrawBitmapStretched:
      if (auto* c = as<DrawBitmapStreched>(command))
        if (IBitmap* bitmap = entryAt(bitmaps, c->bitmapID)) device.drawBitmapStretched(bitmap, c->destRect, c->alpha);
      break;
    case Command::kClearRect:
      if (auto* c = as<ClearRect>(command)) device.clearRect(c->rect);
      break;
    case Command::kSetDrawAntialiased:
      if (auto* c = as<SetDrawAntialiased>(command)) device.setDrawAntialiased(c->state);
      break;
    case Command::kSetPenColor:
      if (auto* c = as<SetPenColor>(command)) device.setPenColor(c->color);
      break;
    case Command::kSetPenWidth:
      if (auto* c = as<SetPenWidth>(command)) device.setPenWidth(c->width);
      break;
    case Command::kSetLineStyle:
      if (auto* c = as<SetLineStyle>(command))
        if (const LineStyleDesc* style = itemAt(document.lineStyles, c->styleID)) device.setLineStyle(style->style);
      break;
    case Command::kSetBrushColor:
      if (auto* c = as<SetBrushColor>(command)) device.setBrushColor(c->color);
      break;
    case Command::kConcatTransformMatrix:
      if (auto* c = as<ConcatTransformMatrix>(command)) device.concatTransformMatrix(c->matrix);
      break;
    case Command::kSetClip:
      if (auto* c = as<SetClip>(command)) {
        device.setClip(c->rect);
        // Noted at once, since the mapping needs the transform in force at this command and a
        // later concat or restore may change it.
        if (showClipRects) noteClip(c->rect);
      }
      break;
    case Command::kSaveGlobalState:
      // The count moves only together with the device call; a mismatched command must change
      // neither, or run would restore the wrong number of states.
      if (as<SaveGlobalState>(command)) {
        device.saveGlobalState();
        ++saved;
      }
      break;
    case Command::kRestoreGlobalState:
      if (as<RestoreGlobalState>(command)) {
        device.restoreGlobalState();
        --saved;
      }
      break;
    case Command::kDrawFastLines:
      if (auto* c = as<Recorder::DrawFastLines>(command))
        if (const FastLines* batch = itemAt(document.fastLines, c->linesID)) drawFastLines(*batch);
      break;
    case Command::kDrawFastRects:
      if (auto* c = as<Recorder::DrawFastRects>(command))
        if (const FastRects* batch = itemAt(document.fastRects, c->rectsID)) drawFastRects(*batch, uint8(c->drawMode));
      break;
    case Command::kFillRectWithBitmap:
      if (auto* c = as<FillRectWithBitmap>(command); c && ext1)
        if (IBitmap* bitmap = entryAt(bitmaps, c->bitmapID)) ext1->fillRectWithBitmap(c->destRect, bitmap, c->alpha);
      break;
    case Command::kSetClippingMask:
      // The mask may lack its bitmap or its path, not both.
      if (auto* c = as<SetClippingMask>(command);
          c && ext1 && c->bitmapID < bitmaps.size() && c->pathID < paths.size()) {
        // Both indices are already in range, so null here means a resource that is absent or could
        // not be made. entryAt would blur that with a bad index, which skips the whole command.
        IBitmap* bitmap = bitmaps[c->bitmapID].get();
        IGraphicsPath* path = paths[c->pathID].get();
        if (bitmap || path) ext1->setClippingMask(bitmap, c->target, path, c->pathEvenOdd);
      }
      break;
    case Command::kDrawLinearGradient:
      if (auto* c = as<DrawLinearGradient>(command); c && gradient) {
        // Unlike a mask, a gradient needs both its resources.
        IGraphicsPath* path = entryAt(paths, c->pathID);
        IGradient* colors = entryAt(gradients, c->gradientID);
        if (path && colors)
          gradient->drawLinearGradient(path, colors, c->startPoint, c->endPoint, c->opacity,
                                       matrixOf(c->useMatrix, c->matrix), uint8(c->drawMode));
      }
      break;
    case Command::kDrawRadialGradient:
      if (auto* c = as<DrawRadialGradient>(command); c && gradient) {
        IGraphicsPath* path = entryAt(paths, c->pathID);
        IGradient* colors = entryAt(gradients, c->gradientID);
        if (path && colors)
          gradient->drawRadialGradient(path, colors, c->centerPoint, c->radius, c->innerPoint, c->opacity,
                                       matrixOf(c->useMatrix, c->matrix), uint8(c->drawMode));
      }
      break;
    case Command::kDrawBitmapExt2:
      if (auto* c = as<DrawBitmapExt2>(command); c && ext2)
        if (IBitmap* bitmap = entryAt(bitmaps, c->bitmapID))
          ext2->drawBitmapExt2(bitmap, c->scaleFactor, c->sourceRect, c->destPoint, c->alpha);
      break;
    case Command::kFillMesh:
      if (auto* c = as<FillMesh>(command); c && mesh) mesh->fillMesh(c->coordinates.data(), uint32(c->coordinates.size()));
      break;
    default:
      break;
  }
}

void Replay::drawFastLines(const FastLines& batch) {
  // The size includes null entries, so it is an upper bound on the lines added. A device may
  // return null here, and the lines are then drawn one by one.
  IPtr<IFastLines> lines(device.createFastLines(uint32(batch.lines.size())));
  for (const IPtr<LineDesc>& line : batch.lines) {
    if (!line) continue;
    if (lines)
      lines->addLine(line->start, line->end);
    else
      device.drawLine(line->start, line->end);
  }
  // With a batch nothing has been drawn until this call; without one everything already has.
  if (lines) device.drawFastLines(lines.get());
}

// Works as drawFastLines does, except that the draw mode goes once to the batch call or with every
// single rectangle.
void Replay::drawFastRects(const FastRects& batch, uint8 drawMode) {
  IPtr<IFastRects> rects(device.createFastRects(uint32(batch.rects.size())));
  for (const IPtr<RectDesc>& rect : batch.rects) {
    if (!rect) continue;
    if (rects)
      rects->addRect(rect->rect);
    else
      device.drawRect(rect->rect, drawMode);
  }
  if (rects) device.drawFastRects(rects.get(), drawMode);
}

// Maps two opposite corners and rebuilds the rectangle from them. With scale 2 and offset 10 on
// both axes, {5, 5, 20, 10} gives corners (20, 20) and (60, 40), stored as {20, 20, 40, 20}.
void Replay::noteClip(const Geometry::VRect<double>& rect) {
  Geometry::VRect<double> shown = rect;
  if (ext2) {
    const Geometry::VTransform<double> t = deviceTransform();
    const Geometry::VPoint<double> p0 = map(t, rect.x, rect.y);
    const Geometry::VPoint<double> p1 = map(t, rect.x + rect.width, rect.y + rect.height);
    shown = {p0.x, p0.y, p1.x - p0.x, p1.y - p0.y};
  }
  clipRects.push_back(shown);
}

void Replay::drawClipRects() {
  // Paired with the restore at the end, so the overlay's clip, colours, pen width and transform do
  // not stay on the device.
  device.saveGlobalState();
  // The recording's last clip may still be in force and would cut off the other rectangles.
  device.setClip({0, 0, document.size.width, document.size.height});
  device.setPenColor(kClipPenColor);
  device.setBrushColor(kClipBrushColor);
  device.setPenWidth(1.0);
  device.setDrawAntialiased(false);
  // The rectangles were collected in device space.
  if (ext2) device.concatTransformMatrix(inverseOf(deviceTransform()));
  // The inverse just concatenated cancels the current transform; without it the rectangles would
  // be transformed a second time.
  for (const Geometry::VRect<double>& rect : clipRects) device.drawRect(rect, kClipRectMode);
  device.restoreGlobalState();
}

}  // namespace

IDrawPlayer* RecordPlayer::create() { return new (std::nothrow) RecordPlayer(); }

ResultCode RecordPlayer::play(IDrawDevice* device, IDrawData* data, uint32 maxCommands, uint32 flags) try {
  IPtr<IDrawDataPrivate> own = libraryDrawData(data);
  if (!device || !own) return E_INVALIDARG;
  replay(*device, *own, maxCommands, flags);
  return S_OK;
} catch (const std::exception&) {
  // Every std::exception ends up here, not only a failed allocation, so none of them crosses the
  // interface.
  return E_OUTOFMEMORY;
}

void RecordPlayer::replay(IDrawDevice& device, IDrawDataPrivate& data, uint32 maxCommands, uint32 flags) {
  // Data without a document is an empty recording: nothing is drawn and play still answers S_OK.
  // The test also guards the dereference in Replay's constructor.
  if (!data.getDocument()) return;
  Replay(device, data, flags).run(maxCommands);
}

}  // namespace Graphics
}  // namespace Malvor
