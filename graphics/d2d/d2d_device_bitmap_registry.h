// The process-wide table of which bitmaps hold a Direct2D copy for which
// Direct2D device, so that whoever sees a device go away can make every
// bitmap drop the copy it keeps for it.
#pragma once

#include "foundation/ftypes.h"

#include <d2d1_1.h>

#include <memory>
#include <mutex>
#include <vector>

namespace Malvor {
namespace Graphics {

class ID2DBitmap;

class D2DDeviceBitmapRegistry {
 public:
  // Builds the one registry of the process; runs while the library loads,
  // before any factory exists.
  static void createGlobal();
  // Destroys it at unload. Later calls of the static operations do nothing.
  static void destroyGlobal();

  // Records that bitmap holds a copy for device. Bitmap pointers are not
  // references: a bitmap removes itself before it goes. False when out of
  // memory (nothing is recorded).
  static bool add(ID2D1Device* device, ID2DBitmap* bitmap);
  // Every bitmap listed for device forgets its copy for it (in the order
  // they were added) and the device's entry goes. Called by the owners of
  // Direct2D devices when a device is destroyed. The bitmaps' forgetDevice
  // runs under the registry's lock and must not call back into it.
  static void deviceDestroyed(ID2D1Device* device);
  // Removes the first listing of bitmap from every device's entry.
  static void remove(ID2DBitmap* bitmap);

  D2DDeviceBitmapRegistry() = default;
  D2DDeviceBitmapRegistry(const D2DDeviceBitmapRegistry&) = delete;
  D2DDeviceBitmapRegistry& operator=(const D2DDeviceBitmapRegistry&) = delete;

 private:
  struct Entry {
    ID2D1Device* device;
    std::vector<ID2DBitmap*> bitmaps;
  };

  static D2DDeviceBitmapRegistry* global();

  bool addEntry(ID2D1Device* device, ID2DBitmap* bitmap);
  void dropDevice(ID2D1Device* device);
  void removeBitmap(ID2DBitmap* bitmap);

  std::mutex mutex;
  std::vector<Entry> entries;
};

}  // namespace Graphics
}  // namespace Malvor
