// A vector path over one Direct2D path geometry: the paths of
// IFactory::createGraphicsPath and IFactory::createTextPath on the Direct2D
// back ends.
#pragma once

#include "foundation/funknown.h"
#include "graphics/d2d/d2d_native_interfaces.h"
#include "graphics/interfaces/path.h"

#include <d2d1.h>
#include <wrl/client.h>

namespace Malvor {
namespace Graphics {

class D2DPathGeometryImpl
    : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>,
                                          Directly<IGraphicsPath, IGraphicsPathIterator, D2DPathGeometry>> {
 public:
  // A path over geometry (the caller's reference is taken over) made by
  // factory, with one reference for the caller; null without a factory.
  static IGraphicsPath* create(ID2D1PathGeometry* geometry, ID2D1Factory* factory);
  // A path holding the outline of text in font, drawn into the new geometry
  // (its reference is taken over); null when the outline cannot be made.
  static IGraphicsPath* createFromText(ID2D1PathGeometry* geometry, const char16* text, IFontFace* font,
                                       ID2D1Factory* factory);

  IGraphicsPathAccessor* beginEdit() override;
  ResultCode getBounds(Geometry::VRect<double>& out) override;
  IGraphicsPath* clone(const Geometry::VTransform<double>& matrix) override;
  ResultCode iterate(IGraphicsPathAccessor* sink) override;
  ID2D1PathGeometry* getGeometry() override { return geometry.Get(); }
  bool hasOnlyClosedFigures() override { return onlyClosedFigures; }

  // For the path's accessor.
  ID2D1Factory* getFactory() { return factory.Get(); }
  void figureLeftOpen() { onlyClosedFigures = false; }
  void replaceGeometry(Microsoft::WRL::ComPtr<ID2D1PathGeometry> combined) { geometry = std::move(combined); }

 private:
  bool appendText(const char16* text, IFontFace* font);

  Microsoft::WRL::ComPtr<ID2D1Factory> factory;
  Microsoft::WRL::ComPtr<ID2D1PathGeometry> geometry;
  bool onlyClosedFigures = true;
};

// Streams source, curves converted to cubic Beziers at the flattening
// tolerance, into target under matrix (none when null). The target keeps its
// own fill rule and stays open; every path of this back end fills by the
// winding rule, so its owner sets that.
HRESULT streamAsCubics(ID2D1Geometry* source, const D2D1_MATRIX_3X2_F* matrix, ID2D1SimplifiedGeometrySink* target);

}  // namespace Graphics
}  // namespace Malvor
