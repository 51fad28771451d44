// The bitmap factory of a back end (IFactory::getBitmapFactory). One object
// implements all the interfaces below; IBitmapFactoryWin2 is its primary one.
// Every creation slot returns a new bitmap (one reference for the caller) or
// null on any failure; interface arguments are borrowed for the call.
//
// No back end makes or decodes a bitmap of more than 0x1FFFFFFF pixels (its
// bytes would leave the int32 range): such a size gives null, and an image
// whose header or decoder names one is refused before its pixels are
// allocated.
#pragma once

#include "foundation/funknown.h"
#include "graphics/interfaces/forward.h"
#include "graphics/interfaces/geometry.h"

namespace Malvor {
namespace Graphics {

// Caller memory handed to IBitmapFactory3::createBitmapFromMemory.
struct PixelDescription {
  uint32 width = 0;
  uint32 height = 0;
  uint32 rowBytes = 0;
  uint32 pixelFormat = 0;  // PixelFormat code of the caller's byte order
  // The reading differs by back end: the Direct2D bitmap factory takes a
  // non-zero value as premultiplied pixels and zero as straight alpha; the
  // GDI bitmap factory takes non-zero as straight alpha and zero as
  // premultiplied.
  uint8 alphaFlag = 0;
};

class IBitmapFactory : public FUnknown {
 public:
  // Slot 3: a bitmap loaded from a file. The path object's slot 3 is called
  // with a zeroed buffer of 261 UTF-16 units, fills it with the file name and
  // answers 0 on success.
  virtual IBitmap* createBitmapFromFile(FUnknown* path) = 0;
  // Slot 4: a bitmap decoded from the stream.
  virtual IBitmap* createBitmapFromStream(IBStream* stream) = 0;
  // Slot 5: a new bitmap of that size in pixels, 32 bits per pixel.
  virtual IBitmap* createBitmap(const Geometry::VSize<double>& size) = 0;
  // Slot 6: adds every image codec of the back end (IBitmapCodec) to the
  // list through IObjectList::add; E_INVALIDARG for a null list.
  virtual ResultCode getCodecs(IObjectList* list) = 0;

  MALVOR_DECLARE_IID("{4E506309-6D03-4655-8662-7E67B3153844}");
};

class IBitmapFactoryWin : public IBitmapFactory {
 public:
  // Slot 7: a bitmap from a bitmap resource of the module.
  virtual IBitmap* createBitmapFromResource(HINSTANCE module, const char16* name) = 0;
  // Slot 8: a bitmap of the icon's pixels; the icon stays the caller's.
  virtual IBitmap* createBitmapFromHICON(HICON icon) = 0;
  // Slot 9: a bitmap of the GDI bitmap's pixels; the handle stays the caller's.
  virtual IBitmap* createBitmapFromHBITMAP(HBITMAP bitmap) = 0;
  // Slot 10: the screen's pixels in the rectangle (GDI only; others null).
  virtual IBitmap* createBitmapFromScreen(const Geometry::VRect<double>& rect) = 0;
  // Slot 11: a GDI bitmap handle showing the bitmap's pixels, or null.
  // *callerOwns tells whether the caller must delete the handle (true) or the
  // bitmap keeps it (false).
  virtual HBITMAP createHBITMAP(IBitmap* bitmap, bool* callerOwns) = 0;

  MALVOR_DECLARE_IID("{0B14BCB8-2C43-4795-BAB2-741775FD3166}");
};

class IBitmapFactoryWin2 : public IBitmapFactoryWin {
 public:
  // Slot 12: a bitmap from a packed DIB (the header directly followed by the
  // pixels); only 32 bits per pixel without compression.
  virtual IBitmap* createBitmapFromDIB(const BITMAPINFOHEADER* packedDib) = 0;

  MALVOR_DECLARE_IID("{DE17DC53-1672-3447-B351-7FA7164410F4}");
};

class IBitmapFactory2 : public FUnknown {
 public:
  // Slot 3: a copy of the rectangle of the source bitmap.
  virtual IBitmap* createBitmapFromRect(IBitmap* source, const Geometry::VRect<double>& rect) = 0;

  MALVOR_DECLARE_IID("{77BD7CF0-C927-4E74-89A2-063B4D92C60B}");
};

class IBitmapFactory3 : public FUnknown {
 public:
  // Called when the bitmap no longer needs the caller's pixel memory.
  using ReleasePixelsFunction = void (*)(uint8* pixels, int64 size, void* context);

  // Slot 3: a bitmap of the caller's pixels (`size` bytes, described by
  // desc). The caller's pixels may be reordered in place into the back
  // end's byte order. Null when desc or pixels is null or the description
  // does not fit the buffer: rowBytes below width * 4,
  // (height - 1) * rowBytes + width * 4 beyond size, or a size below 0 or
  // above 2^32 - 1. Who owns the memory afterwards differs by back end:
  // - Direct2D: the bitmap takes charge of the memory: when it is destroyed
  //   and size is not 0, release is called with (pixels, size, context), or
  //   the memory is freed with free() when release is null. Whenever the
  //   answer is null the buffer is untouched, the memory stays the caller's
  //   and release is never called.
  // - GDI: the pixels are copied, and the memory (when pixels is not null)
  //   is handed back before the call returns, whatever the answer, a
  //   refusal too: release is called once with (pixels, size, context), or
  //   the memory is freed with free() when release is null.
  virtual IBitmap* createBitmapFromMemory(const PixelDescription* desc, uint8* pixels, int64 size,
                                          ReleasePixelsFunction release, void* context) = 0;
  // Slot 4: the PixelFormat the back end prefers: always kPixelFormatBGRA.
  virtual int32 getPreferredPixelFormat() = 0;

  MALVOR_DECLARE_IID("{69693D0D-ED87-4EB6-AA78-8BD5DA7F2B62}");
};

class IBitmapFactory4 : public FUnknown {
 public:
  // Slot 3: copies all pixels of the source into a destination of equal size.
  virtual ResultCode convertBitmap(IBitmap* source, IBitmap* destination) = 0;
  // Slot 4: writes the width and height of an encoded image into size; the
  // stream position is unchanged when the header probe succeeds. The
  // Direct2D bitmap factory, which reads other formats through a decoder,
  // answers S_FALSE without one for an image whose header names more than
  // 0x1FFFFFFF pixels (other than a PNG or BMP, whose size the probe reads).
  virtual ResultCode getImageSize(IBStream* stream, uint32 size[2]) = 0;

  MALVOR_DECLARE_IID("{BD0DDC2A-B663-4935-BD6E-E8C2469ABA59}");
};

}  // namespace Graphics
}  // namespace Malvor
