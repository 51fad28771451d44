// The slot number of every operation of the interface set, read from the
// compiler's own pointer-to-member representation (a virtual member points
// at 1 + its byte offset in the table). Together with the host-side calls in
// host_call_test.cpp this pins the whole table layout.
#include "graphics/d2d/d2d_native_interfaces.h"
#include "graphics/dcomp/visual_accessor.h"
#include "graphics/interfaces/batches.h"
#include "graphics/interfaces/bitmap.h"
#include "graphics/interfaces/bitmapfactory.h"
#include "graphics/interfaces/codec.h"
#include "graphics/interfaces/colorspace.h"
#include "graphics/interfaces/drawdevice.h"
#include "graphics/interfaces/factory.h"
#include "graphics/interfaces/filter.h"
#include "graphics/interfaces/font.h"
#include "graphics/interfaces/gradient.h"
#include "graphics/interfaces/oldcompat.h"
#include "graphics/interfaces/path.h"
#include "graphics/interfaces/presentation.h"
#include "graphics/interfaces/recorder.h"
#include "graphics/interfaces/texture.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Malvor {
namespace {

using namespace Graphics;
using Geometry::VRect;
using Geometry::VSize;
using ITexture = IDrawDeviceTextureV2::ITexture;
using ITexture2 = IDrawDeviceTextureV2::ITexture2;

// Compares the slot that each listed operation really occupies with the number written down for
// it. The SLOT macros turn an interface and an operation name into a SlotCase, whose actual value
// slotOf works out from the bytes of the member pointer. The cases gather in kSlots, and a single
// test walks that array. No object is made and no operation is called, so an interface can be
// checked without an implementation. A member that is not virtual gives -1, which matches no row
// because the expected numbers start at 0.
template <class C, class F>
int slotOf(F C::*member) {
  // Mirrors the two words of a pointer to member function in the Itanium C++ ABI, as GCC uses it
  // on x86-64. The order of the fields matters, because the bytes are copied over them unchanged.
  struct Representation {
    // For a virtual operation this is 1 plus the byte offset of its table entry, otherwise the
    // address of the function. With 8-byte pointers the entry of slot 3 lies at byte 24 and is
    // stored as 25.
    uintptr_t pointer;
    // The shift applied to the object pointer before a call, as for an operation that comes from a
    // second base class. It takes no part in the result, but the field has to stay so that the
    // sizes agree.
    ptrdiff_t adjustment;
  } rep;
  // The copy below would read past the member pointer if that were smaller than rep, and would
  // lose part of it if it were larger. A compiler that packs a member pointer into a single word
  // stops here while building and never gets to report wrong slots.
  static_assert(sizeof(member) == sizeof(rep), "unexpected member-pointer layout");
  // The language has no cast from a member pointer to an integer, and reading it through a pointer
  // to another type would be undefined, so the bytes are copied.
  std::memcpy(&rep, &member, sizeof rep);
  // Table entries are a pointer wide, so their offsets are even and the added 1 makes the word
  // odd. An even word is a plain function address, or zero for a null member pointer.
  if ((rep.pointer & 1) == 0) return -1;  // not a virtual operation
  // Takes off the 1 and counts whole entries: 25 becomes 24 and then slot 3, while 1 becomes slot
  // 0. Dividing by the pointer size also suits 4-byte pointers, where slot 3 is stored as 13.
  return int((rep.pointer - 1) / sizeof(void*));
}

// One row of the table, filled in by position. The macros give the name, then the actual and then
// the expected slot; with the two numbers swapped the code would still compile, but a failure
// would report them the wrong way round.
struct SlotCase {
  const char* operation;
  int actual;
  // Counted from 0 with inherited entries included, so an interface that extends FUnknown directly
  // begins its own operations at 3.
  int expected;
};

// The label and the address come from the same tokens, so they cannot drift apart: SLOT(IFactory,
// createGradient, 8) is labelled IFactory::createGradient. The compiler deduces the class and the
// signature, which works only while op names a single function; an overloaded name needs SLOT_OF.
#define SLOT(I, op, n) SlotCase{#I "::" #op, slotOf(&I::op), n}
// Naming the signature lets the compiler pick one function out of an overload set. The rows that
// use it ask for the form that takes a pointer to the result and returns such a pointer, as in
// VSize<double>*(VSize<double>*). A signature with two parameters is still one macro argument
// because its comma stands inside parentheses; a comma inside angle brackets alone would split it.
#define SLOT_OF(I, op, signature, n) SlotCase{#I "::" #op, slotOf<I, signature>(&I::op), n}

// The expected slots are literals, so a changed declaration shows up as a mismatch. An interface
// that extends another carries on after its last slot: IDrawDevice ends at 26 and
// IPermanentDrawDevice begins at 27. One operation inserted before setPenWidth would thus move it
// from 13 to 14 and push beginDraw to 28. IDirectCompositionSwapChainPaintCallback starts at 0
// because no FUnknown entries come before its onPaint. Of slots 3 to 26 of IDrawRecorder only the
// two ends have rows. A new operation needs its own row, since nothing here notices a missing one.
const SlotCase kSlots[] = {
    SLOT(FUnknown, queryInterface, 0), SLOT(FUnknown, addRef, 1), SLOT(FUnknown, release, 2),

    // Factories
    SLOT(IFactory, getBitmapFactory, 3), SLOT(IFactory, getBitmapFilterFactory, 4),
    SLOT(IFactory, getFontCollection, 5), SLOT(IFactory, createGraphicsPath, 6),
    SLOT(IFactory, createBitmapDrawDevice, 7), SLOT(IFactory, createGradient, 8), SLOT(IFactory, createTextPath, 9),
    SLOT(IFactory2, getDrawRecorderFactory, 10),
    SLOT(IFactoryWin, createDrawDeviceHWND, 3), SLOT(IFactoryWin, createDrawDeviceHDC, 4),
    SLOT(IFactoryWin, createPermanentDrawDeviceHWND, 5), SLOT(IFactoryWin, createFontFromLogFont, 6),
    SLOT(IFactoryDirect2D, createGDIInterOpDrawDevice, 3), SLOT(IFactoryDirect2D, createWindowSwapChain, 4),
    SLOT(IFactoryDirect2D, createPrintControl, 5),
    SLOT(IFactoryDirect2DExt, createBitmapDrawDeviceExt, 3),
    SLOT(IFactoryDirectComposition, createDirectCompositionSurface, 3),
    SLOT(IFactoryDirect2DTextures, createTextureDrawDevice, 3),
    SLOT(IFactoryDirect2DTextures, checkTextureFormatSupport, 4),
    SLOT(IFactoryDirectCompositionSwapChain, createCompositionSwapChain, 3),
    SLOT(IFactoryDirectCompositionSwapChain, createChildCompositionSwapChain, 4),
    SLOT(IFactoryDirectCompositionSwapChain, isRedrawAreaVisualizationEnabled, 5),
    SLOT(IFactoryDirectCompositionSwapChain, setRedrawAreaVisualization, 6),
    SLOT(IFactoryDirectCompositionSwapChain, waitForCommitCompletion, 7),
    SLOT(IFactoryDirectCompositionSwapChain, getFrameStatistics, 8),

    // Presentation
    SLOT(IWindowSwapChain, update, 3), SLOT(IWindowSwapChain, draw, 4), SLOT(IWindowSwapChain, scroll, 5),
    SLOT(IWindowSwapChain, getDrawDevice, 6),
    SLOT(IWindowSwapChainPaintCallback, onPaint, 3),
    SLOT(IDirtyRectList, addRect, 3), SLOT(IDirtyRectList, getCount, 4),
    SLOT_OF(IDirtyRectList, getRect, VRect<double>*(VRect<double>*, uint32), 5),
    SLOT_OF(IDirtyRectList, getBounds, VRect<double>*(VRect<double>*), 6),
    SLOT(IDirectCompositionSurface, updateSize, 3), SLOT(IDirectCompositionSurface, beginDraw, 4),
    SLOT(IDirectCompositionSurface, endDraw, 5), SLOT(IDirectCompositionSurface, commit, 6),
    SLOT(IFactoryDirect2DTexture, createTexture, 3), SLOT(IFactoryDirect2DTexture, checkTextureFormat, 4),
    SLOT(IDirectCompositionSwapChain, paint, 3), SLOT(IDirectCompositionSwapChain, scroll, 4),
    SLOT(IDirectCompositionSwapChain, setOpacity, 5), SLOT(IDirectCompositionSwapChain, setZOrder, 6),
    SLOT(IDirectCompositionSwapChain, setPosition, 7), SLOT(IDirectCompositionSwapChain, setSize, 8),
    SLOT(IDirectCompositionSwapChain, commit, 9),
    SLOT(IDirectCompositionSwapChainPaintCallback, onPaint, 0),
    SLOT(DirectComposition::IVisualAccessor, getVisual, 3),
    SLOT(ID2DPrintControl, beginPage, 3), SLOT(ID2DPrintControl, endPage, 4),

    // Draw devices
    SLOT(IDrawDevice, drawLine, 3), SLOT(IDrawDevice, drawRect, 4), SLOT(IDrawDevice, drawEllipse, 5),
    SLOT(IDrawDevice, drawPath, 6), SLOT(IDrawDevice, drawString, 7), SLOT(IDrawDevice, drawBitmap, 8),
    SLOT(IDrawDevice, drawBitmapStretched, 9), SLOT(IDrawDevice, clearRect, 10),
    SLOT(IDrawDevice, setDrawAntialiased, 11), SLOT(IDrawDevice, setPenColor, 12),
    SLOT(IDrawDevice, setPenWidth, 13), SLOT(IDrawDevice, setLineStyle, 14), SLOT(IDrawDevice, setBrushColor, 15),
    SLOT(IDrawDevice, concatTransformMatrix, 16), SLOT(IDrawDevice, setClip, 17),
    SLOT(IDrawDevice, saveGlobalState, 18), SLOT(IDrawDevice, restoreGlobalState, 19),
    SLOT(IDrawDevice, createFastLines, 20), SLOT(IDrawDevice, drawFastLines, 21),
    SLOT(IDrawDevice, createFastRects, 22), SLOT(IDrawDevice, drawFastRects, 23),
    SLOT(IDrawDevice, getFontMetrics, 24), SLOT(IDrawDevice, getStringWidth, 25),
    SLOT(IDrawDevice, getStringExtent, 26),
    SLOT(IPermanentDrawDevice, beginDraw, 27), SLOT(IPermanentDrawDevice, endDraw, 28),
    SLOT(IPermanentDrawDevice, resize, 29), SLOT(IPermanentDrawDevice, scroll, 30),
    SLOT(IDrawDeviceExt1, fillRectWithBitmap, 3), SLOT(IDrawDeviceExt1, setClippingMask, 4),
    SLOT(IDrawDeviceExt2, getTransformMatrix, 3), SLOT(IDrawDeviceExt2, drawBitmapExt2, 4),
    SLOT(IDrawDeviceGradient, drawLinearGradient, 3), SLOT(IDrawDeviceGradient, drawRadialGradient, 4),
    SLOT(IDrawDeviceMesh, fillMesh, 3),
    SLOT(IDrawDeviceTextureV2, drawTexture, 3), SLOT(IDrawDeviceTextureV2, checkTextureFormat, 4),
    SLOT(IDrawDeviceTextureV2, createTexture, 5),
    SLOT(IDrawDeviceOneTimePathDrawing, drawOneTimePath, 3),
    SLOT(IBitmapInterpolationDrawing, setInterpolationMode, 3),
    SLOT(ITextDevice, drawText, 3), SLOT(ITextDevice, canDrawTextColor, 4),
    SLOT(ID2DDrawDevice, getRenderTarget, 3), SLOT(ID2DDrawDevice, getD2DDevice, 4),
    SLOT(IGDIInterOpDrawDevice, getDC, 3),
    SLOT(ID2DTextureDrawDevice, getDrawDevice, 3), SLOT(ID2DTextureDrawDevice, beginDraw, 4),
    SLOT(ID2DTextureDrawDevice, endDraw, 5), SLOT(ID2DTextureDrawDevice, createTexture, 6),
    SLOT(ID2DTextureDrawDevice, lock, 7), SLOT(ID2DTextureDrawDevice, unlock, 8),

    // Batches, paths, gradients
    SLOT(IFastLines, addLine, 3), SLOT(IFastLinesIterator, iterate, 3), SLOT(IFastLinesAccessor, addLine, 3),
    SLOT(ID2DFastLines, draw, 3), SLOT(IFastRects, addRect, 3), SLOT(IFastRectsIterator, iterate, 3),
    SLOT(IFastRectsAccessor, addRect, 3),
    SLOT(IGraphicsPath, beginEdit, 3), SLOT(IGraphicsPath, getBounds, 4), SLOT(IGraphicsPath, clone, 5),
    SLOT(IGraphicsPathAccessor, beginFigure, 3), SLOT(IGraphicsPathAccessor, closeFigure, 4),
    SLOT(IGraphicsPathAccessor, addLine, 5), SLOT(IGraphicsPathAccessor, addBezier, 6),
    SLOT(IGraphicsPathAccessor, addQuadBezier, 7), SLOT(IGraphicsPathAccessor, addArc, 8),
    SLOT(IGraphicsPathAccessor, addPath, 9), SLOT(IGraphicsPathIterator, iterate, 3),
    SLOT(IGradientIterator, iterate, 3), SLOT(IGradientAccessor, addColorStop, 3),
    SLOT(D2DPathGeometry, getGeometry, 3), SLOT(D2DPathGeometry, hasOnlyClosedFigures, 4),
    SLOT(D2DGradient, getStops, 3), SLOT(D2DGradient, getStopCount, 4),

    // Bitmaps and factories
    SLOT_OF(IBitmap, getSize, VSize<double>*(VSize<double>*), 3), SLOT(IBitmap, lockPixels, 4),
    SLOT(IWinBitmap, getHBITMAP, 5),
    SLOT(ID2DBitmap, getWICBitmap, 6), SLOT(ID2DBitmap, getD2DBitmap, 7), SLOT(ID2DBitmap, forgetDevice, 8),
    SLOT(ID2DBitmap, unregisterAll, 9), SLOT(ID2DBitmap, convertPixelFormat, 10),
    SLOT(ID2DBitmap2, drawToRenderTarget, 3),
    SLOT(IBitmapPixelAccessor, getPixelFormat, 3), SLOT(IBitmapPixelAccessor, getRowBytes, 4),
    SLOT(IBitmapPixelAccessor, getRow, 5), SLOT(IBitmapUsageInfo, setUsageFlags, 3),
    SLOT(IBitmapFactory, createBitmapFromFile, 3), SLOT(IBitmapFactory, createBitmapFromStream, 4),
    SLOT(IBitmapFactory, createBitmap, 5), SLOT(IBitmapFactory, getCodecs, 6),
    SLOT(IBitmapFactoryWin, createBitmapFromResource, 7), SLOT(IBitmapFactoryWin, createBitmapFromHICON, 8),
    SLOT(IBitmapFactoryWin, createBitmapFromHBITMAP, 9), SLOT(IBitmapFactoryWin, createBitmapFromScreen, 10),
    SLOT(IBitmapFactoryWin, createHBITMAP, 11), SLOT(IBitmapFactoryWin2, createBitmapFromDIB, 12),
    SLOT(IBitmapFactory2, createBitmapFromRect, 3),
    SLOT(IBitmapFactory3, createBitmapFromMemory, 3), SLOT(IBitmapFactory3, getPreferredPixelFormat, 4),
    SLOT(IBitmapFactory4, convertBitmap, 3), SLOT(IBitmapFactory4, getImageSize, 4),

    // Codecs
    SLOT(IBitmapCodec, getName, 3), SLOT(IBitmapCodec, getExtensionCount, 4), SLOT(IBitmapCodec, getExtension, 5),
    SLOT(IBitmapCodec, reservedSlot6, 6), SLOT(IBitmapCodec, isDecoder, 7), SLOT(IBitmapCodec, isEncoder, 8),
    SLOT(IBitmapCodec, createEncoder, 9),
    SLOT(IBitmapEncoder, reservedSlot3, 3), SLOT(IBitmapEncoder, addFrame, 4), SLOT(IBitmapEncoder, commit, 5),

    // Fonts
    SLOT(IFontCollection, getCount, 3), SLOT(IFontCollection, getFamily, 4), SLOT(IFontCollection, findFamily, 5),
    SLOT(IFontCollection, addFontFiles, 6), SLOT(ID2DFontCollection, createFontFromLogFont, 7),
    SLOT(IFontDescription, getName, 3), SLOT(IFontDescription, createFontFace, 4),
    SLOT(IFontFace, getDescription, 3), SLOT(IFontFace, getMetrics, 4), SLOT(IFontFace, getSize, 5),
    SLOT(IFontFace, getStyle, 6), SLOT(IFontFace, getStringWidth, 7), SLOT(IFontFace, getFontMetricsOnDevice, 8),
    SLOT(IFontFace, getStringExtentOnDevice, 9), SLOT(IFontFace, getStringWidthOnDevice, 10),

    // The legacy set: slot 3 of the font interfaces is the one-entry destructor placeholder
    SLOT(OldCompat::IFactory, getBitmapFactory, 3), SLOT(OldCompat::IFactory, getBitmapFilterFactory, 4),
    SLOT(OldCompat::IFactory, getFontCollection, 5), SLOT(OldCompat::IFactory, createGraphicsPath, 6),
    SLOT(OldCompat::IFactory, createBitmapDrawDevice, 7), SLOT(OldCompat::IFactory, createGradient, 8),
    SLOT(OldCompat::IFactory, createTextPath, 9),
    SLOT(OldCompat::IFontCollectionCompat, destructorSlot, 3), SLOT(OldCompat::IFontCollectionCompat, getCount, 4),
    SLOT(OldCompat::IFontCollectionCompat, getFontById, 5), SLOT(OldCompat::IFontCollectionCompat, getFontByName, 6),
    SLOT(OldCompat::IFontCollectionCompat, addFontFiles, 7),
    SLOT(OldCompat::IFontDescriptionCompat, destructorSlot, 3), SLOT(OldCompat::IFontDescriptionCompat, getName, 4),
    SLOT(OldCompat::IFontDescriptionCompat, createFontFace, 5),
    SLOT(OldCompat::IFontFaceCompat, destructorSlot, 3), SLOT(OldCompat::IFontFaceCompat, getDescription, 4),
    SLOT(OldCompat::IFontFaceCompat, getMetrics, 5), SLOT(OldCompat::IFontFaceCompat, getSize, 6),
    SLOT(OldCompat::IFontFaceCompat, getStyle, 7), SLOT(OldCompat::IFontFaceCompat, getStringWidth, 8),
    SLOT(OldCompat::IFontFaceCompat, getFontMetricsOnDevice, 9),
    SLOT(OldCompat::IFontFaceCompat, getStringExtentOnDevice, 10),
    SLOT(OldCompat::IFontFaceCompat, getStringWidthOnDevice, 11),
    SLOT(IFontFaceWin, getLogFont, 3), SLOT(ID2DFontFace, getTextFormat, 4), SLOT(ID2DFontFace, createTextLayout, 5),
    SLOT(ID2DFontFace, setAlignment, 6),
    SLOT(IGlyphMetrics, getGlyphBounds, 3), SLOT(IGlyphMetrics, getGlyphBoundsPerEm, 4),

    // Textures
    SLOT(ITexture, reservedSlot3, 3), SLOT(ITexture, reservedSlot4, 4), SLOT(ITexture, getDescription, 5),
    SLOT(ITexture, getPlaneCount, 6), SLOT(ITexture, lock, 7), SLOT(ITexture, unlock, 8),
    SLOT(ITexture2, writePlanes, 9), SLOT(ITexture2, readPlanes, 10), SLOT(ITexture2, setPixelLayout, 11),
    SLOT(ITexture2, getPixelLayout, 12),
    SLOT(ID2DDXGIImageSource, getImageSource, 3),
    SLOT(ID2DDXGIBitmap, getUsage, 3), SLOT(ID2DDXGIBitmap, acquireD2DBitmaps, 4),
    SLOT(ID2DDXGIBitmap, releaseD2DBitmaps, 5),
    SLOT(ID3D11Image, reservedSlot3, 3), SLOT(ID3D11Image, getTexture, 4), SLOT(ID3D11Image, reservedSlot5, 5),
    SLOT(ID3D11Image, getResourceView, 6),

    // Colour
    SLOT(IColorspace, getColorspace, 3), SLOT(IColorspace, setColorspace, 4),
    SLOT(IColorManagement, createColorspace, 3), SLOT(IColorManagement, convertColor, 4),
    SLOT(IColorManagement, convertColorARGB, 5),

    // Filters
    SLOT(IBitmapFilterFactory, createFilter, 3), SLOT(IBitmapFilterFactory, getFilterCount, 4),
    SLOT(IBitmapFilterFactory, getFilterName, 5), SLOT(IBitmapFilterFactory, registerFilter, 6),
    SLOT(IBitmapFilterFactory, unregisterFilter, 7),
    SLOT(IBitmapFilter, getParameterCount, 3), SLOT(IBitmapFilter, getParameterName, 4),
    SLOT(IBitmapFilter, getParameterType, 5), SLOT(IBitmapFilter, setParameter, 6),
    SLOT(IBitmapFilter, getParameter, 7),
    SLOT(IVector, getDimension, 3), SLOT(IVector, setDimension, 4), SLOT(IVector, setX, 5), SLOT(IVector, setY, 6),
    SLOT(IVector, setZ, 7), SLOT(IVector, setW, 8), SLOT(IVector, getX, 9), SLOT(IVector, getY, 10),
    SLOT(IVector, getZ, 11), SLOT(IVector, getW, 12),

    // Recorder
    SLOT(IDrawRecorderFactory, createRecorder, 3), SLOT(IDrawRecorderFactory, createPlayer, 4),
    SLOT(IDrawRecorderFactory, createDrawData, 5), SLOT(IDrawRecorderFactory, loadDrawData, 6),
    SLOT(IDrawRecorder, drawLine, 3), SLOT(IDrawRecorder, getStringExtent, 26),
    SLOT(IDrawRecorder, getDrawData, 27), SLOT(IDrawRecorder, writeRecording, 28),
    SLOT(IDrawPlayer, play, 3),
    SLOT(IDrawData, getItemText, 3), SLOT(IDrawData, getItemCount, 4),
    SLOT_OF(IDrawData, getSize, VSize<double>*(VSize<double>*), 5),
    SLOT_OF(IDrawData, getBounds, VRect<double>*(VRect<double>*), 6), SLOT(IDrawData, hasItem, 7),
    SLOT(IObjectList, getCount, 3), SLOT(IObjectList, getAt, 4), SLOT(IObjectList, add, 5),
    SLOT(IResourceFactory, createInstance, 3),
};

TEST(InterfaceSlots, everyOperationSitsInItsSlot) {
  // EXPECT_EQ lets the loop go on after a mismatch, so an inserted operation shows as a run of
  // rows that are each off by one, and the first of them marks where the shift began.
  for (const SlotCase& c : kSlots) EXPECT_EQ(c.expected, c.actual) << c.operation;
}

}  // namespace
}  // namespace Malvor
