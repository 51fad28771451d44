// Calls through the interface tables the way a host built with a Windows
// compiler does: by slot number, with `this` first, references as pointers,
// records returned through a hidden pointer after `this`, and aggregates of
// more than 8 bytes passed by address. The other direction too: the library
// calling tables that a host laid out by hand.
#include "graphics/interfaces/bitmap.h"
#include "graphics/interfaces/presentation.h"
#include "graphics/interfaces/recorder.h"
#include "tests/support/vtable_call.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace Malvor {
namespace {

using namespace Graphics;
using Geometry::VPoint;
using Geometry::VRect;
using Geometry::VSize;
using TestSupport::callSlot;
using TestSupport::callSlotReturningRecord;

// Implements both interfaces on one object, so that a query for IBitmap succeeds as well as one
// for IWinBitmap. The fractional size shows whether whole doubles arrive.
class FakeBitmap : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IWinBitmap>,
                                                        Indirectly<IBitmap>> {
 public:
  // Writes into the caller's record and returns its address, the way a Windows compiler returns a
  // class from a member function. The using line below keeps the overload without arguments
  // callable, which this override would otherwise hide.
  VSize<double>* getSize(VSize<double>* result) override {
    *result = {640.5, 480.25};
    return result;
  }
  using IBitmap::getSize;
  IBitmapPixelAccessor* lockPixels(uint32 mode) override {
    lastLockMode = mode;
    return nullptr;
  }
  HBITMAP getHBITMAP() override { return reinterpret_cast<HBITMAP>(0x1234); }

  uint32 lastLockMode = 0;
};

TEST(HostCalls, bitmapSlotsIncludingTheRecordResult) {
  FakeBitmap* bitmap = new FakeBitmap;
  // The cast to the interface comes first, because a plain conversion to void* would give the
  // address of the whole object, which need not be where the interface's table pointer lies.
  void* asBitmap = static_cast<IBitmap*>(bitmap);

  VSize<double> size = callSlotReturningRecord<VSize<double>>(asBitmap, 3);
  EXPECT_EQ(640.5, size.width);
  EXPECT_EQ(480.25, size.height);
  EXPECT_EQ(nullptr, callSlot<void*>(asBitmap, 4, uint32(kLockPremultiplied | kLockWrite)));
  EXPECT_EQ(3u, bitmap->lastLockMode);
  EXPECT_EQ(reinterpret_cast<void*>(0x1234), callSlot<void*>(asBitmap, 5));

  // The convenience call gives the same record.
  EXPECT_EQ(size, static_cast<IBitmap*>(bitmap)->getSize());

  void* queried = nullptr;
  EXPECT_EQ(S_OK, callSlot<ResultCode>(asBitmap, 0, fuidData(IBitmap::iid), &queried));
  EXPECT_EQ(asBitmap, queried);
  // The object starts with one reference and the query added one, so slot 1 answers 3. Three calls
  // of slot 2 then count down to 0, and the last one ends the object: nothing may touch it
  // afterwards.
  EXPECT_EQ(3u, callSlot<uint32>(asBitmap, 1));
  EXPECT_EQ(2u, callSlot<uint32>(asBitmap, 2));
  EXPECT_EQ(1u, callSlot<uint32>(asBitmap, 2));
  EXPECT_EQ(0u, callSlot<uint32>(asBitmap, 2));
}

class FakeDirtyRectList : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IDirtyRectList>> {
 public:
  void addRect(const VRect<double>& rect) override { rects.push_back(rect); }
  int32 getCount() override { return int32(rects.size()); }
  // The result pointer comes before the index, since the hidden pointer follows `this` directly.
  // at throws when the index is past the end.
  VRect<double>* getRect(VRect<double>* result, uint32 index) override {
    *result = rects.at(index);
    return result;
  }
  using IDirtyRectList::getRect;
  VRect<double>* getBounds(VRect<double>* result) override {
    *result = {1, 2, 30, 40};
    return result;
  }
  using IDirtyRectList::getBounds;

