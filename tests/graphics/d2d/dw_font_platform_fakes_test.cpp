// DirectWrite faces over platform objects that behave like older or broken
// systems: a font without IDWriteFont1, a font whose design units per em are
// 0, and a family name too long for a LOGFONTW.
#include "graphics/d2d/dw_design_metrics.h"
#include "platform/com_adopt.h"
#include "tests/graphics/d2d/dwrite_fixture.h"

#include <cmath>
#include <cstring>
#include <cwchar>

namespace Malvor {
namespace {

using namespace Graphics;
using Microsoft::WRL::ComPtr;

// Passes every call to a real font but answers only IUnknown and
// IDWriteFont, optionally reporting 0 design units per em.
class OldSystemFont : public IDWriteFont {
 public:
  // The ComPtr member takes a reference of its own on the real font, so the caller keeps its
  // reference and still has to release it.
  OldSystemFont(IDWriteFont* real, bool zeroUnitsPerEm) : real(real), zeroUnitsPerEm(zeroUnitsPerEm) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** obj) override {
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IDWriteFont)) {
      // The reference is added before the pointer goes out, because the caller of QueryInterface
      // releases what it gets.
      AddRef();
      *obj = static_cast<IDWriteFont*>(this);
      return S_OK;
    }
    *obj = nullptr;
    // A request for IDWriteFont1 ends here, which is how code that probes for the newer interface
    // meets a system without it.
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is copied to a local because the member no longer exists after `delete this`.
    ULONG n = --references;
    if (n == 0) delete this;
    return n;
  }
  HRESULT STDMETHODCALLTYPE GetFontFamily(IDWriteFontFamily** family) override { return real->GetFontFamily(family); }
  DWRITE_FONT_WEIGHT STDMETHODCALLTYPE GetWeight() override { return real->GetWeight(); }
  DWRITE_FONT_STRETCH STDMETHODCALLTYPE GetStretch() override { return real->GetStretch(); }
  DWRITE_FONT_STYLE STDMETHODCALLTYPE GetStyle() override { return real->GetStyle(); }
  WINBOOL STDMETHODCALLTYPE IsSymbolFont() override { return real->IsSymbolFont(); }
  HRESULT STDMETHODCALLTYPE GetFaceNames(IDWriteLocalizedStrings** names) override { return real->GetFaceNames(names); }
  HRESULT STDMETHODCALLTYPE GetInformationalStrings(DWRITE_INFORMATIONAL_STRING_ID id,
                                                    IDWriteLocalizedStrings** strings, WINBOOL* exists) override {
    return real->GetInformationalStrings(id, strings, exists);
  }
  DWRITE_FONT_SIMULATIONS STDMETHODCALLTYPE GetSimulations() override { return real->GetSimulations(); }
  void STDMETHODCALLTYPE GetMetrics(DWRITE_FONT_METRICS* metrics) override {
    real->GetMetrics(metrics);
    // The real font fills the whole record first, so ascent, descent and the other values stay
    // genuine and only the divisor becomes 0.
    if (zeroUnitsPerEm) metrics->designUnitsPerEm = 0;
  }
  HRESULT STDMETHODCALLTYPE HasCharacter(UINT32 value, WINBOOL* exists) override {
    return real->HasCharacter(value, exists);
  }
  // The face that comes back is the real one, unwrapped, so the zero units per em show only
  // through this font's GetMetrics.
  HRESULT STDMETHODCALLTYPE CreateFontFace(IDWriteFontFace** face) override { return real->CreateFontFace(face); }

 private:
  ComPtr<IDWriteFont> real;
  bool zeroUnitsPerEm;
  // The count starts at 1 for whoever called new. That result has to be adopted; a ComPtr
  // constructed from the raw pointer would add a second reference and the object would never go
  // away.
  ULONG references = 1;
};

