// A host program that sees only the installed headers and the import
// library. On every back end it draws into a bitmap, scales the bitmap
// through a filter whose parameters it sets and reads as FVariant values,
// records a few calls, saves the recording, loads it again and replays it;
// it checks the pixels of each step. Exits 0 when every check held.
#include "all_installed_headers.h"

#include <cstdio>
#include <cstring>
#include <vector>

using namespace Malvor;
using namespace Malvor::Graphics;

namespace {

// Counts failed checks over all back ends. check() only counts, so a failure doesn't stop the run
// by itself, and main() turns the total into the exit code.
int failures = 0;

void check(bool ok, const char* backEnd, const char* what) {
  std::printf("  [%s] %s: %s\n", backEnd, what, ok ? "ok" : "FAILED");
  if (!ok) ++failures;
}

// The host's own growable in-memory stream.
class HostMemoryStream : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IBStream>> {
 public:
  // Copies the smaller of what is asked for and what is left. With 10 bytes held and the position
  // at 8, a request for 4 copies 2 and returns S_OK, and the next read copies 0 and returns
  // S_FALSE. A short read is therefore no error, and the caller has to look at numBytesRead.
  ResultCode read(void* buffer, int32 numBytes, int32* numBytesRead) override {
    int32 n = 0;
    if (numBytes > 0 && position < bytes.size()) {
      size_t left = bytes.size() - position;
      n = int32(size_t(numBytes) < left ? size_t(numBytes) : left);
      std::memcpy(buffer, bytes.data() + position, size_t(n));
      position += size_t(n);
    }
    if (numBytesRead) *numBytesRead = n;
    return n > 0 ? S_OK : S_FALSE;
  }
  // Overwrites from the position and grows the buffer only by what passes its end: 4 bytes written
  // at position 8 of 10 leave 12. A negative count is taken as 0 and still succeeds.
  ResultCode write(void* buffer, int32 numBytes, int32* numBytesWritten) override {
    int32 n = numBytes > 0 ? numBytes : 0;
    if (position + size_t(n) > bytes.size()) bytes.resize(position + size_t(n));
    if (n > 0) std::memcpy(bytes.data() + position, buffer, size_t(n));
    position += size_t(n);
    if (numBytesWritten) *numBytesWritten = n;
    return S_OK;
  }
  ResultCode seek(int64 offset, int32 mode, int64* result) override {
    // An unknown mode gives the base -1, which the next test refuses along with positions before
    // the start.
    int64 base = mode == kSeekSet ? 0 : mode == kSeekCur ? int64(position) : mode == kSeekEnd ? int64(bytes.size()) : -1;
    // The end itself is allowed but nothing beyond it, so a later write can't leave a gap of
    // unwritten bytes.
    if (base < 0 || base + offset < 0 || base + offset > int64(bytes.size())) return E_INVALIDARG;
    position = size_t(base + offset);
    if (result) *result = int64(position);
    return S_OK;
  }
  ResultCode tell(int64* result) override {
    if (!result) return E_INVALIDARG;
    *result = int64(position);
    return S_OK;
  }
  size_t size() const { return bytes.size(); }

 private:
  std::vector<uint8> bytes;
  size_t position = 0;
};

// getAt() hands out the pointer the list itself holds, and null for an index outside the list.
class HostObjectList : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IObjectList>> {
 public:
  int32 getCount() override { return int32(objects.size()); }
  FUnknown* getAt(int32 index) override {
    return index >= 0 && index < getCount() ? objects[size_t(index)].get() : nullptr;
  }
  ResultCode add(FUnknown* object) override {
    objects.push_back(IPtr<FUnknown>::share(object));
    return S_OK;
  }

