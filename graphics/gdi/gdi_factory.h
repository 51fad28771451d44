// The factory of the "GDI" back end. It embeds a GDI+ factory of its own,
// which serves its paths, decoding and codecs and the drawing GDI cannot do.
#pragma once

#include "foundation/fobject.h"
#include "graphics/common/lazy_member.h"
#include "graphics/interfaces/bitmapfactory.h"
#include "graphics/interfaces/debugfactory.h"
#include "graphics/interfaces/drawdevice.h"
#include "graphics/interfaces/factory.h"
#include "graphics/interfaces/filter.h"
#include "graphics/interfaces/font.h"
#include "graphics/interfaces/recorder.h"

#include <vector>

namespace Malvor {
namespace Graphics {

class GdiFactoryImpl : public FObject, public IFactory2, public IFactoryWin, public IDebugFactory {
 public:
  MALVOR_FOBJECT_CLASS("Graphics::GdiFactoryImpl")
  MALVOR_FOBJECT_REFCOUNT

  // A new factory (its IFactory2 part, one reference) with its embedded GDI+
  // factory; null when GDI+ cannot be started.
  static IFactory2* create();

  ResultCode queryInterface(const uint8 iid[16], void** obj) override;

  IBitmapFactory* getBitmapFactory() override;
  IBitmapFilterFactory* getBitmapFilterFactory() override;
  IFontCollection* getFontCollection() override;
  IGraphicsPath* createGraphicsPath() override;
  IDrawDevice* createBitmapDrawDevice(IBitmap* target) override;
  IGradient* createGradient(uint32, const ColorARGB*, const double*) override { return nullptr; }
  IGraphicsPath* createTextPath(const char16*, IFontFace*) override { return nullptr; }
  IDrawRecorderFactory* getDrawRecorderFactory() override;

  IDrawDevice* createDrawDeviceHWND(HWND window, const Geometry::VRect<double>& updateRect) override;
  IDrawDevice* createDrawDeviceHDC(HDC dc, const Geometry::VRect<double>& rect, uint32 flags) override;
  IPermanentDrawDevice* createPermanentDrawDeviceHWND(HWND) override { return nullptr; }
  IFontFace* createFontFromLogFont(const LOGFONTW* logFont) override;

  void setDebugMode(bool on) override;
  bool getDebugMode() override;
  void addListener(IDebugFactory* other) override;
  void removeListener(IDebugFactory* other) override;

  // The embedded GDI+ factory (borrowed).
  IFactory2* embeddedGdiPlusFactory() const { return gdiPlusFactory; }

 private:
  explicit GdiFactoryImpl(IFactory2* gdiPlus) : gdiPlusFactory(gdiPlus) {}
  ~GdiFactoryImpl() override;

  LazyMember<IBitmapFactory> bitmapFactory;
  LazyMember<IFontCollection> fontCollection;
  IPtr<IFactory2> gdiPlusFactory;
  LazyMember<IBitmapFilterFactory> filterFactory;
  LazyMember<IDrawRecorderFactory> recorderFactory;
  std::vector<IDebugFactory*> debugListeners;
};

// The repaint-debug switch that GDI window devices read when they are made.
bool repaintDebugMode();

}  // namespace Graphics
}  // namespace Malvor
