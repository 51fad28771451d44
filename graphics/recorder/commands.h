// The recorded drawing calls, one class per call of IDrawDevice and its
// extensions. Each records the call's arguments; index fields (path,
// fontID, bitmapID, styleID, linesID, rectsID, pathID, gradientID) are
// positions in the document's resource lists. The draw-mode fields hold the
// 8-bit DrawMode flags widened to int32.
#pragma once

#include "foundation/corestring.h"
#include "graphics/interfaces/geometry.h"
#include "graphics/recorder/object.h"

namespace Malvor {
namespace Graphics {
namespace Recorder {

// drawLine: start, end.
class DrawLine : public Command {
  MALVOR_RECORDER_CLASS(DrawLine)

  DrawLine() : Command(kDrawLine) {}

  Geometry::VPoint<double> start;
  Geometry::VPoint<double> end;
};

// drawRect: rect, mode (the DrawMode flags).
class DrawRect : public Command {
  MALVOR_RECORDER_CLASS(DrawRect)

  DrawRect() : Command(kDrawRect) {}

  Geometry::VRect<double> rect;
  int32 mode = 0;
};

// drawEllipse: rect, mode.
class DrawEllipse : public Command {
  MALVOR_RECORDER_CLASS(DrawEllipse)

  DrawEllipse() : Command(kDrawEllipse) {}

  Geometry::VRect<double> rect;
  int32 mode = 0;
};

// drawPath: the path at index `path` of the path list, drawMode, and matrix
// when useMatrix is true (else no transform; matrix stays the identity).
class DrawPath : public Command {
  MALVOR_RECORDER_CLASS(DrawPath)

  DrawPath() : Command(kDrawPath) {}

  Geometry::VTransform<double> matrix;
  uint64 path = 0;
  int32 drawMode = 0;
  bool useMatrix = false;
};

// drawString: the text (UTF-8), rect, the font at index fontID, color,
// alignment (the TextAlignment flags).
class DrawString : public Command {
  MALVOR_RECORDER_CLASS(DrawString)

  DrawString() : Command(kDrawString) {}

  Core::String string;
  Geometry::VRect<double> rect;
  uint64 fontID = 0;
  ColorDesc color;
  uint32 alignment = 0;
};

// drawBitmap: the bitmap at index bitmapID, sourceRect, destPoint, alpha.
class DrawBitmap : public Command {
  MALVOR_RECORDER_CLASS(DrawBitmap)

  DrawBitmap() : Command(kDrawBitmap) {}

  Geometry::VRect<double> sourceRect;
  uint64 bitmapID = 0;
  Geometry::VPoint<double> destPoint;
  double alpha = 0;
};

// drawBitmapStretched: the bitmap, destRect, alpha. The class name, which is
// also the stored element name, is spelled so.
class DrawBitmapStreched : public Command {
  MALVOR_RECORDER_CLASS(DrawBitmapStreched)

  DrawBitmapStreched() : Command(kDrawBitmapStretched) {}

  Geometry::VRect<double> destRect;
  uint64 bitmapID = 0;
  double alpha = 0;
};

// clearRect: rect.
class ClearRect : public Command {
  MALVOR_RECORDER_CLASS(ClearRect)

  ClearRect() : Command(kClearRect) {}

  Geometry::VRect<double> rect;
};

// setDrawAntialiased: state.
class SetDrawAntialiased : public Command {
  MALVOR_RECORDER_CLASS(SetDrawAntialiased)

  SetDrawAntialiased() : Command(kSetDrawAntialiased) {}

  bool state = false;
};

// setPenColor: color.
class SetPenColor : public Command {
  MALVOR_RECORDER_CLASS(SetPenColor)

  SetPenColor() : Command(kSetPenColor) {}

  ColorDesc color;
};

// setPenWidth: width.
class SetPenWidth : public Command {
  MALVOR_RECORDER_CLASS(SetPenWidth)

  SetPenWidth() : Command(kSetPenWidth) {}

  double width = 0;
};

// setLineStyle: the style at index styleID of the line-style list.
class SetLineStyle : public Command {
  MALVOR_RECORDER_CLASS(SetLineStyle)

  SetLineStyle() : Command(kSetLineStyle) {}

  uint64 styleID = 0;
};

// setBrushColor: color.
class SetBrushColor : public Command {
  MALVOR_RECORDER_CLASS(SetBrushColor)

  SetBrushColor() : Command(kSetBrushColor) {}

  ColorDesc color;
};

// concatTransformMatrix: matrix.
class ConcatTransformMatrix : public Command {
  MALVOR_RECORDER_CLASS(ConcatTransformMatrix)

