#include "tests/graphics/d2d/dwrite_fixture.h"

#include "platform/com_adopt.h"

#include <cmath>
#include <cstring>
#include <cwchar>

namespace Malvor {
namespace {

using namespace Graphics;
using TestSupport::DWriteTest;

using DWFontFaceTest = DWriteTest;

TEST_F(DWFontFaceTest, LogFontOfTheFace) {
  struct Case {
    double size;
    uint32 style;
    LONG height;
    LONG weight;
    BYTE italic;
    BYTE underline;
  };
  // The height is the negated size with its fraction cut off: 12.9 gives -12, not -13. A negative
  // lfHeight asks GDI for a character height instead of a cell height. Bold maps to weight 700,
  // everything else to 400.
  for (const Case& c : {Case{12, kFontBold | kFontItalic, -12, 700, 1, 0}, Case{12.9, kFontUnderline, -12, 400, 0, 1},
                        Case{30, 0, -30, 400, 0, 0}}) {
    IPtr<IFontFace> f = face(L"Liberation Sans", c.size, c.style);
    ASSERT_TRUE(f);
    LOGFONTW lf;
    // The structure is filled with a non-zero pattern so that a field which getLogFont leaves
    // unwritten fails the checks for 0 below.
    std::memset(&lf, 0x5A, sizeof(lf));
    ASSERT_EQ(native(f.get())->getLogFont(&lf), S_OK);
    EXPECT_STREQ(lf.lfFaceName, L"Liberation Sans");
    EXPECT_EQ(lf.lfHeight, c.height) << c.size;
    EXPECT_EQ(lf.lfWidth, 0);
    EXPECT_EQ(lf.lfEscapement, 0);
    EXPECT_EQ(lf.lfOrientation, 0);
    EXPECT_EQ(lf.lfWeight, c.weight);
    EXPECT_EQ(lf.lfItalic, c.italic);
    EXPECT_EQ(lf.lfUnderline, c.underline);
    EXPECT_EQ(lf.lfStrikeOut, 0);
    EXPECT_EQ(lf.lfCharSet, DEFAULT_CHARSET);
    EXPECT_EQ(lf.lfOutPrecision, 0);
    EXPECT_EQ(lf.lfClipPrecision, 0);
    EXPECT_EQ(lf.lfQuality, PROOF_QUALITY);
    EXPECT_EQ(lf.lfPitchAndFamily, 0);
  }
  IPtr<IFontFace> f = face(L"Liberation Sans", 12);
  // A null target is refused with an error code.
  EXPECT_EQ(native(f.get())->getLogFont(nullptr), E_INVALIDARG);
}

TEST_F(DWFontFaceTest, AlignmentBitsReachTheTextFormat) {
  struct Case {
    int32 alignment;
    DWRITE_TEXT_ALIGNMENT text;
    DWRITE_PARAGRAPH_ALIGNMENT paragraph;
  };
  IPtr<IFontFace> f = face(L"Liberation Sans", 12);
  ASSERT_TRUE(f);
  // The format is fetched once and read after every change, so setAlignment has to alter this
  // object in place; replacing it with a new one would fail the checks.
  IDWriteTextFormat* format = native(f.get())->getTextFormat();
  ASSERT_NE(format, nullptr);
  // With no bit set for an axis the text is centred on it. When both bits of an axis are set, left
  // wins over right and top wins over bottom, so all four bits together give LEADING and NEAR.
  for (const Case& c : {
           Case{0, DWRITE_TEXT_ALIGNMENT_CENTER, DWRITE_PARAGRAPH_ALIGNMENT_CENTER},
           Case{kAlignLeft | kAlignRight, DWRITE_TEXT_ALIGNMENT_LEADING, DWRITE_PARAGRAPH_ALIGNMENT_CENTER},
           Case{kAlignRight, DWRITE_TEXT_ALIGNMENT_TRAILING, DWRITE_PARAGRAPH_ALIGNMENT_CENTER},
           Case{kAlignTop, DWRITE_TEXT_ALIGNMENT_CENTER, DWRITE_PARAGRAPH_ALIGNMENT_NEAR},
           Case{kAlignBottom | kAlignRight, DWRITE_TEXT_ALIGNMENT_TRAILING, DWRITE_PARAGRAPH_ALIGNMENT_FAR},
           Case{kAlignLeft | kAlignRight | kAlignTop | kAlignBottom, DWRITE_TEXT_ALIGNMENT_LEADING,
                DWRITE_PARAGRAPH_ALIGNMENT_NEAR},
       }) {
    native(f.get())->setAlignment(c.alignment);
    EXPECT_EQ(format->GetTextAlignment(), c.text) << c.alignment;
    EXPECT_EQ(format->GetParagraphAlignment(), c.paragraph) << c.alignment;
  }
}

TEST_F(DWFontFaceTest, TheSameAlignmentTwiceSetsTheFormatOnce) {
  IPtr<IFontFace> f = face(L"Liberation Sans", 12);
  ASSERT_TRUE(f);
  IPtr<ID2DFontFace> n = native(f.get());
  n->setAlignment(kAlignRight);
  // The format is changed behind the face's back. If the repeated setAlignment below wrote to the
  // format again, this LEADING would turn into TRAILING.
  n->getTextFormat()->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
  n->setAlignment(kAlignRight);
  EXPECT_EQ(n->getTextFormat()->GetTextAlignment(), DWRITE_TEXT_ALIGNMENT_LEADING);
  // Going to another value and back makes both calls real changes, so the format is written again
  // and ends as TRAILING.
  n->setAlignment(kAlignLeft);
  n->setAlignment(kAlignRight);
  EXPECT_EQ(n->getTextFormat()->GetTextAlignment(), DWRITE_TEXT_ALIGNMENT_TRAILING);
}

TEST_F(DWFontFaceTest, FormatOfTheFaceDoesNotWrap) {
  IPtr<IFontFace> f = face(L"DejaVu Serif", 14, kFontItalic);
  ASSERT_TRUE(f);
  IDWriteTextFormat* format = native(f.get())->getTextFormat();
  // A new DirectWrite text format wraps by default, so the face has to have switched this off
  // itself.
  EXPECT_EQ(format->GetWordWrapping(), DWRITE_WORD_WRAPPING_NO_WRAP);
  EXPECT_EQ(format->GetFontSize(), 14.0f);
  EXPECT_EQ(format->GetFontStyle(), DWRITE_FONT_STYLE_ITALIC);
  EXPECT_EQ(format->GetFontWeight(), DWRITE_FONT_WEIGHT_NORMAL);
  EXPECT_EQ(format->GetFontStretch(), DWRITE_FONT_STRETCH_NORMAL);
  EXPECT_EQ(f->getSize(), 14.0);
  EXPECT_EQ(f->getStyle(), uint32(kFontItalic));
  EXPECT_STREQ(f->getDescription()->getName(), L"DejaVu Serif");
}

TEST_F(DWFontFaceTest, MetricsScaleTheDesignMetricsToTheSize) {
  IPtr<IFontFace> f = face(L"Liberation Sans", 20);
  ASSERT_TRUE(f);
  // Liberation Sans: 2048 units per em, ascent 1854, descent 434.
  FontMetrics m;
  ASSERT_EQ(f->getMetrics(&m), S_OK);
  // Design units become sizes by size / unitsPerEm: 1854 * 20 / 2048 is about 18.105, and for the
  // descent 434 * 20 / 2048 is about 4.238.
  EXPECT_NEAR(m.ascent, 1854 * 20.0 / 2048, 1e-9);
  EXPECT_NEAR(m.descent, 434 * 20.0 / 2048, 1e-9);
  EXPECT_GE(m.leading, 0);
  EXPECT_GT(m.capHeight, 0);
  // Capitals stay below the ascent, which would catch the two values being swapped.
  EXPECT_LT(m.capHeight, m.ascent);
  // Only IDWriteFont1 tells the glyph box (the platform here has it).
  EXPECT_GT(m.maxCharWidth, 0);
  // A second call must give the same answer as the first, whether the values are kept or computed
  // anew.
  FontMetrics again;
  ASSERT_EQ(f->getMetrics(&again), S_OK);
  EXPECT_EQ(again.ascent, m.ascent);
  EXPECT_EQ(f->getMetrics(nullptr), E_INVALIDARG);
}

TEST_F(DWFontFaceTest, StringWidthGrowsWithTheText) {
  IPtr<IFontFace> f = face(L"Liberation Sans", 16);
  ASSERT_TRUE(f);
  // empty starts at -1 so that the 0 expected for an empty string must have been written by the
  // call.
  double one = 0, two = 0, trailing = 0, empty = -1;
  ASSERT_EQ(f->getStringWidth(L"Hello", &one), S_OK);
  ASSERT_EQ(f->getStringWidth(L"HelloHello", &two), S_OK);
  ASSERT_EQ(f->getStringWidth(L"Hello  ", &trailing), S_OK);
  EXPECT_GT(one, 10);
  // The widths need not add up exactly where the two words meet, so half a unit of difference is
  // allowed.
  EXPECT_NEAR(two, 2 * one, 0.5);
  EXPECT_GT(trailing, one) << "trailing white space counts";
  EXPECT_EQ(f->getStringWidth(L"", &empty), S_OK);
  EXPECT_EQ(empty, 0);
  // The two null arguments are told apart: a missing text is a soft S_FALSE, a missing result
  // pointer is an error.
  EXPECT_EQ(f->getStringWidth(nullptr, &one), S_FALSE);
  EXPECT_EQ(f->getStringWidth(L"x", nullptr), E_INVALIDARG);
}

TEST_F(DWFontFaceTest, ALayoutTakesItsBoxOrAThousandSquare) {
  IPtr<IFontFace> f = face(L"Liberation Sans", 16);
  ASSERT_TRUE(f);
  Geometry::VSize<double> box{120, 40};
  auto boxed = adoptCom(native(f.get())->createTextLayout(L"Text", &box));
  auto unboxed = adoptCom(native(f.get())->createTextLayout(L"Text", nullptr));
  // AddRef returns the new count, so 2 means that exactly one reference existed before, the one
  // now held by boxed.
  EXPECT_EQ(boxed->AddRef(), 2u) << "the layout is the caller's alone";
  // Gives back the reference taken only to read the count.
  boxed->Release();
  ASSERT_TRUE(boxed && unboxed);
  EXPECT_EQ(boxed->GetMaxWidth(), 120.0f);
  EXPECT_EQ(boxed->GetMaxHeight(), 40.0f);
  EXPECT_EQ(unboxed->GetMaxWidth(), 1000.0f);
  EXPECT_EQ(unboxed->GetMaxHeight(), 1000.0f);
  // Without a text there is no layout, whatever the box is.
  EXPECT_EQ(native(f.get())->createTextLayout(nullptr, nullptr), nullptr);
}

TEST_F(DWFontFaceTest, GlyphBoxesInEmsAndAtTheSize) {
  IPtr<IFontFace> f = face(L"Liberation Sans", 24);
  ASSERT_TRUE(f);
  QueryPtr<IGlyphMetrics> glyphs(f.get());
  ASSERT_TRUE(glyphs);
  // The four numbers are left, top, width and height, measured from the baseline with y growing
  // downwards. That is why the top of a capital H is negative.
  double perEm[4] = {}, sized[4] = {};
  ASSERT_EQ(glyphs->getGlyphBoundsPerEm('H', perEm), S_OK);
  ASSERT_EQ(glyphs->getGlyphBounds('H', sized), S_OK);
  EXPECT_GT(perEm[2], 0.3);
  EXPECT_LT(perEm[2], 1.0);
  EXPECT_LT(perEm[1], 0) << "the box rises above the baseline";
  EXPECT_GT(perEm[3], 0.5);
  // The sized box is the per-em box times the font size: a width of 0.7 em would come back as 16.8
  // at size 24.
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(sized[i], perEm[i] * 24, 1e-9) << i;
  EXPECT_EQ(glyphs->getGlyphBounds('H', nullptr), E_INVALIDARG);
}

TEST_F(DWFontFaceTest, ASpaceHasTheFallbackBox) {
  IPtr<IFontFace> f = face(L"Liberation Sans", 24);
  ASSERT_TRUE(f);
  QueryPtr<IGlyphMetrics> glyphs(f.get());
  FontMetrics m;
  ASSERT_EQ(f->getMetrics(&m), S_OK);
  double widthOfX = 0;
  ASSERT_EQ(f->getStringWidth(L"X", &widthOfX), S_OK);
  // A space has no ink, so its box is put together from other values. The top lies ascent +
  // capHeight above the baseline, the width is that of "X", and the height adds the descent, so
  // the bottom edge ends at the descent. Metrics and string width are at size 24, hence each
  // division by 24 to get back to ems.
  double box[4] = {};
  ASSERT_EQ(glyphs->getGlyphBoundsPerEm(' ', box), S_OK);
  EXPECT_EQ(box[0], 0);
  EXPECT_NEAR(box[1], -(m.ascent + m.capHeight) / 24, 1e-9);
  EXPECT_NEAR(box[2], widthOfX / 24, 1e-9);
  EXPECT_NEAR(box[3], (m.ascent + m.capHeight + m.descent) / 24, 1e-9);
}

// A text format that forwards to a real one but reports the font size 0,
// which DirectWrite itself refuses to make.
class SizeZeroFormat : public IDWriteTextFormat {
 public:
  // The pointer is borrowed and not counted, so the real format must outlive this object.
  explicit SizeZeroFormat(IDWriteTextFormat* real) : real(real) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    // Only the two basic interfaces are answered. Code that asks for a newer text format interface
    // is turned away and has to work through the methods below.
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IDWriteTextFormat)) {
      *out = static_cast<IDWriteTextFormat*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++count; }
  // Reaching 0 deletes nothing, because the object lives on the stack of the test, which reads the
  // count at the end.
  ULONG STDMETHODCALLTYPE Release() override { return --count; }
  HRESULT STDMETHODCALLTYPE SetTextAlignment(DWRITE_TEXT_ALIGNMENT a) override { return real->SetTextAlignment(a); }
  HRESULT STDMETHODCALLTYPE SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT a) override {
    return real->SetParagraphAlignment(a);
  }
  HRESULT STDMETHODCALLTYPE SetWordWrapping(DWRITE_WORD_WRAPPING w) override { return real->SetWordWrapping(w); }
  HRESULT STDMETHODCALLTYPE SetReadingDirection(DWRITE_READING_DIRECTION d) override {
    return real->SetReadingDirection(d);
  }
  HRESULT STDMETHODCALLTYPE SetFlowDirection(DWRITE_FLOW_DIRECTION d) override { return real->SetFlowDirection(d); }
  HRESULT STDMETHODCALLTYPE SetIncrementalTabStop(FLOAT t) override { return real->SetIncrementalTabStop(t); }
  HRESULT STDMETHODCALLTYPE SetTrimming(const DWRITE_TRIMMING* t, IDWriteInlineObject* s) override {
    return real->SetTrimming(t, s);
  }
  HRESULT STDMETHODCALLTYPE SetLineSpacing(DWRITE_LINE_SPACING_METHOD m, FLOAT s, FLOAT b) override {
    return real->SetLineSpacing(m, s, b);
  }
  DWRITE_TEXT_ALIGNMENT STDMETHODCALLTYPE GetTextAlignment() override { return real->GetTextAlignment(); }
  DWRITE_PARAGRAPH_ALIGNMENT STDMETHODCALLTYPE GetParagraphAlignment() override {
    return real->GetParagraphAlignment();
  }
  DWRITE_WORD_WRAPPING STDMETHODCALLTYPE GetWordWrapping() override { return real->GetWordWrapping(); }
  DWRITE_READING_DIRECTION STDMETHODCALLTYPE GetReadingDirection() override { return real->GetReadingDirection(); }
  DWRITE_FLOW_DIRECTION STDMETHODCALLTYPE GetFlowDirection() override { return real->GetFlowDirection(); }
  FLOAT STDMETHODCALLTYPE GetIncrementalTabStop() override { return real->GetIncrementalTabStop(); }
  HRESULT STDMETHODCALLTYPE GetTrimming(DWRITE_TRIMMING* t, IDWriteInlineObject** s) override {
    return real->GetTrimming(t, s);
  }
  HRESULT STDMETHODCALLTYPE GetLineSpacing(DWRITE_LINE_SPACING_METHOD* m, FLOAT* s, FLOAT* b) override {
    return real->GetLineSpacing(m, s, b);
  }
  HRESULT STDMETHODCALLTYPE GetFontCollection(IDWriteFontCollection** c) override {
    return real->GetFontCollection(c);
  }
  UINT32 STDMETHODCALLTYPE GetFontFamilyNameLength() override { return real->GetFontFamilyNameLength(); }
  HRESULT STDMETHODCALLTYPE GetFontFamilyName(WCHAR* n, UINT32 s) override { return real->GetFontFamilyName(n, s); }
  DWRITE_FONT_WEIGHT STDMETHODCALLTYPE GetFontWeight() override { return real->GetFontWeight(); }
  DWRITE_FONT_STYLE STDMETHODCALLTYPE GetFontStyle() override { return real->GetFontStyle(); }
  DWRITE_FONT_STRETCH STDMETHODCALLTYPE GetFontStretch() override { return real->GetFontStretch(); }
  // The one property that is not forwarded: everything else answers as the real format does, so
  // only the size differs.
  FLOAT STDMETHODCALLTYPE GetFontSize() override { return 0.0f; }
  UINT32 STDMETHODCALLTYPE GetLocaleNameLength() override { return real->GetLocaleNameLength(); }
  HRESULT STDMETHODCALLTYPE GetLocaleName(WCHAR* n, UINT32 s) override { return real->GetLocaleName(n, s); }

  IDWriteTextFormat* real;
  // The 1 stands for the test itself. Once every other holder has let go, the count must be back
  // at this value.
  ULONG count = 1;
};

