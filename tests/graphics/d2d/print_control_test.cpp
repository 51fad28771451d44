// Print control: page sizes from the resolution, pages handed to the job one
// command list each, and the checks at creation and at endPage. Where the
// system has no print control the stand-in records the pages; the tests read
// them from there and skip on a system that prints for real. Whether a page
// can be recorded at all is asked of the platform's command lists directly.
#include "graphics/d2d/d2d_factory.h"
#include "graphics/d2d/print_control.h"
#include "graphics/d2d/print_target_watch.h"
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
  HRESULT STDMETHODCALLTYPE GetPackageTargetTypes(UINT32*, GUID**) override {
    ++calls;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetPackageTarget(REFGUID, REFIID, void** obj) override {
    ++calls;
    *obj = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE Cancel() override {
    ++calls;
    return S_OK;
  }
  ULONG count = 1;
  int calls = 0;
};

// What the platform answers for a page recorded into a command list: the
// EndDraw of a fresh device context on one, then its Close.
HRESULT platformPageRecording() {
  IPtr<D2DFactory> factory(new D2DFactory);
  if (!factory->gpuContext()) return E_FAIL;
  Microsoft::WRL::ComPtr<ID2D1DeviceContext> context;
  Microsoft::WRL::ComPtr<ID2D1CommandList> list;
  if (FAILED(factory->gpuContext()->d2dDevice()->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, &context)) ||
      FAILED(context->CreateCommandList(&list)))
    return E_FAIL;
  context->SetTarget(list.Get());
  context->BeginDraw();
  HRESULT hr = context->EndDraw();
  return SUCCEEDED(hr) ? list->Close() : hr;
}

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
  const HRESULT pageRecording = platformPageRecording();
  // What endPage answers for a page the job takes, and how many pages one
  // endPage adds.
  ResultCode pageAnswer() const { return SUCCEEDED(pageRecording) ? S_OK : pageRecording; }
  uint32 pagesPerEnd() const { return SUCCEEDED(pageRecording) ? 1u : 0u; }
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
  EXPECT_EQ(pageAnswer(), control->endPage(device));
  ASSERT_EQ(pagesPerEnd(), recording->pageCount());
  if (!pagesPerEnd()) GTEST_SKIP() << "the platform's command lists record nothing: no page reaches the job";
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
  EXPECT_EQ(pageAnswer(), control->endPage(device));
  EXPECT_EQ(pageAnswer(), other->endPage(foreign));
  if (auto recording = recordingOf(control.get())) {
    EXPECT_EQ(pagesPerEnd(), recording->pageCount());
  }
}

TEST_F(PrintControlTest, EachPageGetsAFreshCommandListAndTheSameDevice) {
  IPtr<ID2DPrintControl> control(make(96));
  ASSERT_TRUE(control);
  IDrawDevice* first = control->beginPage();
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(pageAnswer(), control->endPage(first));
  EXPECT_EQ(E_FAIL, control->endPage(first));  // no page begun
  IDrawDevice* second = control->beginPage();
  EXPECT_EQ(first, second);
  EXPECT_EQ(pageAnswer(), control->endPage(second));
  auto recording = recordingOf(control.get());
  if (!recording) GTEST_SKIP() << "the system's print control serves: no recorded pages to read";
  ASSERT_EQ(2 * pagesPerEnd(), recording->pageCount());
  if (!pagesPerEnd()) GTEST_SKIP() << "the platform's command lists record nothing: no page reaches the job";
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

TEST_F(PrintControlTest, APageThePlatformCannotRecordIsReportedAndDropped) {
  if (SUCCEEDED(pageRecording)) GTEST_SKIP() << "the platform records command lists: every page can be recorded";
  IPtr<ID2DPrintControl> control(make(96));
  ASSERT_TRUE(control);
  IDrawDevice* device = control->beginPage();
  ASSERT_NE(nullptr, device);
  EXPECT_EQ(pageRecording, control->endPage(device));
  EXPECT_TRUE(FAILED(pageRecording));
  if (auto recording = recordingOf(control.get())) {
    EXPECT_EQ(0u, recording->pageCount());
  }
  // The dropped page leaves no page open.
  EXPECT_EQ(E_FAIL, control->endPage(device));
}

TEST_F(PrintControlTest, TheSystemSeesTheJobThroughAWatchThatPassesEveryCallOn) {
  Microsoft::WRL::ComPtr<PrintTargetWatch> watch;
  *watch.GetAddressOf() = PrintTargetWatch::create(&target);
  ASSERT_TRUE(watch);
  EXPECT_EQ(2u, target.count);

  // Its own identity answers without asking the job.
  Microsoft::WRL::ComPtr<IPrintDocumentPackageTarget> same;
  ASSERT_EQ(S_OK, watch.As(&same));
  EXPECT_EQ(watch.Get(), same.Get());
  same.Reset();
  EXPECT_FALSE(watch->hostWasCalled());

  // A code the job gives comes back as the job gave it, and is seen.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(E_NOINTERFACE, watch->GetPackageTarget(GUID{}, __uuidof(IUnknown), &out));
  EXPECT_EQ(nullptr, out);
  EXPECT_TRUE(watch->hostWasCalled());
  EXPECT_EQ(1, target.calls);
  EXPECT_EQ(S_OK, watch->Cancel());
  EXPECT_EQ(2, target.calls);

  watch.Reset();
  EXPECT_EQ(1u, target.count);
}

TEST_F(PrintControlTest, TheStandInServesOnlyWhereTheSystemNeverAskedTheJob) {
  IPtr<ID2DPrintControl> control(make(96));
  ASSERT_TRUE(control);
  if (!recordingOf(control.get())) GTEST_SKIP() << "the system's print control serves";
  // The system answered that it has no print control without calling the job.
  EXPECT_EQ(0, target.calls);
  control.reset();
  EXPECT_EQ(1u, target.count);
}