  ConcatTransformMatrix() : Command(kConcatTransformMatrix) {}

  Geometry::VTransform<double> matrix;
};

// setClip: rect.
class SetClip : public Command {
  MALVOR_RECORDER_CLASS(SetClip)

  SetClip() : Command(kSetClip) {}

  Geometry::VRect<double> rect;
};

// saveGlobalState.
class SaveGlobalState : public Command {
  MALVOR_RECORDER_CLASS(SaveGlobalState)

  SaveGlobalState() : Command(kSaveGlobalState) {}
};

// restoreGlobalState.
class RestoreGlobalState : public Command {
  MALVOR_RECORDER_CLASS(RestoreGlobalState)

  RestoreGlobalState() : Command(kRestoreGlobalState) {}
};

// drawFastLines: the batch at index linesID of the fast-lines list.
class DrawFastLines : public Command {
  MALVOR_RECORDER_CLASS(DrawFastLines)

  DrawFastLines() : Command(kDrawFastLines) {}

  uint64 linesID = 0;
};

// drawFastRects: the batch at index rectsID of the fast-rects list, drawMode.
class DrawFastRects : public Command {
  MALVOR_RECORDER_CLASS(DrawFastRects)

  DrawFastRects() : Command(kDrawFastRects) {}

  uint64 rectsID = 0;
  int32 drawMode = 0;
};

// fillRectWithBitmap (IDrawDeviceExt1): destRect, the bitmap, alpha.
class FillRectWithBitmap : public Command {
  MALVOR_RECORDER_CLASS(FillRectWithBitmap)

  FillRectWithBitmap() : Command(kFillRectWithBitmap) {}

  Geometry::VRect<double> destRect;
  uint64 bitmapID = 0;
  double alpha = 0;
};

// setClippingMask (IDrawDeviceExt1): the bitmap, target, the path at index
// pathID, pathEvenOdd.
class SetClippingMask : public Command {
  MALVOR_RECORDER_CLASS(SetClippingMask)

  SetClippingMask() : Command(kSetClippingMask) {}

  Geometry::VRect<double> target;
  uint64 bitmapID = 0;
  uint64 pathID = 0;
  bool pathEvenOdd = false;
};

// drawLinearGradient (IDrawDeviceGradient): the path, the gradient at index
// gradientID, startPoint, endPoint, opacity, the transform as for DrawPath,
// drawMode.
class DrawLinearGradient : public Command {
  MALVOR_RECORDER_CLASS(DrawLinearGradient)

  DrawLinearGradient() : Command(kDrawLinearGradient) {}

  Geometry::VTransform<double> matrix;
  Geometry::VPoint<double> startPoint;
  Geometry::VPoint<double> endPoint;
  uint64 pathID = 0;
  uint64 gradientID = 0;
  double opacity = 0;
  int32 drawMode = 0;
  bool useMatrix = false;
};

// drawRadialGradient (IDrawDeviceGradient): the path, the gradient,
// centerPoint, radius, innerPoint, opacity, the transform as for DrawPath,
// drawMode.
class DrawRadialGradient : public Command {
  MALVOR_RECORDER_CLASS(DrawRadialGradient)

  DrawRadialGradient() : Command(kDrawRadialGradient) {}

  Geometry::VTransform<double> matrix;
  Geometry::VPoint<double> centerPoint;
  Geometry::VPoint<double> innerPoint;
  uint64 pathID = 0;
  uint64 gradientID = 0;
  double radius = 0;
  double opacity = 0;
  int32 drawMode = 0;
  bool useMatrix = false;
};

// drawBitmapExt2 (IDrawDeviceExt2): the bitmap, scaleFactor, sourceRect,
// destPoint, alpha. scaleFactor is stored before alpha.
class DrawBitmapExt2 : public Command {
  MALVOR_RECORDER_CLASS(DrawBitmapExt2)

  DrawBitmapExt2() : Command(kDrawBitmapExt2) {}

  Geometry::VRect<double> sourceRect;
  uint64 bitmapID = 0;
  Geometry::VPoint<double> destPoint;
  double alpha = 0;
  double scaleFactor = 1.0;
};

// fillMesh (IDrawDeviceMesh): the floats as passed and their number.
class FillMesh : public Command {
  MALVOR_RECORDER_CLASS(FillMesh)

  FillMesh() : Command(kFillMesh) {}

  FloatList coordinates;
};

}  // namespace Recorder
}  // namespace Graphics
}  // namespace Malvor