TEST_F(DWFontFaceTest, AFaceOfSizeZeroDividesByNothing) {
  // A space has an empty glyph box, so its bounds come from the width of "X"
  // per em: at a real size that width is positive...
  double box[4] = {};
  IPtr<IFontFace> twelve = face(L"Liberation Sans", 12);
  ASSERT_TRUE(twelve);
  ASSERT_EQ(QueryPtr<IGlyphMetrics>(twelve.get())->getGlyphBoundsPerEm(' ', box), S_OK);
  EXPECT_GT(box[2], 0);

  // ...and at size 0 it is 0, not a division by zero.
  SizeZeroFormat format(native(twelve.get())->getTextFormat());
  auto* description = static_cast<DWFontFamiliy*>(family(L"Liberation Sans"));
  IPtr<IFontFace> f(new DWFontFace(factory.Get(), description, &format, 0));
  ASSERT_EQ(f->getSize(), 0);
  // Starting from 1 shows that the zeros checked below are written by the call and not left over.
  double zero[4] = {1, 1, 1, 1};
  ASSERT_EQ(QueryPtr<IGlyphMetrics>(f.get())->getGlyphBoundsPerEm(' ', zero), S_OK);
  // A division by the size would leave an infinity or a NaN here, and isfinite catches both.
  for (double v : zero) EXPECT_TRUE(std::isfinite(v));
  EXPECT_EQ(zero[2], 0);
  double scaled[4] = {1, 1, 1, 1};
  ASSERT_EQ(QueryPtr<IGlyphMetrics>(f.get())->getGlyphBounds(' ', scaled), S_OK);
  for (double v : scaled) EXPECT_EQ(v, 0);
  FontMetrics m;
  // Metrics at size 0 are reported as S_FALSE, not as an error and not as S_OK.
  EXPECT_EQ(f->getMetrics(&m), S_FALSE);
  // The face has to be gone before the count is read, otherwise its own reference on the format
  // would still be included.
  f.reset();
  EXPECT_EQ(format.count, 1u);
}