 private:
  std::vector<IPtr<FUnknown>> objects;
};

// The factory passed along when a recording is saved and loaded. The one class it can make is the
// object list; any other id gets E_NOINTERFACE.
class HostContext : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IResourceFactory>> {
 public:
  ResultCode createInstance(const uint8 iid[16], void** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    // The result was set to null first, so a refused id leaves no stale pointer. On success the
    // list is cast to the interface before it becomes a void pointer, because the caller will read
    // it back as exactly that interface.
    if (!fuidBytesEqual(iid, fuidData(IObjectList::iid))) return E_NOINTERFACE;
    *out = static_cast<IObjectList*>(new HostObjectList);
    return S_OK;
  }
};

// The pixel at (x, y) as 0xAARRGGBB, or 0 when the bitmap cannot be read.
uint32 pixelAt(IBitmap* bitmap, uint32 x, uint32 y) {
  IPtr<IBitmapPixelAccessor> pixels(bitmap ? bitmap->lockPixels(0) : nullptr);
  // The byte order used below holds for BGRA alone. Any other format gives 0, which matches none
  // of the opaque test colours.
  if (!pixels || pixels->getPixelFormat() != kPixelFormatBGRA) return 0;
  const uint8* row = pixels->getRow(y);
  if (!row) return 0;
  // Four bytes per pixel. x isn't checked against the width, so callers must keep it inside the
  // bitmap.
  const uint8* p = row + 4 * x;
  return uint32(p[3]) << 24 | uint32(p[2]) << 16 | uint32(p[1]) << 8 | uint32(p[0]);
}

constexpr uint32 kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kGreen = 0xFF00FF00, kYellow = 0xFFFFFF00;

// A 32 x 32 bitmap: red, with a blue square from (8, 8) to (24, 24).
IPtr<IBitmap> drawSquare(IFactory2* factory) {
  IPtr<IBitmap> bitmap(factory->getBitmapFactory()->createBitmap({32, 32}));
  if (!bitmap) return bitmap;
  IPtr<IDrawDevice> device(factory->createBitmapDrawDevice(bitmap));
  if (!device) return nullptr;
  device->setBrushColor(kRed);
  device->drawRect({0, 0, 32, 32}, kDrawFill);
  device->setBrushColor(kBlue);
  // The last two numbers are width and height: 8 + 16 puts the far edges at 24.
  device->drawRect({8, 8, 16, 16}, kDrawFill);
  return bitmap;  // the device's release finishes the drawing
}

void scaleThroughFilter(IFactory2* factory, IBitmap* source, const char* backEnd) {
  IPtr<IBitmapFilter> filter(factory->getBitmapFilterFactory()->createFilter("PNMScale"));
  check(bool(filter), backEnd, "PNMScale filter made");
  if (!filter) return;
  // The cast hands the bitmap to FVariant as a plain object pointer, the form that getObject()
  // returns below.
  check(filter->setParameter("Bitmap", FVariant(static_cast<FUnknown*>(source))) == S_OK, backEnd,
        "\"Bitmap\" set through FVariant");

  FVariant input;
  // The last argument chooses the side: 0 reads an input, 1 (further down) an output.
  check(filter->getParameter("Bitmap", input, 0) == S_OK && input.getObject() == source && input.isOwner(), backEnd,
        "\"Bitmap\" read back as an owned object");

  FVariant size;
  check(filter->getParameter("destinationSize", size, 0) == S_OK, backEnd, "\"destinationSize\" read");
  QueryPtr<IVector> vector(size.getObject());
  check(bool(vector), backEnd, "\"destinationSize\" holds a vector");
  if (!vector) return;
  // The vector is changed through its own interface while the variant still holds it, so the copy
  // made next carries 64 x 16 as well.
  vector->setX(64);
  vector->setY(16);
  FVariant copy(size);  // a copy shares the vector with a reference of its own
  check(copy.getObject() == size.getObject() && copy.isOwner(), backEnd, "FVariant copy shares the object");
  check(filter->setParameter("destinationSize", copy) == S_OK, backEnd, "\"destinationSize\" set to 64 x 16");
  // The refused value must leave the vector set before it in place, since the size check on the
  // output relies on 64 x 16.
  check(filter->setParameter("destinationSize", FVariant(1.5)) == E_INVALIDARG, backEnd,
        "a float refused for a vector parameter");

  FVariant output;
  check(filter->getParameter("Bitmap", output, 1) == S_OK, backEnd, "output \"Bitmap\" computed");
  QueryPtr<IBitmap> scaled(output.getObject());
  check(scaled && scaled->getSize().width == 64 && scaled->getSize().height == 16, backEnd, "output is 64 x 16");
  if (!scaled) return;
  // The scale is 2 across and 0.5 down, so (2, 1) comes from about (1, 2) in the red border and
  // (32, 8) from about (16, 16) in the blue square. Both lie well away from the colour edges,
  // where interpolation could blend them.
  check(pixelAt(scaled, 2, 1) == kRed && pixelAt(scaled, 32, 8) == kBlue, backEnd,
        "scaled pixels: red corner, blue centre");
}

void recordSaveReplay(IFactory2* factory, const char* backEnd) {
  IDrawRecorderFactory* recorders = factory->getDrawRecorderFactory();
  IPtr<HostContext> context(new HostContext);
  IPtr<HostMemoryStream> stream(new HostMemoryStream);
  const Geometry::VSize<double> size{32, 32};

  IPtr<IBitmap> recorded(factory->getBitmapFactory()->createBitmap(size));
  if (recorded) {
    // Device and recorder live only inside this block, so both are released, and the drawing
    // finished, before the pixels are read below. The recorder is declared last and therefore goes
    // first.
    IPtr<IDrawDevice> device(factory->createBitmapDrawDevice(recorded));
    IPtr<IDrawRecorder> recorder(recorders->createRecorder(device, factory, &size, false));
    check(bool(recorder), backEnd, "recorder made");
    if (!recorder) return;
    recorder->setBrushColor(kGreen);
    recorder->drawRect({0, 0, 32, 32}, kDrawFill);
    recorder->setBrushColor(kYellow);
    recorder->drawRect({16, 0, 16, 32}, kDrawFill);
    check(recorder->writeRecording(stream, context) == S_OK && stream->size() > 0, backEnd, "recording saved");
  }
  // The second rectangle covers x from 16 to 32, so x = 4 stays green and x = 20 turns yellow.
  check(pixelAt(recorded, 4, 4) == kGreen && pixelAt(recorded, 20, 4) == kYellow, backEnd,
        "recorder passed the calls on");

  // Saving left the position at the end of the stream, where a load would find nothing to read.
  stream->seek(0, IBStream::kSeekSet, nullptr);
  IPtr<IDrawData> data(recorders->loadDrawData(stream, factory, context));
  // Two brush colours and two rectangles make the four items.
  check(data && data->getItemCount() == 4, backEnd, "recording loaded with its 4 commands");
  IPtr<IDrawPlayer> player(recorders->createPlayer());
  IPtr<IBitmap> replayed(factory->getBitmapFactory()->createBitmap(size));
  if (!data || !player || !replayed) return;
  {
    // The inner block releases the device before the replayed pixels are checked.
    IPtr<IDrawDevice> device(factory->createBitmapDrawDevice(replayed));
    check(player->play(device, data, 0xFFFFFFFFu, 0) == S_OK, backEnd, "recording played");
  }
  check(pixelAt(replayed, 4, 4) == kGreen && pixelAt(replayed, 20, 4) == kYellow, backEnd,
        "replayed pixels match");
}

}  // namespace

int main() {
  for (const char* backEnd : {"DComp", "D2D", "GDI", "GDI+"}) {
    IPtr<IFactory2> factory(static_cast<IFactory2*>(createGraphicsFactory2(fuidData(IFactory2::iid), backEnd)));
    check(bool(factory), backEnd, "factory made");
    // A back end without a factory has been counted as failed, and the others still run.
    if (!factory) continue;
    IPtr<IBitmap> square = drawSquare(factory);
    check(pixelAt(square, 2, 2) == kRed && pixelAt(square, 16, 16) == kBlue, backEnd, "drawn pixels");
    if (square) scaleThroughFilter(factory, square, backEnd);
    recordSaveReplay(factory, backEnd);
  }
  if (failures == 0) {
    std::printf("host: every check held\n");
    return 0;
  }
  std::printf("host: %d check(s) failed\n", failures);
  return 1;
}
