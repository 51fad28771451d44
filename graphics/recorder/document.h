// The recording document: eight lists, seven of shared resources and one of
// the commands in recording order, and the size the recorder was made with.
#pragma once

#include "graphics/interfaces/geometry.h"
#include "graphics/recorder/commands.h"
#include "graphics/recorder/object.h"
#include "graphics/recorder/resources.h"
#include "toolkits/domain/group.h"
#include "toolkits/domain/item.h"
#include "toolkits/reflection/structfield.h"

namespace Malvor {
namespace Graphics {
namespace Recorder {

// A list of a document: its items in order, each owned by the list.
#define MALVOR_RECORDER_LIST(List, Item)               \
  class List : public Pol::Group<Item, Object, 0> {     \
    MALVOR_RECORDER_CLASS(List)                         \
  };

MALVOR_RECORDER_LIST(CommandList, Command)
MALVOR_RECORDER_LIST(FontList, Font)
MALVOR_RECORDER_LIST(BitmapList, Bitmap)
MALVOR_RECORDER_LIST(GraphicsPathList, GraphicsPath)
MALVOR_RECORDER_LIST(GradientList, Gradient)
MALVOR_RECORDER_LIST(FastLinesList, FastLines)
MALVOR_RECORDER_LIST(FastRectsList, FastRects)
MALVOR_RECORDER_LIST(LineStyleList, LineStyleDesc)

#undef MALVOR_RECORDER_LIST

// The document's own properties, flattened into the document's fields.
// Nothing sets version; it is kept as read.
struct DocProps {
  struct Reflector {
    class RImpl;
  };

  bool operator==(const DocProps&) const = default;

  uint32 version = 0;
};

class Document : public Pol::Item<DocProps, Object> {
  MALVOR_RECORDER_CLASS(Document)

  // Null in a new object; createDocument and loadDocument fill all eight.
  // Declared so that destruction releases the line styles first and the
  // commands last.
  IPtr<CommandList> commands;
  IPtr<FontList> fonts;
  IPtr<BitmapList> bitmaps;
  IPtr<GraphicsPathList> graphicsPaths;
  IPtr<GradientList> gradients;
  IPtr<FastLinesList> fastLines;
  IPtr<FastRectsList> fastRects;
  IPtr<LineStyleList> lineStyles;
  Geometry::VSize<double> size;
};

}  // namespace Recorder
}  // namespace Graphics

namespace Nev {
// DocProps is a reflected value struct: the document's item base embeds its
// fields.
template <>
struct TypeRegistration<Graphics::Recorder::DocProps> {
  static void ensure();
};
}  // namespace Nev

}  // namespace Malvor