// A real family whose matching fonts come wrapped as OldSystemFont.
class OldSystemFamily : public IDWriteFontFamily {
 public:
  OldSystemFamily(IDWriteFontFamily* real, bool zeroUnitsPerEm) : real(real), zeroUnitsPerEm(zeroUnitsPerEm) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** obj) override {
    // IDWriteFontFamily derives from IDWriteFontList, so the family answers for both.
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IDWriteFontList) || iid == __uuidof(IDWriteFontFamily)) {
      AddRef();
      *obj = static_cast<IDWriteFontFamily*>(this);
      return S_OK;
    }
    *obj = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG n = --references;
    if (n == 0) delete this;
    return n;
  }
  HRESULT STDMETHODCALLTYPE GetFontCollection(IDWriteFontCollection** collection) override {
    return real->GetFontCollection(collection);
  }
  UINT32 STDMETHODCALLTYPE GetFontCount() override { return real->GetFontCount(); }
  HRESULT STDMETHODCALLTYPE GetFont(UINT32 index, IDWriteFont** font) override {
    // The inner call is an argument, so *font is already filled when the body of wrap reads it.
    return wrap(real->GetFont(index, font), font);
  }
  HRESULT STDMETHODCALLTYPE GetFamilyNames(IDWriteLocalizedStrings** names) override {
    return real->GetFamilyNames(names);
  }
  HRESULT STDMETHODCALLTYPE GetFirstMatchingFont(DWRITE_FONT_WEIGHT weight, DWRITE_FONT_STRETCH stretch,
                                                 DWRITE_FONT_STYLE style, IDWriteFont** font) override {
    return wrap(real->GetFirstMatchingFont(weight, stretch, style, font), font);
  }
  HRESULT STDMETHODCALLTYPE GetMatchingFonts(DWRITE_FONT_WEIGHT weight, DWRITE_FONT_STRETCH stretch,
                                             DWRITE_FONT_STYLE style, IDWriteFontList** fonts) override {
    // This list hands out the real fonts unwrapped. Only GetFont and GetFirstMatchingFont give an
    // OldSystemFont.
    return real->GetMatchingFonts(weight, stretch, style, fonts);
  }

 private:
  // Replaces the font a successful call returned by a wrapper around it and passes the result code
  // on. A failed call or a null font goes through untouched.
  HRESULT wrap(HRESULT hr, IDWriteFont** font) {
    if (SUCCEEDED(hr) && *font) {
      IDWriteFont* inner = *font;
      *font = new OldSystemFont(inner, zeroUnitsPerEm);
      // The wrapper holds its own reference by now, so the one that came from the real family is
      // given back. Releasing it before the wrapper exists could destroy the font.
      inner->Release();
    }
    return hr;
  }

  ComPtr<IDWriteFontFamily> real;
  bool zeroUnitsPerEm;
  ULONG references = 1;
};

class DWFontOnOtherSystemsTest : public TestSupport::DWriteTest {
 protected:
  // Gives null when the family is not installed or a call fails, so each test asserts the result
  // before wrapping it.
  ComPtr<IDWriteFontFamily> systemFamily(const char16* name) {
    ComPtr<IDWriteFontCollection> system;
    ComPtr<IDWriteFontFamily> family;
    UINT32 index = 0;
    BOOL exists = FALSE;
    // FindFamilyName also succeeds for a name it does not find and reports that through `exists`,
    // so both have to be checked before `index` means anything.
    if (SUCCEEDED(factory->GetSystemFontCollection(&system, FALSE)) &&
        SUCCEEDED(system->FindFamilyName(name, &index, &exists)) && exists)
      system->GetFontFamily(index, &family);
    return family;
  }
  // The name is passed separately from the family and need not be the family's own, which lets a
  // test put an invented name over a real font. The local description reference ends on return, so
  // the face has to keep what it needs.
  IPtr<IFontFace> faceOver(IDWriteFontFamily* family, const char16* name, double size) {
    IPtr<DWFontFamiliy> description(new DWFontFamiliy(factory.Get(), family, nullptr, String(name)));
    return IPtr<IFontFace>(description->createFontFace(size, 0));
  }
};