  std::vector<VRect<double>> rects;
};

TEST(HostCalls, dirtyRectListSlotsIncludingTheRecordResults) {
  FakeDirtyRectList* list = new FakeDirtyRectList;
  void* table = static_cast<IDirtyRectList*>(list);
  const VRect<double> first{1, 2, 3, 4}, second{5, 6, 7, 8};

  callSlot<void>(table, 3, &first);
  callSlot<void>(table, 3, &second);
  EXPECT_EQ(2, callSlot<int32>(table, 4));
  // The later rectangle is asked for first, so an index that got lost on the way would not go
  // unnoticed.
  EXPECT_EQ(second, callSlotReturningRecord<VRect<double>>(table, 5, uint32(1)));
  EXPECT_EQ(first, callSlotReturningRecord<VRect<double>>(table, 5, uint32(0)));
  EXPECT_EQ((VRect<double>{1, 2, 30, 40}), callSlotReturningRecord<VRect<double>>(table, 6));
  list->release();
}

// A dirty-rectangle list as a host built with a Windows compiler lays it
// out: a table of plain functions taking `this` first and returning records
// through the pointer after it.
struct HostDirtyRectList {
  // Must stay the first member: a caller of the interface reads the table's address from the start
  // of the object.
  const void* const* table;
  VRect<double> rects[2];
  int32 count;

