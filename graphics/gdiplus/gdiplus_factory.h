// The factory of the "GDI+" back end.
#pragma once

#include "foundation/fobject.h"
#include "graphics/common/lazy_member.h"
#include "graphics/interfaces/bitmapfactory.h"
#include "graphics/interfaces/drawdevice.h"
#include "graphics/interfaces/factory.h"
#include "graphics/interfaces/filter.h"
#include "graphics/interfaces/font.h"
#include "graphics/interfaces/recorder.h"

namespace Malvor {
namespace Graphics {

// Joins the general factory interface with the one for window handles, device contexts and
// LOGFONTW. Instances live on the heap and go by reference count, since constructor and destructor
// are private.
class GdiPlusFactoryImpl : public FObject, public IFactory2, public IFactoryWin {
 public:
  MALVOR_FOBJECT_CLASS("Graphics::GdiPlusFactoryImpl")
  MALVOR_FOBJECT_REFCOUNT

  // A new factory (its IFactory2 part, one reference) with GDI+ started;
  // null when GDI+ cannot be started.
  static IFactory2* create();

  ResultCode queryInterface(const uint8 iid[16], void** obj) override;

  IBitmapFactory* getBitmapFactory() override;
  IBitmapFilterFactory* getBitmapFilterFactory() override;
  IFontCollection* getFontCollection() override;
  IGraphicsPath* createGraphicsPath() override;
  IDrawDevice* createBitmapDrawDevice(IBitmap* target) override;
  // Gradients, text paths and permanent window devices are not offered by this factory; callers
  // have to expect null from these three methods.
  IGradient* createGradient(uint32, const ColorARGB*, const double*) override { return nullptr; }
  IGraphicsPath* createTextPath(const char16*, IFontFace*) override { return nullptr; }
  IDrawRecorderFactory* getDrawRecorderFactory() override;

  IDrawDevice* createDrawDeviceHWND(HWND window, const Geometry::VRect<double>& updateRect) override;
  IDrawDevice* createDrawDeviceHDC(HDC dc, const Geometry::VRect<double>& rect, uint32 flags) override;
  IPermanentDrawDevice* createPermanentDrawDeviceHWND(HWND) override { return nullptr; }
  IFontFace* createFontFromLogFont(const LOGFONTW* logFont) override;

 private:
  // Private because the destructor gives back an acquisition of GDI+ that create takes: an object
  // made any other way would release one too many.
  GdiPlusFactoryImpl() = default;
  ~GdiPlusFactoryImpl() override;

  // This member and the next are reset by hand in the destructor, before GDI+ is released; left to
  // ordinary member destruction, they would go after it.
  LazyMember<IBitmapFactory> bitmapFactory;
  LazyMember<IFontCollection> fontCollection;
  LazyMember<IBitmapFilterFactory> filterFactory;
  LazyMember<IDrawRecorderFactory> recorderFactory;
};

}  // namespace Graphics
}  // namespace Malvor
