/*
 * Keeps one list of Direct2D devices, each with the bitmaps that hold a copy for it. A static
 * object creates the registry at load and deletes it at unload, and the static operations reach it
 * through an atomic pointer, doing nothing when that is null. Changes to the list and the
 * forgetDevice calls run under one mutex.
 */
#include "graphics/d2d/d2d_device_bitmap_registry.h"

#include "graphics/d2d/d2d_native_interfaces.h"

#include <algorithm>
#include <atomic>
#include <new>

namespace Malvor {
namespace Graphics {

namespace {

// Cleared before the registry is deleted, so that a bitmap released during
// unload finds no registry rather than a dead one.
std::atomic<D2DDeviceBitmapRegistry*> currentRegistry{nullptr};

// Builds the registry while the library loads and destroys it at unload.
struct RegistryLifetime {
  RegistryLifetime() { D2DDeviceBitmapRegistry::createGlobal(); }
  ~RegistryLifetime() { D2DDeviceBitmapRegistry::destroyGlobal(); }
} registryLifetime;

}  // namespace

void D2DDeviceBitmapRegistry::createGlobal() {
  if (currentRegistry.load()) return;
  auto* registry = new (std::nothrow) D2DDeviceBitmapRegistry;
  if (!registry) return;
  D2DDeviceBitmapRegistry* expected = nullptr;
  // If another thread published its registry first, the exchange fails and this one is discarded.
  if (!currentRegistry.compare_exchange_strong(expected, registry)) delete registry;
}

void D2DDeviceBitmapRegistry::destroyGlobal() { delete currentRegistry.exchange(nullptr); }

D2DDeviceBitmapRegistry* D2DDeviceBitmapRegistry::global() { return currentRegistry.load(); }

bool D2DDeviceBitmapRegistry::add(ID2D1Device* device, ID2DBitmap* bitmap) {
  auto* registry = global();
  // Without a registry this reports success although nothing is recorded; false is kept for
  // running out of memory.
  return !registry || registry->addEntry(device, bitmap);
}

void D2DDeviceBitmapRegistry::deviceDestroyed(ID2D1Device* device) {
  if (auto* registry = global()) registry->dropDevice(device);
}

void D2DDeviceBitmapRegistry::remove(ID2DBitmap* bitmap) {
  if (auto* registry = global()) registry->removeBitmap(bitmap);
}

bool D2DDeviceBitmapRegistry::addEntry(ID2D1Device* device, ID2DBitmap* bitmap) {
  std::lock_guard<std::mutex> hold(mutex);
  try {
    for (Entry& entry : entries) {
      if (entry.device == device) {
        // Duplicates are not filtered: a bitmap added twice for a device is listed twice, and one
        // removal takes away one listing.
        entry.bitmaps.push_back(bitmap);
        return true;
      }
    }
    entries.push_back(Entry{device, {bitmap}});
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void D2DDeviceBitmapRegistry::dropDevice(ID2D1Device* device) {
  std::lock_guard<std::mutex> hold(mutex);
  auto found = std::find_if(entries.begin(), entries.end(), [device](const Entry& e) { return e.device == device; });
  if (found == entries.end()) return;
  // The device pointer serves only as a key here and is not dereferenced.
  for (ID2DBitmap* bitmap : found->bitmaps) bitmap->forgetDevice(device);
  entries.erase(found);
}

void D2DDeviceBitmapRegistry::removeBitmap(ID2DBitmap* bitmap) {
  std::lock_guard<std::mutex> hold(mutex);
  for (Entry& entry : entries) {
    auto found = std::find(entry.bitmaps.begin(), entry.bitmaps.end(), bitmap);
    if (found != entry.bitmaps.end()) entry.bitmaps.erase(found);
  }
}

}  // namespace Graphics
}  // namespace Malvor
