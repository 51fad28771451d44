// A recording in memory: the document, the resources its commands name by
// index and the bounds of the first clip.
#pragma once

#include "graphics/recorder/draw_data_private.h"

namespace Malvor {
namespace Graphics {

class DrawData final : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IDrawDataPrivate>> {
 public:
  // A new, empty draw data (no document, empty lists, bounds all 0), or null
  // when memory runs out.
  static DrawData* create();

  // IDrawData's identifier (which gives the private table), the library's
  // own identifier and FUnknown give the one interface part; the library's
  // identifier is answered as IDrawData's.
  ResultCode queryInterface(const uint8 iid[16], void** obj) override;

  // A data object without a document has no commands, size 0 x 0.
  IString* getItemText(uint32 index) override;
  uint32 getItemCount() override;
  Geometry::VSize<double>* getSize(Geometry::VSize<double>* result) override;
  Geometry::VRect<double>* getBounds(Geometry::VRect<double>* result) override;
  bool hasItem(uint32 index) override;

  IPtr<Recorder::Document>& getDocument() override { return document; }
  void setDocument(Recorder::Document* newDocument) override { document = IPtr<Recorder::Document>::share(newDocument); }
  BitmapArray& getBitmaps() override { return bitmaps; }
  FontFaceArray& getFonts() override { return fonts; }
  PathArray& getPaths() override { return paths; }
  GradientArray& getGradients() override { return gradients; }
  void setBitmaps(BitmapArray& list) override { moveIn(bitmaps, list); }
  void setFonts(FontFaceArray& list) override { moveIn(fonts, list); }
  void setPaths(PathArray& list) override { moveIn(paths, list); }
  void setGradients(GradientArray& list) override { moveIn(gradients, list); }
  void setBounds(const Geometry::VRect<double>& newBounds) override { bounds = newBounds; }

  using IDrawData::getBounds;
  using IDrawData::getSize;

 private:
  DrawData() = default;
  ~DrawData() = default;

  template <class List>
  static void moveIn(List& field, List& list) {
    List taken;
    taken.swap(list);
    field.swap(taken);
  }

  IPtr<Recorder::Document> document;
  BitmapArray bitmaps;
  FontFaceArray fonts;
  GradientArray gradients;
  PathArray paths;
  Geometry::VRect<double> bounds;
};

}  // namespace Graphics
}  // namespace Malvor
