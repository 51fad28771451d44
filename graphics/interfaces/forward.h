// Forward declarations of the graphics interface set, for headers that only
// pass these interfaces by pointer. Include the interface's own header to
// call it.
#pragma once

namespace Malvor {

class FVariant;   // foundation: tagged value of filter parameters
class IBStream;   // foundation/ibstream.h: byte stream
class IString;    // foundation/istring.h: 8- or 16-bit text object
class IAttributes;  // host-defined encoder options; the library keeps them unread

namespace Graphics {

// Factories and presentation (factory.h, presentation.h)
class IFactory;
class IFactory2;
class IFactoryWin;
class IFactoryDirect2D;
class IFactoryDirect2DExt;
class IFactoryDirectComposition;
class IFactoryDirect2DTextures;
class IFactoryDirectCompositionSwapChain;
class IWindowSwapChain;
class IWindowSwapChainPaintCallback;
class IDirtyRectList;
class IDirectCompositionSurface;
class IFactoryDirect2DTexture;
class IDirectCompositionSwapChain;
class IDirectCompositionSwapChainPaintCallback;
class ID2DPrintControl;
struct DirectCompositionSurfaceDrawContext;

// Drawing (drawdevice.h, batches.h, path.h, gradient.h, texture.h)
class IDrawDevice;
class IPermanentDrawDevice;
class IDrawDeviceExt1;
class IDrawDeviceExt2;
class IDrawDeviceGradient;
class IDrawDeviceMesh;
class IDrawDeviceTextureV2;
class IDrawDeviceOneTimePathDrawing;
class IBitmapInterpolationDrawing;
class ITextDevice;
class IGDIInterOpDrawDevice;
class ID2DTextureDrawDevice;
class IFastLines;
class IFastLinesIterator;
class IFastLinesAccessor;
class IFastRects;
class IFastRectsIterator;
class IFastRectsAccessor;
class IGraphicsPath;
class IGraphicsPathAccessor;
class IGraphicsPathIterator;
class IGradient;
class IGradientIterator;
class IGradientAccessor;
struct OneTimePath;
struct TextureDescription;
struct PlaneData;

// Bitmaps, codecs, fonts, colour (bitmap.h, bitmapfactory.h, codec.h, font.h, colorspace.h)
class IBitmap;
class IWinBitmap;
class IBitmapPixelAccessor;
class IBitmapUsageInfo;
class IBitmapFactory;
class IBitmapFactoryWin;
class IBitmapFactoryWin2;
class IBitmapFactory2;
class IBitmapFactory3;
class IBitmapFactory4;
class IBitmapCodec;
class IBitmapEncoder;
class IFontCollection;
class ID2DFontCollection;
class IFontDescription;
class IFontFace;
class IFontFaceWin;
class IGlyphMetrics;
class IColorspace;
class IColorManagement;
struct PixelDescription;

// Filters (filter.h)
class IBitmapFilterFactory;
class IBitmapFilter;
class IFilterParameterObject;
class IVector;

// Recorder (recorder.h)
class IDrawRecorderFactory;
class IDrawRecorder;
class IDrawPlayer;
class IDrawData;
class IResourceFactory;
class IObjectList;

}  // namespace Graphics
}  // namespace Malvor
