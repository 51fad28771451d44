// Stand-ins for what Direct2D hands a custom effect (effect context,
// transform graph, draw info), recording what the effect asks of them.
#pragma once

#include <d2d1_1.h>
#include <d2d1effectauthor.h>

#include <vector>

namespace Malvor {
namespace TestSupport {

// Counts references like a COM object; never deletes (the fakes live on the
// test's stack), so a test can check that every reference came back.
template <class I>
class FakeUnknown : public I {
 public:
  STDMETHOD(QueryInterface)(REFIID iid, void** object) override {
    // Answers only for IUnknown and the exact interface I. Interfaces in between, such as
    // ID2D1RenderInfo for the draw info, are refused.
    if (iid == __uuidof(IUnknown) || iid == __uuidof(I)) {
      *object = static_cast<I*>(this);
      // A successful query hands out a reference that the caller must release, so an effect that
      // forgets it leaves the count too high.
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // A plain increment, not an atomic one, so a fake must stay on one thread.
  STDMETHOD_(ULONG, AddRef)() override { return ULONG(++references); }
  STDMETHOD_(ULONG, Release)() override { return ULONG(--references); }
  // Starts at 1 for the test's own reference; a balanced effect brings it back to 1, not 0.
  long references = 1;
};

// Supports only what it records or answers with a fixed value: the DPI, pixel shader loads and two
// capability queries. The remaining calls return E_NOTIMPL, so an effect that starts to depend on
// one of them sees a failure instead of a false success.
class FakeEffectContext : public FakeUnknown<ID2D1EffectContext> {
 public:
  STDMETHOD_(void, GetDpi)(FLOAT* dpiX, FLOAT* dpiY) const override {
    *dpiX = dpi;
    *dpiY = dpi;
  }
  STDMETHOD(CreateEffect)(REFCLSID, ID2D1Effect**) override { return E_NOTIMPL; }
  STDMETHOD(GetMaximumSupportedFeatureLevel)(const D3D_FEATURE_LEVEL*, UINT32, D3D_FEATURE_LEVEL*) const override {
    return E_NOTIMPL;
  }
  STDMETHOD(CreateTransformNodeFromEffect)(ID2D1Effect*, ID2D1TransformNode**) override { return E_NOTIMPL; }
  STDMETHOD(CreateBlendTransform)(UINT32, const D2D1_BLEND_DESCRIPTION*, ID2D1BlendTransform**) override {
    return E_NOTIMPL;
  }
  STDMETHOD(CreateBorderTransform)(D2D1_EXTEND_MODE, D2D1_EXTEND_MODE, ID2D1BorderTransform**) override {
    return E_NOTIMPL;
  }
  STDMETHOD(CreateOffsetTransform)(D2D1_POINT_2L, ID2D1OffsetTransform**) override { return E_NOTIMPL; }
  STDMETHOD(CreateBoundsAdjustmentTransform)(const D2D1_RECT_L*, ID2D1BoundsAdjustmentTransform**) override {
    return E_NOTIMPL;
  }
  STDMETHOD(LoadPixelShader)(REFGUID shaderId, const BYTE* buffer, UINT32 size) override {
    // The index counts successful loads, because a failed one is not recorded. With loadFailsAt =
    // 1 the first load succeeds and the second fails, and so does every later attempt, as the
    // count stays at 1.
    if (loadFailsAt == int(loadedShaders.size()))
      return E_FAIL;
    loadedShaders.push_back(shaderId);
    // Kept in step with loadedShaders, entry for entry. A null buffer is recorded as size 0, so a
    // test can spot a shader passed without its bytecode.
    loadedSizes.push_back(buffer ? size : 0);
    return S_OK;
  }
  STDMETHOD(LoadVertexShader)(REFGUID, const BYTE*, UINT32) override { return E_NOTIMPL; }
  STDMETHOD(LoadComputeShader)(REFGUID, const BYTE*, UINT32) override { return E_NOTIMPL; }
  // Always reports the shader as missing, so an effect that asks first still goes on to load it.
  STDMETHOD_(BOOL, IsShaderLoaded)(REFGUID) override { return FALSE; }
  STDMETHOD(CreateResourceTexture)(const GUID*, const D2D1_RESOURCE_TEXTURE_PROPERTIES*, const BYTE*, const UINT32*,
                                   UINT32, ID2D1ResourceTexture**) override {
    return E_NOTIMPL;
  }
  STDMETHOD(FindResourceTexture)(const GUID*, ID2D1ResourceTexture**) override { return E_NOTIMPL; }
  STDMETHOD(CreateVertexBuffer)(const D2D1_VERTEX_BUFFER_PROPERTIES*, const GUID*,
                                const D2D1_CUSTOM_VERTEX_BUFFER_PROPERTIES*, ID2D1VertexBuffer**) override {
    return E_NOTIMPL;
  }
  STDMETHOD(FindVertexBuffer)(const GUID*, ID2D1VertexBuffer**) override { return E_NOTIMPL; }
  STDMETHOD(CreateColorContext)(D2D1_COLOR_SPACE, const BYTE*, UINT32, ID2D1ColorContext**) override {
    return E_NOTIMPL;
  }
  STDMETHOD(CreateColorContextFromFilename)(PCWSTR, ID2D1ColorContext**) override { return E_NOTIMPL; }
  STDMETHOD(CreateColorContextFromWicColorContext)(IWICColorContext*, ID2D1ColorContext**) override {
    return E_NOTIMPL;
  }
  STDMETHOD(CheckFeatureSupport)(D2D1_FEATURE, void*, UINT32) const override { return E_NOTIMPL; }
  STDMETHOD_(BOOL, IsBufferPrecisionSupported)(D2D1_BUFFER_PRECISION) const override { return TRUE; }

  float dpi = 96.0f;
  int loadFailsAt = -1;  // index of the load that fails, -1 for none
  std::vector<GUID> loadedShaders;
  std::vector<UINT32> loadedSizes;
};

// Accepts a graph made of one single node; building one from several nodes and connections is
// refused.
class FakeTransformGraph : public FakeUnknown<ID2D1TransformGraph> {
 public:
  STDMETHOD_(UINT32, GetInputCount)() const override { return 2; }
  STDMETHOD(SetSingleTransformNode)(ID2D1TransformNode* node) override {
    // Stored without AddRef, so the pointer is good for comparison but does not keep the node
    // alive. It is recorded even when the answer is a failure.
    singleNode = node;
    return answer;
  }
  STDMETHOD(AddNode)(ID2D1TransformNode*) override { return E_NOTIMPL; }
  STDMETHOD(RemoveNode)(ID2D1TransformNode*) override { return E_NOTIMPL; }
  STDMETHOD(SetOutputNode)(ID2D1TransformNode*) override { return E_NOTIMPL; }
  STDMETHOD(ConnectNode)(ID2D1TransformNode*, ID2D1TransformNode*, UINT32) override { return E_NOTIMPL; }
  STDMETHOD(ConnectToEffectInput)(UINT32, ID2D1TransformNode*, UINT32) override { return E_NOTIMPL; }
  // Does nothing, so singleNode keeps its value after a clear.
  STDMETHOD_(void, Clear)() override {}
  STDMETHOD(SetPassthroughGraph)(UINT32) override { return E_NOTIMPL; }

  ID2D1TransformNode* singleNode = nullptr;
  // Set this to a failure code to see how the effect handles a graph that rejects its node.
  HRESULT answer = S_OK;
};

// Keeps the pixel shader choice and the constants an effect sets while preparing to draw. Input,
// output and caching hints are accepted and dropped.
class FakeDrawInfo : public FakeUnknown<ID2D1DrawInfo> {
 public:
  STDMETHOD(SetInputDescription)(UINT32, D2D1_INPUT_DESCRIPTION) override { return S_OK; }
  STDMETHOD(SetOutputBuffer)(D2D1_BUFFER_PRECISION, D2D1_CHANNEL_DEPTH) override { return S_OK; }
  STDMETHOD_(void, SetCached)(BOOL) override {}
  STDMETHOD_(void, SetInstructionCountHint)(UINT32) override {}
  STDMETHOD(SetPixelShaderConstantBuffer)(const BYTE* buffer, UINT32 size) override {
    // Copies the bytes, since the caller's buffer may be gone by the time the test looks. Each
    // call replaces the previous contents, and the copy is made even when bufferAnswer is a
    // failure.
    constants.assign(buffer, buffer + size);
    return bufferAnswer;
  }
  STDMETHOD(SetResourceTexture)(UINT32, ID2D1ResourceTexture*) override { return E_NOTIMPL; }
  STDMETHOD(SetVertexShaderConstantBuffer)(const BYTE*, UINT32) override { return E_NOTIMPL; }
  STDMETHOD(SetPixelShader)(REFGUID shaderId, D2D1_PIXEL_OPTIONS options) override {
    // Shader ids pile up in call order, so repeated selections can be counted, while the options
    // keep only the latest value.
    pixelShaders.push_back(shaderId);
    pixelOptions = options;
    return S_OK;
  }
  STDMETHOD(SetVertexProcessing)(ID2D1VertexBuffer*, D2D1_VERTEX_OPTIONS, const D2D1_BLEND_DESCRIPTION*,
                                 const D2D1_VERTEX_RANGE*, const GUID*) override {
    return E_NOTIMPL;
  }

  std::vector<BYTE> constants;
  std::vector<GUID> pixelShaders;
  // Starts at a value other than D2D1_PIXEL_OPTIONS_NONE, so an effect that passes NONE leaves a
  // visible change.
  D2D1_PIXEL_OPTIONS pixelOptions = D2D1_PIXEL_OPTIONS_TRIVIAL_SAMPLING;
  HRESULT bufferAnswer = S_OK;
};

}  // namespace TestSupport
}  // namespace Malvor
