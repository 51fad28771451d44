// Declarations of the resources and of the parts they are made of.
#include "graphics/recorder/declaration.h"

namespace Malvor {
namespace Graphics {
namespace Recorder {

// A colour's text form puts alpha last, unlike the packed value: 0xFF102030 is written
// 16,32,48,255.
MALVOR_RECORDER_DECLARE(ColorStop) {
  Declaration<ColorStop>(getType(), "ColorStop")
      .recorderBase<Object>()
      .field("color", &ColorStop::color)
      .field("pos", &ColorStop::pos);
}

// All three points are declared whatever pointsUsed says; with 1 the loader reads only `to`, with
// 2 also control1.
MALVOR_RECORDER_DECLARE(GraphicsPathLine) {
  Declaration<GraphicsPathLine>(getType(), "GraphicsPathLine")
      .recorderBase<Object>()
      .field("to", &GraphicsPathLine::to)
      .field("control1", &GraphicsPathLine::control1)
      .field("control2", &GraphicsPathLine::control2)
      .field("pointsUsed", &GraphicsPathLine::pointsUsed);
}

// Declared as "Figure", not by its class name. The order of lines matters, as each segment starts
// where the one before ended.
MALVOR_RECORDER_DECLARE(GraphicsPathFigure) {
  Declaration<GraphicsPathFigure>(getType(), "Figure")
      .recorderBase<Object>()
      .field("filled", &GraphicsPathFigure::filled)
      .field("closed", &GraphicsPathFigure::closed)
      .field("startPoint", &GraphicsPathFigure::startPoint)
      .list("lines", &GraphicsPathFigure::lines);
}

MALVOR_RECORDER_DECLARE(LineDesc) {
  Declaration<LineDesc>(getType(), "FastLine")
      .recorderBase<Object>()
      .field("start", &LineDesc::start)
      .field("end", &LineDesc::end);
}

MALVOR_RECORDER_DECLARE(RectDesc) {
  Declaration<RectDesc>(getType(), "Rect").recorderBase<Object>().field("rect", &RectDesc::rect);
}

// From here on the types derive from Resource: commands name them by index, while the parts above
// live inside their owner.
MALVOR_RECORDER_DECLARE(Bitmap) {
  Declaration<Bitmap>(getType(), "Bitmap").recorderBase<Resource>().field("data", &Bitmap::data);
}

MALVOR_RECORDER_DECLARE(Font) {
  Declaration<Font>(getType(), "Font")
      .recorderBase<Resource>()
      .field("name", &Font::name)
      .field("height", &Font::height)
      .field("style", &Font::style);
}

// The loader passes the stops to the factory in list order.
MALVOR_RECORDER_DECLARE(Gradient) {
  Declaration<Gradient>(getType(), "Gradient").recorderBase<Resource>().list("colorStops", &Gradient::colorStops);
}

// An empty figures list has a meaning of its own: on a path named by a clipping mask it stands for
// no path.
MALVOR_RECORDER_DECLARE(GraphicsPath) {
  Declaration<GraphicsPath>(getType(), "GraphicsPath").recorderBase<Resource>().list("figures", &GraphicsPath::figures);
}

MALVOR_RECORDER_DECLARE(FastLines) {
  Declaration<FastLines>(getType(), "FastLines").recorderBase<Resource>().list("lines", &FastLines::lines);
}

MALVOR_RECORDER_DECLARE(FastRects) {
  Declaration<FastRects>(getType(), "FastRects").recorderBase<Resource>().list("rects", &FastRects::rects);
}

// Without dashes the style's text stops after the miter limit, as in
// cap=butt;join=miter;miterLimit=10.
MALVOR_RECORDER_DECLARE(LineStyleDesc) {
  Declaration<LineStyleDesc>(getType(), "LineStyleDesc").recorderBase<Resource>().field("style", &LineStyleDesc::style);
}

}  // namespace Recorder
}  // namespace Graphics
}  // namespace Malvor