TEST_F(DWFontOnOtherSystemsTest, WithoutIDWriteFont1TheMaximumCharacterWidthIsUnknown) {
  ComPtr<IDWriteFontFamily> real = systemFamily(L"Liberation Sans");
  ASSERT_TRUE(real);
  // `old` takes over the single reference the wrapper starts with.
  auto old = adoptCom<IDWriteFontFamily>(new OldSystemFamily(real.Get(), false));
  IPtr<IFontFace> f = faceOver(old.Get(), L"Liberation Sans", 20);
  ASSERT_TRUE(f);
  FontMetrics m;
  ASSERT_EQ(f->getMetrics(&m), S_OK);
  // The ascent is 1854 design units of 2048 per em, so size 20 gives 1854 * 20 / 2048 =
  // 18.10546875.
  EXPECT_NEAR(m.ascent, 1854 * 20.0 / 2048, 1e-9);
  // A width of -1 stands for unknown, while the other metrics are still delivered.
  EXPECT_EQ(m.maxCharWidth, -1.0);
}

TEST_F(DWFontOnOtherSystemsTest, AFontWithoutUnitsPerEmMeasuresNothing) {
  ComPtr<IDWriteFontFamily> real = systemFamily(L"Liberation Sans");
  ASSERT_TRUE(real);
  auto broken = adoptCom<IDWriteFontFamily>(new OldSystemFamily(real.Get(), true));
  IPtr<IFontFace> f = faceOver(broken.Get(), L"Liberation Sans", 20);
  ASSERT_TRUE(f);
  FontMetrics m;
  // S_FALSE is a success code, so SUCCEEDED would not tell this answer from S_OK; the tests
  // compare the exact value.
  EXPECT_EQ(f->getMetrics(&m), S_FALSE);
  QueryPtr<IGlyphMetrics> glyphs(f.get());
  double box[4] = {};
  EXPECT_EQ(glyphs->getGlyphBoundsPerEm(' ', box), S_FALSE);
  EXPECT_EQ(glyphs->getGlyphBounds('A', box), S_FALSE);
  FontMetrics onDevice;
  // With no device the face measures itself. The call has to report S_OK and a finite ascent
  // although getMetrics above gave S_FALSE, so no division by 0 may show through.
  EXPECT_EQ(f->getFontMetricsOnDevice(nullptr, &onDevice), S_OK);
  EXPECT_TRUE(std::isfinite(onDevice.ascent));

  DWDesignMetrics design;
  ComPtr<IDWriteFont> font;
  // The font is fetched through the wrapping family, so it is an OldSystemFont that reports 0
  // units per em.
  ASSERT_EQ(broken->GetFirstMatchingFont(DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STRETCH_NORMAL,
                                         DWRITE_FONT_STYLE_NORMAL, &font),
            S_OK);
  EXPECT_FALSE(readDesignMetrics(font.Get(), design));
  EXPECT_FALSE(readDesignMetrics(nullptr, design));
}

TEST_F(DWFontOnOtherSystemsTest, ALongFamilyNameIsCutToWhatALogFontHolds) {
  ComPtr<IDWriteFontFamily> real = systemFamily(L"Liberation Sans");
  ASSERT_TRUE(real);
  // The name has 46 characters, while a LOGFONTW holds LF_FACESIZE = 32 with the terminating zero.
  const char16 longName[] = L"An Invented Family Name Longer Than Thirty-One";
  IPtr<IFontFace> f = faceOver(real.Get(), longName, 12);
  ASSERT_TRUE(f);
  LOGFONTW lf;
  ASSERT_EQ(QueryPtr<ID2DFontFace>(f.get())->getLogFont(&lf), S_OK);
  // A length of exactly 31 shows both that the name was cut and that it was terminated; the kept
  // part ends with the space after "Longer".
  EXPECT_EQ(std::wcslen(lf.lfFaceName), size_t(LF_FACESIZE - 1));
  EXPECT_EQ(std::wmemcmp(lf.lfFaceName, longName, LF_FACESIZE - 1), 0);
}

}  // namespace
}  // namespace Malvor