TEST_F(DWFontFaceTest, AnswersItsInterfacesWithTheNativePartAsIdentity) {
  IPtr<IFontFace> f = face(L"Liberation Sans", 12);
  ASSERT_TRUE(f);
  QueryPtr<ID2DFontFace> d2d(f.get());
  QueryPtr<FUnknown> unknown(f.get());
  QueryPtr<IFontFaceWin> win(f.get());
  QueryPtr<IGlyphMetrics> glyphs(f.get());
  // This query starts from the glyph interface rather than from f, so it checks that the way back
  // leads to the same face.
  QueryPtr<IFontFace> plain(glyphs.get());
  ASSERT_TRUE(d2d && unknown && win && glyphs && plain);
  // Identity is compared as addresses, so each cast must first move to the base class that the
  // query returned.
  EXPECT_EQ(static_cast<FUnknown*>(d2d.get()), unknown.get());
  EXPECT_EQ(static_cast<IFontFaceWin*>(d2d.get()), win.get());
  EXPECT_EQ(plain.get(), f.get());
  QueryPtr<IFontCollection> notACollection(f.get());
  EXPECT_FALSE(notACollection);
}

TEST_F(DWFontFaceTest, AFaceMeasuresOnANullDeviceThroughItself) {
  IPtr<IFontFace> f = face(L"Liberation Sans", 20);
  ASSERT_TRUE(f);
  double width = 0;
  FontMetrics m;
  ASSERT_EQ(f->getStringWidth(L"Measure", &width), S_OK);
  ASSERT_EQ(f->getMetrics(&m), S_OK);
  Geometry::VRect<double> extent;
  ASSERT_EQ(f->getStringExtentOnDevice(nullptr, L"Measure", &extent), S_OK);
  // Without a device the extent starts at the origin, is as wide as getStringWidth says, and is as
  // high as ascent plus descent; the leading is not part of it.
  EXPECT_EQ(extent, (Geometry::VRect<double>{0, 0, width, m.ascent + m.descent}));
}

}  // namespace
}  // namespace Malvor
