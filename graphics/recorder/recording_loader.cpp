// Loading a saved recording: the document is read, then its bitmaps, fonts,
// paths and gradients are made anew on the target factory.
#include "foundation/memorystream.h"
#include "foundation/utf.h"
#include "graphics/common/bitmap_size_limits.h"
#include "graphics/interfaces/bitmapfactory.h"
#include "graphics/interfaces/font.h"
#include "graphics/recorder/base64.h"
#include "graphics/recorder/document_xml.h"
#include "graphics/recorder/draw_data.h"
#include "graphics/recorder/draw_recorder_factory.h"

#include <exception>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace Malvor {
namespace Graphics {

using namespace Recorder;

IDrawData* DrawRecorderFactory::loadDrawData(IBStream* stream, IFactory* targetFactory, FUnknown* context) try {
  if (!stream || !targetFactory || !context) return nullptr;
  // Loading itself needs nothing from the host's resource factory; it is
  // asked for as for every recorder call that takes a context.
  IPtr<IResourceFactory> resources = QueryPtr<IResourceFactory>(context);
  if (!resources) return nullptr;
  IPtr<Document> document = loadDocument(stream);
  if (!document) return nullptr;
  IPtr<DrawData> data(DrawData::create());
  if (!data) return nullptr;
  data->setDocument(document.get());
  InstantiationContext passes{*document, *targetFactory, *data};
  instantiateBitmaps(passes);
  instantiateFonts(passes);
  instantiatePaths(passes);
  instantiateGradients(passes);
  return data.detach();
} catch (const std::exception&) {
  return nullptr;
}

void DrawRecorderFactory::instantiateBitmaps(InstantiationContext& context) {
  IBitmapFactory* factory = context.target.getBitmapFactory();
  if (!factory || !context.document.bitmaps) return;
  BitmapArray made;
  for (const IPtr<Bitmap>& bitmap : context.document.bitmaps->getItems()) {
    IPtr<IBitmap> image;
    IPtr<Core::MemoryStreamBase<>> bytes(new (std::nothrow) Core::MemoryStreamBase<>());
    if (bitmap && bytes) {
      std::string encoded = base64Decode(bitmap->data);
      // An image too large to draw is refused before it reaches the factory,
      // which may be the host's own.
      if (!namesTooManyPixels(reinterpret_cast<const uint8*>(encoded.data()), encoded.size()) &&
          bytes->write(encoded.data(), int32(encoded.size()), nullptr) == S_OK &&
          bytes->seek(0, IBStream::kSeekSet, nullptr) == S_OK)
        image = IPtr<IBitmap>(factory->createBitmapFromStream(bytes.get()));
    }
    made.push_back(image);
  }
  context.data.setBitmaps(made);
}

void DrawRecorderFactory::instantiateFonts(InstantiationContext& context) {
  IFontCollection* collection = context.target.getFontCollection();
  if (!collection || !context.document.fonts) return;
  FontFaceArray made;
  for (const IPtr<Font>& font : context.document.fonts->getItems()) {
    IPtr<IFontFace> face;
    // A height from outside that no device could show never reaches the
    // platform's font creation.
    if (font && std::isfinite(font->height) && font->height > 0 && font->height <= kMaxFontHeight) {
      IFontDescription* family = collection->findFamily(Core::utf8ToUtf16(font->name).c_str());
      if (!family) family = collection->findFamily(L"Segoe UI");
      if (family) face = IPtr<IFontFace>(family->createFontFace(font->height, uint32(font->style)));
    }
    made.push_back(face);
  }
  context.data.setFonts(made);
}

namespace {

// Back ends build paths in single precision; Wine's Direct2D crashes closing
// a figure with a point beyond that range.
bool drawable(const Geometry::VPoint<double>& p) {
  constexpr double kLimit = std::numeric_limits<float>::max();
  return std::fabs(p.x) <= kLimit && std::fabs(p.y) <= kLimit;
}

// Only the points a segment uses reach the platform.
bool drawable(const GraphicsPathLine& line) {
  switch (line.pointsUsed) {
    case 1: return drawable(line.to);
    case 2: return drawable(line.control1) && drawable(line.to);
    case 3: return drawable(line.control1) && drawable(line.control2) && drawable(line.to);
    default: return true;
  }
}

bool drawable(const GraphicsPath& path) {
  for (const IPtr<GraphicsPathFigure>& figure : path.figures) {
    if (!figure) continue;
    if (!drawable(figure->startPoint)) return false;
    for (const IPtr<GraphicsPathLine>& line : figure->lines)
      if (line && !drawable(*line)) return false;
  }
  return true;
}

// A recording saves a clipping mask's missing path as a path without
// figures; made as an empty path it would clip everything away, so such a
// path named by a mask loads as no path, as it was recorded. Other commands
// naming it then draw nothing, as they would with the empty path.
std::vector<bool> missingMaskPaths(const Document& document) {
  std::vector<bool> missing(document.graphicsPaths ? document.graphicsPaths->getItems().size() : 0, false);
  if (!document.commands) return missing;
  const auto& paths = document.graphicsPaths->getItems();
  for (const IPtr<Command>& command : document.commands->getItems()) {
    if (!command || command->getTypeId() != Nev::typeIdOf<SetClippingMask>()) continue;
    const uint64 index = static_cast<const SetClippingMask&>(*command).pathID;
    if (index < paths.size() && paths[index] && paths[index]->figures.empty()) missing[index] = true;
  }
  return missing;
}

void buildFigures(IGraphicsPathAccessor& sink, const GraphicsPath& path) {
  for (const IPtr<GraphicsPathFigure>& figure : path.figures) {
    if (!figure) continue;
    sink.beginFigure(figure->startPoint, figure->filled);
    for (const IPtr<GraphicsPathLine>& line : figure->lines) {
      if (!line) continue;
      switch (line->pointsUsed) {
        case 1: sink.addLine(line->to); break;
        case 2: sink.addQuadBezier(line->control1, line->to); break;
        case 3: sink.addBezier(line->control1, line->control2, line->to); break;
        default: break;
      }
    }
    sink.closeFigure(figure->closed);
  }
}

}  // namespace

void DrawRecorderFactory::instantiatePaths(InstantiationContext& context) {
  if (!context.document.graphicsPaths) return;
  PathArray made;
  const std::vector<bool> missing = missingMaskPaths(context.document);
  for (const IPtr<GraphicsPath>& recorded : context.document.graphicsPaths->getItems()) {
    // A path with a point no back end can hold is a path that cannot be made.
    if ((recorded && !drawable(*recorded)) || missing[made.size()]) {
      made.push_back(IPtr<IGraphicsPath>());
      continue;
    }
    IPtr<IGraphicsPath> path(context.target.createGraphicsPath());
    if (path && recorded) {
      // Releasing the accessor ends the edit.
      IPtr<IGraphicsPathAccessor> sink(path->beginEdit());
      if (sink) buildFigures(*sink, *recorded);
    }
    made.push_back(path);
  }
  context.data.setPaths(made);
}

void DrawRecorderFactory::instantiateGradients(InstantiationContext& context) {
  if (!context.document.gradients) return;
  GradientArray made;
  std::vector<ColorARGB> colors;
  std::vector<double> positions;
  for (const IPtr<Gradient>& recorded : context.document.gradients->getItems()) {
    colors.clear();
    positions.clear();
    if (recorded)
      for (const IPtr<ColorStop>& stop : recorded->colorStops) {
        if (!stop) continue;
        colors.push_back(stop->color);
        positions.push_back(stop->pos);
      }
    made.push_back(IPtr<IGradient>(
        context.target.createGradient(uint32(colors.size()), colors.data(), positions.data())));
  }
  context.data.setGradients(made);
}

}  // namespace Graphics
}  // namespace Malvor
