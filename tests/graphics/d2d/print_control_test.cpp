// Print control: page sizes from the resolution, pages handed to the job one
// command list each, and the checks at creation and at endPage. Where the
// system has no print control the stand-in records the pages; the tests read
// them from there and skip on a system that prints for real.
#include "graphics/d2d/print_control.h"
#include "graphics/interfaces/drawlith.h"
#include "graphics/interfaces/factory.h"
#include "graphics/interfaces/presentation.h"
#include "platform/print/print_control_standin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Malvor;
using namespace Malvor::Graphics;

namespace {

// A job that takes no documents: only the stand-in or a failing system
// print control reach it.
class FakeTarget : public IPrintDocumentPackageTarget {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** obj) override {
    if (riid == __uuidof(IUnknown) || riid == __uuidof(IPrintDocumentPackageTarget)) {
      *obj = this;
      AddRef();
      return S_OK;
    }
    *obj = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++count; }
  ULONG STDMETHODCALLTYPE Release() override { return --count; }
  HRESULT STDMETHODCALLTYPE GetPackageTargetTypes(UINT32*, GUID**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetPackageTarget(REFGUID, REFIID, void** obj) override {
    *obj = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Cancel() override { return S_OK; }
  ULONG count = 1;
};

class PrintControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    factory = static_cast<IFactory2*>(createGraphicsFactory2(fuidData(IFactory2::iid), "D2D"));
    ASSERT_TRUE(factory);
    direct2D = QueryPtr<IFactoryDirect2D>(factory.get());
    ASSERT_TRUE(direct2D);
  }

  IPtr<ID2DPrintControl> make(double dpi) { return direct2D->createPrintControl(&target, {1654, 2339}, {dpi, dpi}); }

  // The stand-in's recording behind the control, or null when the system
  // prints for real.
  static Microsoft::WRL::ComPtr<Platform::IPrintPageRecording> recordingOf(ID2DPrintControl* control) {
    Microsoft::WRL::ComPtr<Platform::IPrintPageRecording> recording;
    static_cast<PrintControl*>(control)->d2dPrintControl()->QueryInterface(
        Platform::IPrintPageRecording::iid, reinterpret_cast<void**>(recording.GetAddressOf()));
    return recording;
  }

  FakeTarget target;
  IPtr<IFactory2> factory;
  IPtr<IFactoryDirect2D> direct2D;
};

}  // namespace

TEST_F(PrintControlTest, PageSizeFollowsTheResolution) {
  IPtr<ID2DPrintControl> control(make(192));
  ASSERT_TRUE(control);
  EXPECT_DOUBLE_EQ(827, static_cast<PrintControl*>(control.get())->pageSizeDips().width);
  EXPECT_DOUBLE_EQ(1169.5, static_cast<PrintControl*>(control.get())->pageSizeDips().height);
  auto recording = recordingOf(control.get());
  if (!recording) GTEST_SKIP() << "the system's print control serves: no recorded pages to read";

  IDrawDevice* device = control->beginPage();
  ASSERT_NE(nullptr, device);
  EXPECT_EQ(S_OK, device->setBrushColor(0xFF000000u));
  device->drawRect({0, 0, 1654, 2339}, kDrawFill);
  EXPECT_EQ(S_OK, control->endPage(device));
  ASSERT_EQ(1u, recording->pageCount());
  Platform::RecordedPrintPage page{};
  ASSERT_EQ(S_OK, recording->page(0, &page));
  EXPECT_EQ(827.0f, page.size.width);
  EXPECT_EQ(1169.5f, page.size.height);
  EXPECT_NE(nullptr, page.commandList);
}

TEST_F(PrintControlTest, ForeignDeviceAtEndPageIsRefusedAndThePageStaysOpen) {
  IPtr<ID2DPrintControl> control(make(300));
  IPtr<ID2DPrintControl> other(make(300));
  ASSERT_TRUE(control && other);
  IDrawDevice* device = control->beginPage();
  IDrawDevice* foreign = other->beginPage();
  ASSERT_NE(nullptr, device);
  ASSERT_NE(nullptr, foreign);
  EXPECT_EQ(E_INVALIDARG, control->endPage(foreign));
  EXPECT_EQ(E_INVALIDARG, control->endPage(nullptr));
  EXPECT_EQ(S_OK, control->endPage(device));
  EXPECT_EQ(S_OK, other->endPage(foreign));
  if (auto recording = recordingOf(control.get())) {
    EXPECT_EQ(1u, recording->pageCount());
  }
}

TEST_F(PrintControlTest, EachPageGetsAFreshCommandListAndTheSameDevice) {
  IPtr<ID2DPrintControl> control(make(96));
  ASSERT_TRUE(control);
  IDrawDevice* first = control->beginPage();
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(S_OK, control->endPage(first));
  EXPECT_EQ(E_FAIL, control->endPage(first));  // no page begun
  IDrawDevice* second = control->beginPage();
  EXPECT_EQ(first, second);
  EXPECT_EQ(S_OK, control->endPage(second));
  auto recording = recordingOf(control.get());
  if (!recording) GTEST_SKIP() << "the system's print control serves: no recorded pages to read";
  ASSERT_EQ(2u, recording->pageCount());
  Platform::RecordedPrintPage a{}, b{};
  ASSERT_EQ(S_OK, recording->page(0, &a));
  ASSERT_EQ(S_OK, recording->page(1, &b));
  EXPECT_NE(a.commandList, b.commandList);
  EXPECT_EQ(E_INVALIDARG, recording->page(2, &a));
}

TEST_F(PrintControlTest, UnusableResolutionsAndTargetsAreRefused) {
  const double inf = std::numeric_limits<double>::infinity();
  for (double dpi : {0.0, -96.0, std::nan(""), inf}) {
    EXPECT_FALSE(direct2D->createPrintControl(&target, {100, 100}, {dpi, 96})) << dpi;
    EXPECT_FALSE(direct2D->createPrintControl(&target, {100, 100}, {96, dpi})) << dpi;
  }
  EXPECT_FALSE(direct2D->createPrintControl(nullptr, {100, 100}, {96, 96}));
  EXPECT_EQ(1u, target.count);
}

TEST_F(PrintControlTest, AnswersOnlyItsOwnInterface) {
  IPtr<ID2DPrintControl> control(make(96));
  ASSERT_TRUE(control);
  void* obj = nullptr;
  EXPECT_EQ(E_NOINTERFACE, control->queryInterface(fuidData(IDrawDevice::iid), &obj));
  ASSERT_EQ(S_OK, control->queryInterface(fuidData(FUnknown::iid), &obj));
  EXPECT_EQ(static_cast<void*>(control.get()), obj);
  control->release();
}
