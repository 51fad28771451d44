// The path of the GDI and GDI+ back ends: one GDI+ path, its figure builder
// and the interface through which the draw devices reach the native path.
#pragma once

#include "foundation/fobject.h"
#include "graphics/gdiplus/gdiplus_native.h"
#include "graphics/interfaces/path.h"

namespace Malvor {
namespace Graphics {

class IGdiPlusGraphicsPath : public FUnknown {
 public:
  // Slot 3: the native path (lent; lives as long as this object).
  virtual GdiPlusNativePath* getGdiplusPath() = 0;

  MALVOR_DECLARE_IID("{16AC3C29-0D4B-48F0-AAD5-59EE1B0E08C6}");
};

// One fill mode for all figures: the last figure begun decides it.
class GdiPlusGraphicsPath : public FObject,
                            public IGraphicsPath,
                            public IGraphicsPathIterator,
                            public IGdiPlusGraphicsPath {
 public:
  MALVOR_FOBJECT_CLASS("GdiPlusGraphicsPath")
  MALVOR_FOBJECT_REFCOUNT

  // A new path (one reference), returned even when GDI+ refused to make the
  // native path: it then behaves as an empty path whose calls fail.
  static IGraphicsPath* create();

  ResultCode queryInterface(const uint8 iid[16], void** obj) override;

  IGraphicsPathAccessor* beginEdit() override;
  // S_FALSE, out untouched, for a path without points.
  ResultCode getBounds(Geometry::VRect<double>& out) override;
  // Copies are not offered on this back end: null.
  IGraphicsPath* clone(const Geometry::VTransform<double>&) override { return nullptr; }

  ResultCode iterate(IGraphicsPathAccessor* sink) override;

  GdiPlusNativePath* getGdiplusPath() override { return &native; }

 private:
  GdiPlusGraphicsPath() = default;

  GdiPlusHold gdiPlus;
  GdiPlusNativePath native;
};

// Appends figures to a path. Holds a reference to the path, so a host may
// release the path before the accessor.
class GdiPlusPathAccessor : public FObject, public IGraphicsPathAccessor {
 public:
  MALVOR_FOBJECT_CLASS("GdiPlusPathAccessor")
  MALVOR_FOBJECT_REFCOUNT

  explicit GdiPlusPathAccessor(GdiPlusGraphicsPath* edited);

  ResultCode queryInterface(const uint8 iid[16], void** obj) override;

  // Points beyond the int32 range (or NaN) are refused with E_INVALIDARG
  // and nothing is appended.
  ResultCode beginFigure(const Geometry::VPoint<double>& start, bool winding) override;
  ResultCode closeFigure(bool closed) override;
  ResultCode addLine(const Geometry::VPoint<double>& to) override;
  ResultCode addBezier(const Geometry::VPoint<double>& control1, const Geometry::VPoint<double>& control2,
                       const Geometry::VPoint<double>& to) override;
  ResultCode addQuadBezier(const Geometry::VPoint<double>& control, const Geometry::VPoint<double>& to) override;
  // E_INVALIDARG, appending nothing, for a non-finite angle or sweep
  // (endAngle - startAngle) or bounds beyond the int32 range.
  ResultCode addArc(const Geometry::VRect<double>& bounds, double startAngle, double endAngle) override;
  // Not offered: S_FALSE, nothing appended.
  ResultCode addPath(IGraphicsPath*, const Geometry::VTransform<double>*) override { return S_FALSE; }

  // The clockwise sweep from start to end brought into 0..360 in one step
  // (a full turn stays 360, none stays 0).
  static double arcSweep(double startAngle, double endAngle);

 private:
  void readCurrentPointBack();

  IPtr<GdiPlusGraphicsPath> edited;
  GdiPlusNativePath& path;
  Geometry::VPoint<double> currentPoint;
};

}  // namespace Graphics
}  // namespace Malvor
