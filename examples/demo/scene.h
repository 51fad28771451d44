// The demo's picture, drawn the same way on every target the demo uses: lines,
// shapes, a path, a gradient, text and a bitmap that went through a filter.
#pragma once

#include "foundation/funknown.h"
#include "graphics/interfaces/bitmap.h"
#include "graphics/interfaces/drawdevice.h"
#include "graphics/interfaces/factory.h"
#include "graphics/interfaces/filter.h"
#include "graphics/interfaces/font.h"
#include "graphics/interfaces/gradient.h"
#include "graphics/interfaces/path.h"

namespace DemoHost {

constexpr int kSceneWidth = 256;
constexpr int kSceneHeight = 160;

// What the scene draws with, made by one factory: its objects belong to
// that factory's back end. Any of them may be missing; the scene then draws
// without it.
struct SceneResources {
  Malvor::IPtr<Malvor::Graphics::IGraphicsPath> cloud;
  Malvor::IPtr<Malvor::Graphics::IGraphicsPath> sky;
  Malvor::IPtr<Malvor::Graphics::IGradient> dusk;
  Malvor::IPtr<Malvor::Graphics::IFontFace> font;
  // A small checkered badge tinted by the "Tint" filter, whose parameters are
  // set as FVariant values.
  Malvor::IPtr<Malvor::Graphics::IBitmap> badge;
  // The filter keeps its output bitmap alive.
  Malvor::IPtr<Malvor::Graphics::IBitmapFilter> tint;
};

SceneResources makeSceneResources(Malvor::Graphics::IFactory2* factory);

// Draws the scene over kSceneWidth by kSceneHeight. The sky's gradient is
// drawn only on devices that offer gradients (IDrawDeviceGradient).
void drawScene(Malvor::Graphics::IDrawDevice* device, const SceneResources& resources);

}  // namespace DemoHost
