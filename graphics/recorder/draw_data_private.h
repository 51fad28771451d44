// The library's side of draw data: the document and the resources its
// commands name by index. Hosts see only IDrawData; the library's own draw
// data continues the same table with these slots.
#pragma once

#include "foundation/arraylist.h"
#include "graphics/interfaces/bitmap.h"
#include "graphics/interfaces/font.h"
#include "graphics/interfaces/gradient.h"
#include "graphics/interfaces/path.h"
#include "graphics/interfaces/recorder.h"
#include "graphics/recorder/document.h"

namespace Malvor {
namespace Graphics {

// Entry i of each list stands for the resource the document's commands name
// by index i; a null entry is a resource that could not be made.
using BitmapArray = Structures::ArrayList<IPtr<IBitmap>>;
using FontFaceArray = Structures::ArrayList<IPtr<IFontFace>>;
using PathArray = Structures::ArrayList<IPtr<IGraphicsPath>>;
using GradientArray = Structures::ArrayList<IPtr<IGradient>>;

// Shares IDrawData's identifier: a query for it on the library's draw data
// yields this table. A host's object answering that identifier has only the
// public slots, so callers reach these through libraryDrawData() alone.
class IDrawDataPrivate : public IDrawData {
 public:
  // Slot 8: the held document (null in a new object).
  virtual IPtr<Recorder::Document>& getDocument() = 0;
  // Slot 9: replaces the document; the data holds its own reference.
  virtual void setDocument(Recorder::Document* document) = 0;
  // Slots 10 to 13: the resource lists.
  virtual BitmapArray& getBitmaps() = 0;
  virtual FontFaceArray& getFonts() = 0;
  virtual PathArray& getPaths() = 0;
  virtual GradientArray& getGradients() = 0;
  // Slots 14 to 17: move the list in, leaving the argument empty (the old
  // entries are released).
  virtual void setBitmaps(BitmapArray& list) = 0;
  virtual void setFonts(FontFaceArray& list) = 0;
  virtual void setPaths(PathArray& list) = 0;
  virtual void setGradients(GradientArray& list) = 0;
  // Slot 18.
  virtual void setBounds(const Geometry::VRect<double>& bounds) = 0;
};

// The identifier only the library's draw data answers (with its
// IDrawDataPrivate part), never published.
constexpr FUIDBytes kLibraryDrawDataIid = fuidFromText("{57B05558-7C9F-4A68-ABCA-5B4C6055FB3D}");

// The private part of data when it is the library's own draw data (one new
// reference), else null.
IPtr<IDrawDataPrivate> libraryDrawData(FUnknown* data);

}  // namespace Graphics
}  // namespace Malvor
