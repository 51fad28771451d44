/*
 * Each fake keeps a plain reference to the factory or to its log, so calls on font families, paths
 * and accessors end up in the public members that a test reads afterwards. Fonts run from
 * findFamily to createFontFace, paths from createGraphicsPath through beginEdit to the figure
 * calls, and log lines stand in the order of the calls. Because of those references the factory
 * must outlive the objects it hands out. Bitmap streams are read to the end and kept, though no
 * bitmap is ever made from them.
 */
#include "tests/graphics/recorder/fake_target_factory.h"

#include "foundation/ibstream.h"
#include "foundation/utf.h"

#include <cstdio>
#include <map>

namespace Malvor {
namespace TestSupport {

using namespace Graphics;

namespace {

// %g keeps six significant digits and drops trailing zeros, so (10, 20.5) gives "10,20.5" while
// 1234567 would show as 1.23457e+06; expected log lines must be written to match.
std::string pt(const Geometry::VPoint<double>& p) {
  char text[64];
  std::snprintf(text, sizeof text, "%g,%g", p.x, p.y);
  return text;
}

class FakeBitmapFactory : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IBitmapFactory>> {
 public:
  explicit FakeBitmapFactory(FakeTargetFactory& owner) : owner(owner) {}
  IBitmap* createBitmapFromFile(FUnknown*) override { return nullptr; }
  IBitmap* createBitmapFromStream(IBStream* stream) override {
    std::string bytes;
    char buffer[256];
    int32 n = 0;
    while (stream && stream->read(buffer, sizeof buffer, &n) == S_OK && n > 0) bytes.append(buffer, size_t(n));
    owner.bitmapStreams.push_back(bytes);
    return nullptr;
  }
  IBitmap* createBitmap(const Geometry::VSize<double>&) override { return nullptr; }
  ResultCode getCodecs(IObjectList*) override { return E_NOTIMPL; }
  FakeTargetFactory& owner;
};

class FakeFamily;

class FakeFace : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IFontFace>> {
 public:
  FakeFace(IFontDescription* family, double size, uint32 style)
      : family(IPtr<IFontDescription>::share(family)), size(size), style(style) {}
  IFontDescription* getDescription() override { return family.get(); }
  ResultCode getMetrics(FontMetrics*) override { return E_NOTIMPL; }
  double getSize() override { return size; }
  uint32 getStyle() override { return style; }
  ResultCode getStringWidth(const char16*, double*) override { return E_NOTIMPL; }
  ResultCode getFontMetricsOnDevice(IDrawDevice*, FontMetrics*) override { return E_NOTIMPL; }
  ResultCode getStringExtentOnDevice(IDrawDevice*, const char16*, Geometry::VRect<double>*) override {
    return E_NOTIMPL;
  }
  ResultCode getStringWidthOnDevice(IDrawDevice*, const char16*, double*) override { return E_NOTIMPL; }
  IPtr<IFontDescription> family;
  double size;
  uint32 style;
};

class FakeFamily : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IFontDescription>> {
 public:
  FakeFamily(FakeTargetFactory& owner, const std::string& name) : owner(owner), name(Core::utf8ToUtf16(name)) {}
  const char16* getName() override { return name.c_str(); }
  IFontFace* createFontFace(double size, uint32 style) override {
    char text[96];
    std::snprintf(text, sizeof text, "createFontFace %g %u", size, unsigned(style));
    owner.log.push_back(text);
    return new FakeFace(this, size, style);
  }
  FakeTargetFactory& owner;
  std::wstring name;
};

class FakeCollection : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IFontCollection>> {
 public:
  explicit FakeCollection(FakeTargetFactory& owner) : owner(owner) {}
  // Counts the families findFamily has made so far, not the names in owner.families: before the
  // first successful lookup it is 0.
  int32 getCount() override { return int32(made.size()); }
  IFontDescription* getFamily(int32) override { return nullptr; }
  IFontDescription* findFamily(const char16* name) override {
    const std::string key = Core::utf16ToUtf8(name);
    owner.log.push_back("findFamily " + key);
    // The set is consulted on each call, so a test may change it at any time. A miss is logged but
    // leaves no entry in made.
    if (!owner.families.count(key)) return nullptr;
    // operator[] puts in a null pointer for a new name, which the next line fills. Later lookups
    // get the same object, and made keeps it alive for the raw pointer returned.
    IPtr<IFontDescription>& family = made[key];
    if (!family) family = IPtr<IFontDescription>(new FakeFamily(owner, key));
    return family.get();
  }
  ResultCode addFontFiles(FUnknown*) override { return E_NOTIMPL; }
  FakeTargetFactory& owner;
  std::map<std::string, IPtr<IFontDescription>> made;
};

class FakeAccessor
    : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IGraphicsPathAccessor>> {
 public:
  explicit FakeAccessor(std::vector<std::string>& log) : log(log) {}
  // Editing ends when the last reference to the accessor goes, so a caller that holds on to it
  // gets its endEdit line after later entries.
  ~FakeAccessor() override { log.push_back("endEdit"); }
  ResultCode beginFigure(const Geometry::VPoint<double>& start, bool filled) override {
    return note("beginFigure " + pt(start) + (filled ? " filled" : ""));
  }
  ResultCode closeFigure(bool closed) override { return note(closed ? "closeFigure closed" : "closeFigure open"); }
  ResultCode addLine(const Geometry::VPoint<double>& to) override { return note("addLine " + pt(to)); }
  ResultCode addBezier(const Geometry::VPoint<double>& c1, const Geometry::VPoint<double>& c2,
                       const Geometry::VPoint<double>& to) override {
    return note("addBezier " + pt(c1) + " " + pt(c2) + " " + pt(to));
  }
  ResultCode addQuadBezier(const Geometry::VPoint<double>& c, const Geometry::VPoint<double>& to) override {
    return note("addQuadBezier " + pt(c) + " " + pt(to));
  }
  ResultCode addArc(const Geometry::VRect<double>&, double, double) override { return note("addArc"); }
  ResultCode addPath(IGraphicsPath*, const Geometry::VTransform<double>*) override { return note("addPath"); }

 private:
  ResultCode note(std::string line) {
    log.push_back(std::move(line));
    return S_OK;
  }
  std::vector<std::string>& log;
};

class FakePath : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IGraphicsPath>> {
 public:
  explicit FakePath(std::vector<std::string>& log) : log(log) {}
  IGraphicsPathAccessor* beginEdit() override {
    log.push_back("beginEdit");
    return new FakeAccessor(log);
  }
  ResultCode getBounds(Geometry::VRect<double>&) override { return E_NOTIMPL; }
  IGraphicsPath* clone(const Geometry::VTransform<double>&) override { return nullptr; }
  std::vector<std::string>& log;
};

class FakeGradient : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IGradient>> {};

}  // namespace

// The fakes only store the reference here, so it does not matter that this object is still under
// construction.
FakeTargetFactory::FakeTargetFactory()
    : bitmaps(new FakeBitmapFactory(*this)), fonts(new FakeCollection(*this)) {}

FakeTargetFactory::~FakeTargetFactory() = default;

// The flag is read on each call, so a test can take the bitmap factory away after construction.
IBitmapFactory* FakeTargetFactory::getBitmapFactory() { return withBitmapFactory ? bitmaps.get() : nullptr; }

IFontCollection* FakeTargetFactory::getFontCollection() { return withFontCollection ? fonts.get() : nullptr; }

IGraphicsPath* FakeTargetFactory::createGraphicsPath() {
  log.push_back("createGraphicsPath");
  return new FakePath(log);
}

// Colours are padded to eight hex digits: 0xFFFF0000 at 0 and 0x800000FF at 1 give "createGradient
// FFFF0000@0 800000FF@1". With a count of 0 neither array is touched. The line is logged even when
// makesGradients is false and the answer is null.
IGradient* FakeTargetFactory::createGradient(uint32 count, const ColorARGB* colors, const double* positions) {
  std::string line = "createGradient";
  for (uint32 i = 0; i < count; ++i) {
    char text[48];
    std::snprintf(text, sizeof text, " %08X@%g", unsigned(colors[i]), positions[i]);
    line += text;
  }
  log.push_back(line);
  return makesGradients ? new FakeGradient() : nullptr;
}

}  // namespace TestSupport
}  // namespace Malvor
