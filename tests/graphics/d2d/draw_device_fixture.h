// Set-up of the Direct2D draw-device tests: a DIB section in a memory device
// context to read pixels back, a Direct2D factory, owner-driven devices on a
// recording render target bound to the DIB, and the "D2D" factory's own
// device-context devices.
#pragma once

#include "graphics/d2d/d2d_draw_device.h"
#include "graphics/interfaces/factory.h"
#include "tests/graphics/d2d/recording_render_target.h"

#include <d2d1.h>
#include <gtest/gtest.h>
#include <wrl/client.h>

namespace Malvor {
namespace TestSupport {

// A 32-bit top-down DIB section selected into a memory device context.
// Pixels read as 0xAARRGGBB words.
class DibSurface {
 public:
  DibSurface(int width, int height);
  ~DibSurface();
  DibSurface(const DibSurface&) = delete;
  DibSurface& operator=(const DibSurface&) = delete;

  HDC dc() const { return memoryDC; }
  uint32 pixel(int x, int y) const { return bits[y * width + x]; }
  void fill(uint32 color);
  // How many pixels of the rectangle [left, right) x [top, bottom) hold color.
  int count(uint32 color, int left, int top, int right, int bottom) const;
  int count(uint32 color) const { return count(color, 0, 0, width, height); }
  bool samePixels(const DibSurface& other) const;

  const int width;
  const int height;

 private:
  HDC memoryDC = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ previous = nullptr;
  uint32* bits = nullptr;
};

class D2DDrawDeviceTest : public ::testing::Test {
 protected:
  static constexpr int kSize = 64;
  static constexpr uint32 kBlack = 0xff000000;
  static constexpr uint32 kRed = 0xffff0000;
  static constexpr uint32 kBlue = 0xff0000ff;
  static constexpr uint32 kBackground = 0xff00ff00;  // opaque green

  void SetUp() override;
  void TearDown() override;

  // An owner-driven device on a recording target bound to surface (the
  // fixture's own when null), in a pass; the test ends it with endDraw.
  Graphics::IPermanentDrawDevice* beginRecordedDevice(DibSurface* surface = nullptr);
  // The recording target of the last beginRecordedDevice (borrowed).
  RecordingRenderTarget* recorded() const { return recording.Get(); }

  DibSurface surface{kSize, kSize};
  Microsoft::WRL::ComPtr<ID2D1Factory> d2dFactory;
  Graphics::IFactoryWin* factory = nullptr;  // the "D2D" factory, one reference
  Microsoft::WRL::ComPtr<RecordingRenderTarget> recording;
};

}  // namespace TestSupport
}  // namespace Malvor
