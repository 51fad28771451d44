/*
 * Fills a fresh document list by list and then command by command, so the order of the statements
 * is the order of the elements within each list. One template creates an object by its registered
 * name, one puts such an object into a list of the document, and one puts it into an array inside
 * another object. Fields not assigned keep their defaults, so changing a value, a default or the
 * order changes what the stored golden file has to contain.
 */
#include "tests/graphics/recorder/golden_document.h"

#include "graphics/recorder/domain.h"

namespace Malvor {
namespace TestSupport {

using namespace Graphics::Recorder;

namespace {

// The cast is unchecked, so C must be the class registered under name. The two can differ:
// LineDesc goes by "FastLine", RectDesc by "Rect" and GraphicsPathFigure by "Figure".
template <class C>
IPtr<C> make(const char* name) {
  return IPtr<C>(static_cast<C*>(Domain::get().createByName(name)));
}

// The reference returned outlives item because the group holds the object too; it is good for as
// long as the object stays in the document.
template <class C, class Group>
C& addTo(Group& group, const char* name) {
  IPtr<C> item = make<C>(name);
  C& added = *item;
  group.add(item);
  return added;
}

// The list here is a bare array inside the parent object, so the parent pointer is set by hand
// before the part goes in.
template <class C, class Child>
C& addPart(Structures::ArrayList<IPtr<Child>>& list, const char* name, Object& parent) {
  IPtr<C> part = make<C>(name);
  part->setParentPointer(&parent);
  list.push_back(part);
  return *part;
}

}  // namespace

IPtr<Document> buildGoldenDocument() {
  IPtr<Document> document = createDocument();
  document->size = {640, 480};

  Font& arial = addTo<Font>(*document->fonts, "Font");
  arial.name = "Arial";
  arial.height = 12;
  arial.style = 1;
  Font& tahoma = addTo<Font>(*document->fonts, "Font");
  tahoma.resID = 1;
  tahoma.name = "Tahoma & Co";
  tahoma.height = 9.5;

  FastLines& lines = addTo<FastLines>(*document->fastLines, "FastLines");
  addPart<LineDesc>(lines.lines, "FastLine", lines).end = {10, 20.5};
  LineDesc& second = addPart<LineDesc>(lines.lines, "FastLine", lines);
  second.start = {1, 1};
  second.end = {2, 2};

  addTo<Bitmap>(*document->bitmaps, "Bitmap").data = "iVBORw0KGgo=";
  addTo<Bitmap>(*document->bitmaps, "Bitmap").resID = 1;

  GraphicsPath& path = addTo<GraphicsPath>(*document->graphicsPaths, "GraphicsPath");
  GraphicsPathFigure& figure = addPart<GraphicsPathFigure>(path.figures, "Figure", path);
  figure.filled = true;
  figure.closed = true;
  figure.startPoint = {1, 2};
  // pointsUsed tells the kind of segment: 1 uses only the end point, 2 adds control1 and 3 adds
  // control2 as well. The three segments of this figure cover one of each.
  GraphicsPathLine& straight = addPart<GraphicsPathLine>(figure.lines, "GraphicsPathLine", figure);
  straight.to = {3, 4};
  straight.pointsUsed = 1;
  GraphicsPathLine& quadratic = addPart<GraphicsPathLine>(figure.lines, "GraphicsPathLine", figure);
  quadratic.to = {5, 6};
  quadratic.control1 = {7, 8};
  quadratic.pointsUsed = 2;
  GraphicsPathLine& cubic = addPart<GraphicsPathLine>(figure.lines, "GraphicsPathLine", figure);
  cubic.to = {9, 10};
  cubic.control1 = {11, 12};
  cubic.control2 = {13, 14.5};
  cubic.pointsUsed = 3;
  // A second figure with a start point and no segments at all.
  addPart<GraphicsPathFigure>(path.figures, "Figure", path).startPoint = {-1, -2};

  Gradient& gradient = addTo<Gradient>(*document->gradients, "Gradient");
  addPart<ColorStop>(gradient.colorStops, "ColorStop", gradient).color = 0xFFFF0000u;
  ColorStop& blue = addPart<ColorStop>(gradient.colorStops, "ColorStop", gradient);
  blue.color = 0x800000FFu;
  blue.pos = 1;

  FastRects& rects = addTo<FastRects>(*document->fastRects, "FastRects");
  addPart<RectDesc>(rects.rects, "Rect", rects).rect = {1, 2, 3, 4};

  addTo<LineStyleDesc>(*document->lineStyles, "LineStyleDesc");
  LineStyleDesc& dashed = addTo<LineStyleDesc>(*document->lineStyles, "LineStyleDesc");
  dashed.resID = 1;
  dashed.style.cap = Graphics::LineStyle::kCapRound;
  dashed.style.join = Graphics::LineStyle::kJoinBevel;
  dashed.style.miterLimit = 4;
  dashed.style.dashOffset = 0.5;
  dashed.style.dashCount = 2;
  dashed.style.dashLengths[0] = 3;
  dashed.style.dashLengths[1] = 1.5;

  CommandList& commands = *document->commands;
  addTo<DrawLine>(commands, "DrawLine").end = {10, 20.5};
  DrawRect& rect = addTo<DrawRect>(commands, "DrawRect");
  rect.rect = {1, 2, 30, 40};
  rect.mode = 3;
  DrawEllipse& ellipse = addTo<DrawEllipse>(commands, "DrawEllipse");
  ellipse.rect = {0.5, 0.25, 10, 10};
  ellipse.mode = 1;
  addTo<DrawPath>(commands, "DrawPath").drawMode = 2;
  // The same command as before, now with a matrix; useMatrix is a field of its own and has to be
  // set along with it.
  DrawPath& transformed = addTo<DrawPath>(commands, "DrawPath");
  transformed.matrix = {2, 0, 0, 2, 10, -5};
  transformed.drawMode = 1;
  transformed.useMatrix = true;
  DrawString& text = addTo<DrawString>(commands, "DrawString");
  // The literal is split after \x9F because a hex escape takes in every hex digit that follows,
  // and the letter e would become part of it. The four escaped bytes are ü and ß in UTF-8. The
  // opening angle bracket, the ampersand and the quotes need escaping in an XML attribute.
  text.string = "Hello <Gr\xC3\xBC\xC3\x9F" "e> & \"you\"";
  text.rect = {0, 0, 100, 20};
  // The resID given to the second font above; bitmapID and styleID 1 below match the second bitmap
  // and line style in the same way.
  text.fontID = 1;
  text.color = 0xFF000000u;
  text.alignment = 5;
  DrawBitmap& bitmap = addTo<DrawBitmap>(commands, "DrawBitmap");
  bitmap.sourceRect = {0, 0, 16, 16};
  bitmap.bitmapID = 1;
  bitmap.destPoint = {5, 6};
  bitmap.alpha = 0.75;
  DrawBitmapStreched& stretched = addTo<DrawBitmapStreched>(commands, "DrawBitmapStreched");
  stretched.destRect = {0, 0, 32, 32};
  stretched.alpha = 1;
  addTo<ClearRect>(commands, "ClearRect").rect = {0, 0, 640, 480};
  addTo<SetDrawAntialiased>(commands, "SetDrawAntialiased").state = true;
  addTo<SetPenColor>(commands, "SetPenColor").color = 0x80FF0000u;
  addTo<SetPenWidth>(commands, "SetPenWidth").width = 2.5;
  addTo<SetPenWidth>(commands, "SetPenWidth").width = 1250000;
  addTo<SetLineStyle>(commands, "SetLineStyle").styleID = 1;
  addTo<SetBrushColor>(commands, "SetBrushColor").color = 0xFF00FF00u;
  addTo<ConcatTransformMatrix>(commands, "ConcatTransformMatrix").matrix = {1, 0.5, -0.5, 1, 0, 0};
  addTo<SetClip>(commands, "SetClip").rect = {10, 10, 100.125, 50};
  addTo<SaveGlobalState>(commands, "SaveGlobalState");
  addTo<RestoreGlobalState>(commands, "RestoreGlobalState");
  addTo<DrawFastLines>(commands, "DrawFastLines");
  addTo<DrawFastRects>(commands, "DrawFastRects").drawMode = 2;
  FillRectWithBitmap& fill = addTo<FillRectWithBitmap>(commands, "FillRectWithBitmap");
  fill.destRect = {1, 1, 2, 2};
  fill.alpha = 0.5;
  SetClippingMask& mask = addTo<SetClippingMask>(commands, "SetClippingMask");
  mask.target = {0, 0, 50, 50};
  mask.bitmapID = 1;
  mask.pathEvenOdd = true;
  DrawLinearGradient& linear = addTo<DrawLinearGradient>(commands, "DrawLinearGradient");
  linear.endPoint = {100, 0};
  linear.opacity = 1;
  linear.drawMode = 2;
  DrawRadialGradient& radial = addTo<DrawRadialGradient>(commands, "DrawRadialGradient");
  radial.matrix = {1, 0, 0, 1, 5, 5};
  radial.centerPoint = {50, 50};
  radial.innerPoint = {45, 45};
  radial.radius = 25;
  // 0.8 has no exact binary form, unlike 0.75, 0.5 and 0.25 elsewhere in the document, so its text
  // must read back to the very same nearest double.
  radial.opacity = 0.8;
  radial.drawMode = 2;
  radial.useMatrix = true;
  DrawBitmapExt2& unscaled = addTo<DrawBitmapExt2>(commands, "DrawBitmapExt2");
  unscaled.sourceRect = {0, 0, 8, 8};
  unscaled.destPoint = {3, 4};
  unscaled.alpha = 1;
  DrawBitmapExt2& scaled = addTo<DrawBitmapExt2>(commands, "DrawBitmapExt2");
  scaled.sourceRect = {0, 0, 8, 8};
  scaled.destPoint = {3, 4};
  scaled.scaleFactor = 2;
  scaled.alpha = 0.25;
  addTo<FillMesh>(commands, "FillMesh").coordinates = {0, 0, 10, 0, 0, 10};
  addTo<FillMesh>(commands, "FillMesh");
  DrawLine& distant = addTo<DrawLine>(commands, "DrawLine");
  // Magnitudes that strain number formatting: 123456789012.5 needs 13 significant digits, 1e16
  // lies above 2^53 but is still exact as a double, and 3000000000 exceeds the int32 range.
  distant.start = {123456789012.5, -0.000001};
  distant.end = {1e16, 3000000000};
  return document;
}

}  // namespace TestSupport
}  // namespace Malvor