  static ResultCode queryInterface(HostDirtyRectList*, const uint8*, void** out) {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // A fixed count, because the object lives on the test's stack and must not be freed through
  // release.
  static uint32 addRef(HostDirtyRectList*) { return 1; }
  static uint32 release(HostDirtyRectList*) { return 1; }
  static void addRect(HostDirtyRectList* self, const VRect<double>* rect) {
    // Rectangles beyond the two that fit are dropped and the count stays at 2.
    if (self->count < 2) self->rects[self->count++] = *rect;
  }
  static int32 getCount(HostDirtyRectList* self) { return self->count; }
  static VRect<double>* getRect(HostDirtyRectList* self, VRect<double>* result, uint32 index) {
    *result = self->rects[index];
    return result;
  }
  static VRect<double>* getBounds(HostDirtyRectList*, VRect<double>* result) {
    *result = {-1, -2, 100, 200};
    return result;
  }
};

// The order is the interface: entries 0 to 2 are those of FUnknown, then come addRect 3, getCount
// 4, getRect 5 and getBounds 6, the numbers the test above uses for the same interface. A swapped
// pair would still compile, as the casts drop the types.
const void* const kHostDirtyRectListTable[] = {
    reinterpret_cast<const void*>(&HostDirtyRectList::queryInterface),
    reinterpret_cast<const void*>(&HostDirtyRectList::addRef),
    reinterpret_cast<const void*>(&HostDirtyRectList::release),
    reinterpret_cast<const void*>(&HostDirtyRectList::addRect),
    reinterpret_cast<const void*>(&HostDirtyRectList::getCount),
    reinterpret_cast<const void*>(&HostDirtyRectList::getRect),
    reinterpret_cast<const void*>(&HostDirtyRectList::getBounds),
};

TEST(HostCalls, libraryCallsAHostMadeDirtyRectList) {
  HostDirtyRectList host{kHostDirtyRectListTable, {}, 0};
  IDirtyRectList* list = reinterpret_cast<IDirtyRectList*>(&host);

  list->addRect({10, 20, 30, 40});
  list->addRect({50, 60, 70, 80});
  EXPECT_EQ(2, list->getCount());
  // The call without a result pointer goes through the convenience overload, which has to supply
  // the record and pass its address to slot 5.
  EXPECT_EQ((VRect<double>{50, 60, 70, 80}), list->getRect(1));
  EXPECT_EQ((VRect<double>{10, 20, 30, 40}), list->getRect(0));
  EXPECT_EQ((VRect<double>{-1, -2, 100, 200}), list->getBounds());
}

// Records which IDrawRecorder slot ran and with what.
class FakeRecorder : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IDrawRecorder>,
                                                          Indirectly<IDrawDevice>> {
 public:
  int slot = -1;
  double number = 0;
  uint32 word = 0;
  const void* pointer = nullptr;

  // Keeps the last call and answers 100 plus the slot number, so a call that landed in the wrong
  // slot shows in the result as well as in the fields. The defaults clear what a method does not
  // pass, so no value of an earlier call survives.
  ResultCode hit(int s, double n = 0, uint32 w = 0, const void* p = nullptr) {
    slot = s;
    number = n;
    word = w;
    pointer = p;
    return 100 + s;
  }

  // Takes one coordinate from each point, so both references must arrive: with a (1, 2) and b (3,
  // 4) the number is 1 + 4 = 5.
  ResultCode drawLine(const VPoint<double>& a, const VPoint<double>& b) override { return hit(3, a.x + b.y); }
  ResultCode drawRect(const VRect<double>& r, uint8 m) override { return hit(4, r.width, m); }
  ResultCode drawEllipse(const VRect<double>& r, uint8 m) override { return hit(5, r.height, m); }
  ResultCode drawPath(IGraphicsPath* p, uint8 m, const Geometry::VTransform<double>* t) override {
    return hit(6, t ? t->dx : 0, m, p);
  }
  // Colour and alignment are folded into one word by exclusive or: 0xFF00FF00 ^ 1 gives the
  // 0xFF00FF01 the test expects. The font is not recorded.
  ResultCode drawString(const char16* text, const VRect<double>& r, IFontFace*, ColorARGB c, uint32 a) override {
    return hit(7, r.x, c ^ a, text);
  }
  ResultCode drawBitmap(IBitmap* b, const VRect<double>& s, const VPoint<double>& d, double alpha) override {
    return hit(8, s.x + d.y + alpha, 0, b);
  }
  ResultCode drawBitmapStretched(IBitmap* b, const VRect<double>& d, double alpha) override {
    return hit(9, d.width + alpha, 0, b);
  }
  ResultCode clearRect(const VRect<double>& r) override { return hit(10, r.y); }
  ResultCode setDrawAntialiased(bool on) override { return hit(11, 0, on ? 1 : 0); }
  ResultCode setPenColor(ColorARGB c) override { return hit(12, 0, c); }
  ResultCode setPenWidth(double w) override { return hit(13, w); }
  ResultCode setLineStyle(const LineStyle& s) override { return hit(14, s.miterLimit, s.dashCount); }
  ResultCode setBrushColor(ColorARGB c) override { return hit(15, 0, c); }
  ResultCode concatTransformMatrix(const Geometry::VTransform<double>& t) override { return hit(16, t.yx); }
  ResultCode setClip(const VRect<double>& r) override { return hit(17, r.x); }
  ResultCode saveGlobalState() override { return hit(18); }
  ResultCode restoreGlobalState() override { return hit(19); }
  // Returns a pointer, so it has no room for the 100 + slot answer; the test checks for null and
  // then looks at the fields.
  IFastLines* createFastLines(uint32 count) override {
    hit(20, 0, count);
    return nullptr;
  }
  ResultCode drawFastLines(IFastLines* l) override { return hit(21, 0, 0, l); }
  IFastRects* createFastRects(uint32 count) override {
    hit(22, 0, count);
    return nullptr;
  }
  ResultCode drawFastRects(IFastRects* r, uint8 m) override { return hit(23, 0, m, r); }
  ResultCode getFontMetrics(IFontFace* f, FontMetrics* out) override {
    out->capHeight = 7.5;
    return hit(24, 0, 0, f);
  }
  ResultCode getStringWidth(IFontFace*, const char16* text, double* w) override {
    *w = 42;
    return hit(25, 0, 0, text);
  }
  ResultCode getStringExtent(IFontFace*, const char16* text, VRect<double>* out) override {
    *out = {0, 0, 12, 34};
    return hit(26, 0, 0, text);
  }
  ResultCode getDrawData(IDrawData* d, FUnknown* c) override { return hit(27, 0, 0, d ? (const void*)d : c); }
  ResultCode writeRecording(IBStream* s, FUnknown* c) override { return hit(28, 0, 0, s ? (const void*)s : c); }
};

TEST(HostCalls, recorderAnswersEveryDrawDeviceSlotInPlace) {
  FakeRecorder* recorder = new FakeRecorder;
  void* table = static_cast<IDrawRecorder*>(recorder);
  int token;
  // Stands in for object arguments such as paths, bitmaps and batches. The recorder keeps or
  // ignores these pointers and never looks behind them, so the address of an int will do.
  const void* marker = &token;
  const VPoint<double> a{1, 2}, b{3, 4};
  const VRect<double> r{5, 6, 7, 8};
  // The distinct values sit in yx (9) and dx (11), the two elements the recorder reads.
  const Geometry::VTransform<double> t{1, 0, 9, 1, 11, 0};
  LineStyle style;
  style.miterLimit = 4;
  style.dashCount = 2;
  const char16* text = L"text";

  struct Expect {
    int slot;
    ResultCode result;
    double number;
    uint32 word;
    const void* pointer;
  };
  auto check = [&](const Expect& e) {
    EXPECT_EQ(e.slot, recorder->slot);
    EXPECT_EQ(e.number, recorder->number) << "slot " << e.slot;
    EXPECT_EQ(e.word, recorder->word) << "slot " << e.slot;
    EXPECT_EQ(e.pointer, recorder->pointer) << "slot " << e.slot;
    // Skipped for a 0 result, which the test passes for the slots that return a pointer.
    if (e.result) EXPECT_EQ(e.result, 100 + e.slot);
  };

  // The call runs while the braces are filled, before check reads the recorder's fields, so each
  // such line checks the call it contains.
  check({3, callSlot<ResultCode>(table, 3, &a, &b), 5, 0, nullptr});
  check({4, callSlot<ResultCode>(table, 4, &r, uint8(kDrawFill)), 7, 2, nullptr});
  check({5, callSlot<ResultCode>(table, 5, &r, uint8(kDrawFrame)), 8, 1, nullptr});
  check({6, callSlot<ResultCode>(table, 6, marker, uint8(kDrawEvenOdd), &t), 11, 4, marker});
  // Counting `this`, the call has six arguments. On x64 Windows the last two, colour and
  // alignment, travel on the stack, so this line covers that part of the convention.
  check({7, callSlot<ResultCode>(table, 7, text, &r, nullptr, 0xFF00FF00u, uint32(kAlignLeft)), 5, 0xFF00FF01u, text});
  check({8, callSlot<ResultCode>(table, 8, marker, &r, &b, 0.5), 9.5, 0, marker});
  check({9, callSlot<ResultCode>(table, 9, marker, &r, 0.25), 7.25, 0, marker});
  check({10, callSlot<ResultCode>(table, 10, &r), 6, 0, nullptr});
  check({11, callSlot<ResultCode>(table, 11, true), 0, 1, nullptr});
  check({12, callSlot<ResultCode>(table, 12, 0x80FF0000u), 0, 0x80FF0000u, nullptr});
  check({13, callSlot<ResultCode>(table, 13, 2.5), 2.5, 0, nullptr});
  check({14, callSlot<ResultCode>(table, 14, &style), 4, 2, nullptr});
  check({15, callSlot<ResultCode>(table, 15, 0xFF0000FFu), 0, 0xFF0000FFu, nullptr});
  check({16, callSlot<ResultCode>(table, 16, &t), 9, 0, nullptr});
  check({17, callSlot<ResultCode>(table, 17, &r), 5, 0, nullptr});
  check({18, callSlot<ResultCode>(table, 18), 0, 0, nullptr});
  check({19, callSlot<ResultCode>(table, 19), 0, 0, nullptr});
  EXPECT_EQ(nullptr, callSlot<void*>(table, 20, 17u));
  check({20, 0, 0, 17, nullptr});
  check({21, callSlot<ResultCode>(table, 21, marker), 0, 0, marker});
  EXPECT_EQ(nullptr, callSlot<void*>(table, 22, 19u));
  check({22, 0, 0, 19, nullptr});
  check({23, callSlot<ResultCode>(table, 23, marker, uint8(3)), 0, 3, marker});

  FontMetrics metrics;
  check({24, callSlot<ResultCode>(table, 24, marker, &metrics), 0, 0, marker});
  EXPECT_EQ(7.5, metrics.capHeight);
  double width = 0;
  check({25, callSlot<ResultCode>(table, 25, marker, text, &width), 0, 0, text});
  EXPECT_EQ(42, width);
  VRect<double> extent;
  check({26, callSlot<ResultCode>(table, 26, marker, text, &extent), 0, 0, text});
  EXPECT_EQ((VRect<double>{0, 0, 12, 34}), extent);
  check({27, callSlot<ResultCode>(table, 27, marker, nullptr), 0, 0, marker});
  check({28, callSlot<ResultCode>(table, 28, marker, nullptr), 0, 0, marker});

  void* asDevice = nullptr;
  EXPECT_EQ(S_OK, callSlot<ResultCode>(table, 0, fuidData(IDrawDevice::iid), &asDevice));
  // The device interface is the base of the recorder interface and shares its table, so the query
  // gives the same address. It also added a reference, which is why two releases are needed to
  // reach 0.
  EXPECT_EQ(table, asDevice);
  callSlot<uint32>(table, 2);
  EXPECT_EQ(0u, callSlot<uint32>(table, 2));
}

class FakeDrawData : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IDrawData>> {
 public:
  IString* getItemText(uint32) override { return nullptr; }
  uint32 getItemCount() override { return 9; }
  VSize<double>* getSize(VSize<double>* result) override {
    *result = {800, 600};
    return result;
  }
  using IDrawData::getSize;
  VRect<double>* getBounds(VRect<double>* result) override {
    *result = {-5, -6, 810, 620};
    return result;
  }
  using IDrawData::getBounds;
  // True for 0 to 8, so the test asks on both sides of the edge, 8 and 9.
  bool hasItem(uint32 index) override { return index < 9; }
};

TEST(HostCalls, drawDataRecordResults) {
  FakeDrawData* data = new FakeDrawData;
  void* table = static_cast<IDrawData*>(data);
  EXPECT_EQ(9u, callSlot<uint32>(table, 4));
  EXPECT_EQ((VSize<double>{800, 600}), callSlotReturningRecord<VSize<double>>(table, 5));
  EXPECT_EQ((VRect<double>{-5, -6, 810, 620}), callSlotReturningRecord<VRect<double>>(table, 6));
  EXPECT_TRUE(callSlot<bool>(table, 7, 8u));
  EXPECT_FALSE(callSlot<bool>(table, 7, 9u));
  data->release();
}

// A composition swap chain whose paint slot hands the rectangle to the
// client's callback, as the library's does.
class FakeCompositionSwapChain
    : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IDirectCompositionSwapChain>> {
 public:
  // The rectangle is declared by value but has 16 bytes, so the compiled method receives the
  // address of the caller's copy, and the same happens again in the call to onPaint. S_FALSE is an
  // answer the test can tell from a plain 0.
  int32 paint(Geometry::VRect<int32> rect, IDirectCompositionSwapChainPaintCallback& callback) override {
    callback.onPaint(nullptr, rect);
    return S_FALSE;
  }
  ResultCode scroll(Geometry::VRect<int32> rect, VPoint<int32> d) override {
    scrolled = rect;
    delta = d;
    return S_OK;
  }
  ResultCode setOpacity(float o, float d) override {
    opacity = o;
    duration = d;
    return S_OK;
  }
  // This method and the two after it answer with their arguments, so the result alone shows that
  // they arrived: a position (3, 4) gives 34, a size (5, 6) gives 56.
  ResultCode setZOrder(int32 z) override { return z; }
  ResultCode setPosition(const VPoint<int32>* p) override { return p->x * 10 + p->y; }
  ResultCode setSize(const VSize<int32>* s) override { return s->width * 10 + s->height; }
  ResultCode commit() override { return 77; }

  Geometry::VRect<int32> scrolled;
  VPoint<int32> delta;
  float opacity = 0, duration = 0;
};

// A paint callback as a host lays it out: one slot 0, the rectangle arriving
// by address (an aggregate larger than 8 bytes).
struct HostPaintCallback {
  const void* const* table;
  Geometry::VRect<int32> painted;
  // Copies the rectangle, since the address may point to a temporary that ends with the call.
  static void onPaint(HostPaintCallback* self, IDrawDevice*, const Geometry::VRect<int32>* rect) {
    self->painted = *rect;
  }
};
// The callback interface has no FUnknown part: onPaint itself is entry 0.
const void* const kHostPaintCallbackTable[] = {reinterpret_cast<const void*>(&HostPaintCallback::onPaint)};

TEST(HostCalls, compositionSwapChainTakesRecordsByValueAsWindowsPassesThem) {
  FakeCompositionSwapChain* chain = new FakeCompositionSwapChain;
  void* table = static_cast<IDirectCompositionSwapChain*>(chain);
  HostPaintCallback callback{kHostPaintCallbackTable, {}};

  Geometry::VRect<int32> rect{1, 2, 300, 400};
  Geometry::VRect<int32> copy = rect;  // the caller's copy, passed by address
  // The call goes out and comes back: slot 3 of the chain receives the address of copy, and its
  // paint calls the host's table in turn, where onPaint fills painted.
  EXPECT_EQ(S_FALSE, callSlot<int32>(table, 3, &copy, &callback));
  EXPECT_EQ(rect, callback.painted);

  // An 8-byte point travels by value in one register.
  VPoint<int32> delta{-3, 7};
  // memcpy takes the point's bytes as they lie in memory, both 32-bit halves with the sign of -3,
  // without breaking the aliasing rules.
  uint64 packedDelta;
  std::memcpy(&packedDelta, &delta, 8);
  EXPECT_EQ(S_OK, callSlot<ResultCode>(table, 4, &copy, packedDelta));
  EXPECT_EQ(rect, chain->scrolled);
  EXPECT_EQ(delta, chain->delta);

  // Passed as float and not widened to double: a callee that reads a float would otherwise find
  // the wrong bits.
  EXPECT_EQ(S_OK, callSlot<ResultCode>(table, 5, 0.5f, 0.25f));
  EXPECT_EQ(0.5f, chain->opacity);
  EXPECT_EQ(0.25f, chain->duration);
  EXPECT_EQ(-4, callSlot<ResultCode>(table, 6, int32(-4)));
  const VPoint<int32> position{3, 4};
  EXPECT_EQ(34, callSlot<ResultCode>(table, 7, &position));
  const VSize<int32> size{5, 6};
  EXPECT_EQ(56, callSlot<ResultCode>(table, 8, &size));
  EXPECT_EQ(77, callSlot<ResultCode>(table, 9));
  chain->release();
}

}  // namespace
}  // namespace Malvor
