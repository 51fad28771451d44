// The recording draw device: every drawing call becomes a command of a
// recording document and, unless the recorder records only, goes on to the
// target device unchanged. Resources are kept once, in tables, and named by
// their position.
#pragma once

#include "foundation/arraylist.h"
#include "graphics/interfaces/bitmapfactory.h"
#include "graphics/interfaces/codec.h"
#include "graphics/interfaces/drawdevice.h"
#include "graphics/interfaces/factory.h"
#include "graphics/interfaces/recorder.h"
#include "graphics/recorder/draw_data_private.h"
#include "graphics/recorder/model_context.h"
#include "graphics/recorder/position_index.h"

#include <string>
#include <unordered_map>

namespace Malvor {
namespace Graphics {

class RecordDevice final
    : public FUnknownImpl::ImplementsImpl<
          QueryInterfaceEnd<RefCounted>,
          Directly<IDrawRecorder, IDrawDeviceExt1, IDrawDeviceExt2, IDrawDeviceGradient, IDrawDeviceMesh>,
          Indirectly<IDrawDevice>> {
 public:
  // A new recorder over target and factory (each may be null; each held
  // with a reference), its document of the given size (0 x 0 for null);
  // null when memory runs out.
  static IDrawRecorder* create(IDrawDevice* target, IFactory* factory, const Geometry::VSize<double>* size,
                               bool recordOnly);

  // The recorder itself answers IDrawRecorder, IDrawDevice and FUnknown
  // (its recorder part); the extension parts only while the target answers
  // the same identifier. ITextDevice is never answered: text drawn that way
  // could not be recorded.
  ResultCode queryInterface(const uint8 iid[16], void** obj) override;

  ResultCode drawLine(const Geometry::VPoint<double>& start, const Geometry::VPoint<double>& end) override;
  ResultCode drawRect(const Geometry::VRect<double>& rect, uint8 drawMode) override;
  ResultCode drawEllipse(const Geometry::VRect<double>& rect, uint8 drawMode) override;
  ResultCode drawPath(IGraphicsPath* path, uint8 drawMode, const Geometry::VTransform<double>* matrix) override;
  ResultCode drawString(const char16* text, const Geometry::VRect<double>& rect, IFontFace* font, ColorARGB color,
                        uint32 alignment) override;
  ResultCode drawBitmap(IBitmap* bitmap, const Geometry::VRect<double>& sourceRect,
                        const Geometry::VPoint<double>& destPoint, double alpha) override;
  ResultCode drawBitmapStretched(IBitmap* bitmap, const Geometry::VRect<double>& destRect, double alpha) override;
  ResultCode clearRect(const Geometry::VRect<double>& rect) override;
  ResultCode setDrawAntialiased(bool on) override;
  ResultCode setPenColor(ColorARGB color) override;
  ResultCode setPenWidth(double width) override;
  ResultCode setLineStyle(const LineStyle& style) override;
  ResultCode setBrushColor(ColorARGB color) override;
  ResultCode concatTransformMatrix(const Geometry::VTransform<double>& matrix) override;
  ResultCode setClip(const Geometry::VRect<double>& rect) override;
  ResultCode saveGlobalState() override;
  ResultCode restoreGlobalState() override;
  IFastLines* createFastLines(uint32 count) override;
  ResultCode drawFastLines(IFastLines* lines) override;
  IFastRects* createFastRects(uint32 count) override;
  ResultCode drawFastRects(IFastRects* rects, uint8 drawMode) override;
  ResultCode getFontMetrics(IFontFace* font, FontMetrics* out) override;
  ResultCode getStringWidth(IFontFace* font, const char16* text, double* width) override;
  ResultCode getStringExtent(IFontFace* font, const char16* text, Geometry::VRect<double>* out) override;

  ResultCode getDrawData(IDrawData* data, FUnknown* context) override;
  ResultCode writeRecording(IBStream* stream, FUnknown* context) override;

  ResultCode fillRectWithBitmap(const Geometry::VRect<double>& destRect, IBitmap* bitmap, double alpha) override;
  ResultCode setClippingMask(IBitmap* bitmap, const Geometry::VRect<double>& target, IGraphicsPath* path,
                             bool pathEvenOdd) override;

  ResultCode getTransformMatrix(Geometry::VTransform<double>& out) override;
  ResultCode drawBitmapExt2(IBitmap* bitmap, double scaleFactor, const Geometry::VRect<double>& sourceRect,
                            const Geometry::VPoint<double>& destPoint, double alpha) override;

  ResultCode drawLinearGradient(IGraphicsPath* path, IGradient* gradient, const Geometry::VPoint<double>& startPoint,
                                const Geometry::VPoint<double>& endPoint, double opacity,
                                const Geometry::VTransform<double>* matrix, uint8 drawMode) override;
  ResultCode drawRadialGradient(IGraphicsPath* path, IGradient* gradient,
                                const Geometry::VPoint<double>& centerPoint, double radius,
                                const Geometry::VPoint<double>& innerPoint, double opacity,
                                const Geometry::VTransform<double>* matrix, uint8 drawMode) override;

  ResultCode fillMesh(const float* coordinates, uint32 count) override;

  // The first codec of the bitmap factory with the extension "png" (any
  // case), listed through a list the resource factory makes; null when
  // there is none.
  static IPtr<IBitmapCodec> findPngCodec(IResourceFactory* resources, IBitmapFactory* bitmaps);
  // The bitmap encoded as PNG through the codec, as Base64 text; empty when
  // it cannot be encoded.
  static std::string encodeBitmapPngBase64(IBitmap* bitmap, IBitmapCodec* codec);

 private:
  RecordDevice(IDrawDevice* target, IFactory* factory, bool recordOnly);
  ~RecordDevice() = default;

  // Positions in a table by the object (or null) held there, kept beside
  // each table so that interning does not search it.
  using PositionIndex = Recorder::PositionIndex;
  struct LineStyleHash {
    size_t operator()(const LineStyle& style) const;
  };
  using LineStyleIndex = std::unordered_map<LineStyle, uint64, LineStyleHash>;

  // The position of item in its table, appended when new. Throws only when
  // memory runs out, and then leaves table and index as they were.
  template <class I>
  static uint64 intern(Structures::ArrayList<IPtr<I>>& table, PositionIndex& index, I* item);
  uint64 internLineStyle(const LineStyle& style);

  // While it lives, notes what the tables held; when it goes, takes back
  // out every entry interned since, unless the command they were interned
  // for was recorded: a recording never keeps resources for a command it
  // does not hold.
  class InternedSince {
   public:
    explicit InternedSince(RecordDevice& device);
    ~InternedSince();
    InternedSince(const InternedSince&) = delete;
    InternedSince& operator=(const InternedSince&) = delete;
    // Keeps the entries when recorded; answers recorded.
    bool keepIf(bool recorded) {
      kept = recorded;
      return recorded;
    }

   private:
    template <class I>
    static void dropFrom(Structures::ArrayList<IPtr<I>>& table, PositionIndex& index, size_t size);

    RecordDevice& device;
    const size_t bitmaps, fonts, paths, gradients, fastLines, fastRects, lineStyles;
    bool kept = false;
  };

  // A recorded call's answer: the passed-on result when the command is in
  // the recording, E_OUTOFMEMORY when it could not be made.
  static ResultCode answer(bool recorded, ResultCode passedOn) { return recorded ? passedOn : E_OUTOFMEMORY; }

  // The result of a recorded call: S_OK when recording only, else the
  // target's answer.
  template <class Call>
  ResultCode passOn(Call&& call) {
    return recordOnly ? S_OK : call(target.get());
  }
  template <class Ext, class Call>
  ResultCode passOnExtension(Call&& call);

  // Puts the batches and line styles into the document, in index order.
  void addBatchesAndStyles();

  IPtr<IDrawDevice> target;
  IPtr<IFactory> factory;
  bool recordOnly;
  Geometry::VRect<double> bounds;
  Geometry::VTransform<double> transform;
  BitmapArray bitmaps;
  FontFaceArray fonts;
  PathArray paths;
  GradientArray gradients;
  Structures::ArrayList<IPtr<IFastLines>> fastLines;
  Structures::ArrayList<IPtr<IFastRects>> fastRects;
  Structures::ArrayList<LineStyle> lineStyles;
  PositionIndex bitmapPositions, fontPositions, pathPositions, gradientPositions, fastLinesPositions,
      fastRectsPositions;
  LineStyleIndex lineStylePositions;
  Recorder::ModelContext model;
};

}  // namespace Graphics
}  // namespace Malvor
