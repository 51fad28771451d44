/*
 * Checks two COM callback objects directly: the sink that turns Direct2D figures into accessor
 * calls, and the text renderer used to get glyph outlines. Both answer platform interface queries
 * as well as the library's own, and each must give the address of the matching base part. The
 * tests then call them through the platform interface, as the system would, and expect the last
 * Release to answer 0.
 */
#include "graphics/d2d/d2d_iterate_sink.h"
#include "graphics/d2d/d2d_path_text_renderer.h"
#include "tests/graphics/d2d/path_recording_accessor.h"

#include <gtest/gtest.h>

using namespace Malvor;
using namespace Malvor::Graphics;

namespace {

// Asks obj for iid through the platform's IUnknown and answers what came
// back, releasing it again.
void* ask(IUnknown* obj, REFIID iid) {
  // The result serves only for comparing addresses, since the reference is given back before it is
  // returned.
  void* out = nullptr;
  if (FAILED(obj->QueryInterface(iid, &out))) return nullptr;
  // The cast fits any answer whose first three virtual functions are laid out as in IUnknown,
  // which the FUnknown answer must share.
  static_cast<IUnknown*>(out)->Release();
  return out;
}

}  // namespace

TEST(D2DPathHelpersTest, TheIterateSinkAnswersItsPlatformInterfaceAndItsFObjectPart) {
  IPtr<TestSupport::RecordingAccessor> accessor(new TestSupport::RecordingAccessor);
  auto* sink = new IterateSink(accessor.get());
  ID2D1SimplifiedGeometrySink* platform = sink;
  EXPECT_EQ(static_cast<void*>(platform), ask(platform, __uuidof(ID2D1SimplifiedGeometrySink)));
  // The sink has two base parts at different addresses, so one pointer cannot answer both queries.
  EXPECT_EQ(static_cast<void*>(static_cast<FObject*>(sink)),
            ask(platform, *reinterpret_cast<const GUID*>(fuidData(FUnknown::iid))));
  EXPECT_EQ(sink, objectCast<IterateSink>(static_cast<FObject*>(sink)));
  EXPECT_EQ(nullptr, ask(platform, __uuidof(IDWriteTextRenderer)));

  platform->BeginFigure({1, 2}, D2D1_FIGURE_BEGIN_HOLLOW);
  // The recorded calls are begin (1, 2, 0), close (0), begin (3, 4, 1), close (1). The last value
  // of a begin is 1 for a filled figure.
  platform->BeginFigure({3, 4}, D2D1_FIGURE_BEGIN_FILLED);
  platform->EndFigure(D2D1_FIGURE_END_CLOSED);
  ASSERT_EQ(4u, accessor->calls.size());
  // A figure begun while one is open ends that one as an open figure.
  EXPECT_EQ("closeFigure", accessor->calls[1].name);
  EXPECT_EQ(0.0, accessor->calls[1].values[0]);
  EXPECT_EQ(1.0, accessor->calls[2].values[2]);
  EXPECT_EQ(0u, platform->Release());
}

TEST(D2DPathHelpersTest, TheTextRendererDisablesSnappingAndDrawsAtOneToOne) {
  auto* renderer = new D2DPathTextRenderer(nullptr);
  IDWriteTextRenderer* platform = renderer;
  EXPECT_EQ(static_cast<void*>(platform), ask(platform, __uuidof(IDWriteTextRenderer)));
  // IDWriteTextRenderer derives from IDWritePixelSnapping, so both names lead to the same pointer.
  EXPECT_EQ(static_cast<void*>(platform), ask(platform, __uuidof(IDWritePixelSnapping)));
  EXPECT_EQ(static_cast<void*>(static_cast<FObject*>(renderer)),
            ask(platform, *reinterpret_cast<const GUID*>(fuidData(FUnknown::iid))));
  // It starts as FALSE so that a renderer which never writes the answer is noticed.
  BOOL disabled = FALSE;
  EXPECT_EQ(S_OK, platform->IsPixelSnappingDisabled(nullptr, &disabled));
  EXPECT_TRUE(disabled);
  DWRITE_MATRIX m = {};
  EXPECT_EQ(S_OK, platform->GetCurrentTransform(nullptr, &m));
  EXPECT_EQ(1.0f, m.m11);
  EXPECT_EQ(1.0f, m.m22);
  EXPECT_EQ(0.0f, m.dx);
  FLOAT perDip = 0;
  EXPECT_EQ(S_OK, platform->GetPixelsPerDip(nullptr, &perDip));
  EXPECT_EQ(96.0f, perDip);
  // Decorations and inline objects add nothing to the outline. S_FALSE is still a success code, so
  // it does not report a failure to the layout.
  EXPECT_EQ(S_FALSE, platform->DrawUnderline(nullptr, 0, 0, nullptr, nullptr));
  EXPECT_EQ(S_FALSE, platform->DrawStrikethrough(nullptr, 0, 0, nullptr, nullptr));
  EXPECT_EQ(S_FALSE, platform->DrawInlineObject(nullptr, 0, 0, nullptr, FALSE, FALSE, nullptr));
  EXPECT_EQ(0u, platform->Release());
}
