// The shared resources of a recording and the parts they are made of. Each
// resource's resID is its index in its list of the document.
#pragma once

#include "foundation/arraylist.h"
#include "foundation/corestring.h"
#include "graphics/interfaces/geometry.h"
#include "graphics/interfaces/linestyle.h"
#include "graphics/recorder/object.h"

namespace Malvor {
namespace Graphics {
namespace Recorder {

// One stop of a gradient.
class ColorStop : public Object {
  MALVOR_RECORDER_CLASS(ColorStop)

  ColorDesc color;
  double pos = 0;
};

// One segment of a path figure, ending at `to`: pointsUsed 1 is a straight
// line, 2 a quadratic Bezier curve over control1, 3 a cubic one over control1
// and control2. Unused points stay (0, 0); other counts are kept as read.
class GraphicsPathLine : public Object {
  MALVOR_RECORDER_CLASS(GraphicsPathLine)

  Geometry::VPoint<double> to;
  Geometry::VPoint<double> control1;
  Geometry::VPoint<double> control2;
  uint32 pointsUsed = 0;
};

// One figure of a path: the flag given to beginFigure, whether it was
// closed, its start point and its segments.
class GraphicsPathFigure : public Object {
  MALVOR_RECORDER_CLASS(GraphicsPathFigure)

  bool filled = false;
  bool closed = false;
  Geometry::VPoint<double> startPoint;
  Structures::ArrayList<IPtr<GraphicsPathLine>> lines;
};

// One segment of a line batch.
class LineDesc : public Object {
  MALVOR_RECORDER_CLASS(LineDesc)

  Geometry::VPoint<double> start;
  Geometry::VPoint<double> end;
};

// One rectangle of a rectangle batch.
class RectDesc : public Object {
  MALVOR_RECORDER_CLASS(RectDesc)

  Geometry::VRect<double> rect;
};

// A bitmap as Base64 of its PNG file; empty when encoding failed.
class Bitmap : public Resource {
  MALVOR_RECORDER_CLASS(Bitmap)

  Core::String data;
};

// A font face: family name (UTF-8), size and style bits (bit 0 bold, bit 1
// italic, bit 4 underline).
class Font : public Resource {
  MALVOR_RECORDER_CLASS(Font)

  Core::String name;
  double height = 0;
  int32 style = 0;
};

class Gradient : public Resource {
  MALVOR_RECORDER_CLASS(Gradient)

  Structures::ArrayList<IPtr<ColorStop>> colorStops;
};

class GraphicsPath : public Resource {
  MALVOR_RECORDER_CLASS(GraphicsPath)

  Structures::ArrayList<IPtr<GraphicsPathFigure>> figures;
};

// The segments of a line batch.
class FastLines : public Resource {
  MALVOR_RECORDER_CLASS(FastLines)

  Structures::ArrayList<IPtr<LineDesc>> lines;
};

// The rectangles of a rectangle batch.
class FastRects : public Resource {
  MALVOR_RECORDER_CLASS(FastRects)

  Structures::ArrayList<IPtr<RectDesc>> rects;
};

// One distinct line style given to setLineStyle.
class LineStyleDesc : public Resource {
  MALVOR_RECORDER_CLASS(LineStyleDesc)

  LineStyle style;
};

}  // namespace Recorder
}  // namespace Graphics
}  // namespace Malvor
