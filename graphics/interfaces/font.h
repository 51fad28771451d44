// Font collections (IFactory::getFontCollection), font families and font
// faces with text measurement. Text is NUL-terminated UTF-16; results are
// ResultCode unless another type is given; creation slots answer null on
// failure.
#pragma once

#include "foundation/funknown.h"
#include "graphics/interfaces/forward.h"
#include "graphics/interfaces/geometry.h"
#include "graphics/interfaces/graphicstypes.h"

namespace Malvor {
namespace Graphics {

// The font families a factory can use: the system's and private ones.
class IFontCollection : public FUnknown {
 public:
  // Slot 3: the number of families.
  virtual int32 getCount() = 0;
  // Slot 4: family `index` (borrowed), or null out of range.
  virtual IFontDescription* getFamily(int32 index) = 0;
  // Slot 5: the family of that name (borrowed), or null when absent.
  virtual IFontDescription* findFamily(const char16* name) = 0;
  // Slot 6: adds private fonts from the files of the host's list (an
  // IFontFileList, below) whose extension is "ttf" or "otf" (any case).
  // E_INVALIDARG for a null list. By back end:
  // - Direct2D ("DComp", "D2D"): the new families follow the ones already
  //   there. S_OK also when no file could be used (the collection is then
  //   unchanged).
  // - GDI+: the new families follow the ones already there; S_FALSE, with
  //   the collection unchanged, when no file could be used.
  // - GDI: the fonts are added for this process only, and the list is also
  //   handed to the font collection of the GDI+ factory inside the GDI
  //   factory. The families are then read anew and the whole collection is sorted by name
  //   (UTF-16 code-unit order), so earlier families may move to other
  //   indexes; S_FALSE, with the collection unchanged, when no file could be
  //   used.
  // The collection may keep a reference to the list while the platform
  // enumerates its files.
  virtual ResultCode addFontFiles(FUnknown* fileList) = 0;

  MALVOR_DECLARE_IID("{0E4C83AD-5AAB-4614-9D81-606CBD6D3B9D}");
};

// What a file entry tells about its file (IFontFileEntry slot 11): 13
// bytes, packed.
#pragma pack(push, 1)
struct FontFileInfo {
  uint32 reserved;     // not read by the library
  char8 extension[9];  // at most 8 characters and a terminating zero, no dot
};
#pragma pack(pop)
static_assert(sizeof(FontFileInfo) == 13, "FontFileInfo is 13 bytes");

// One file of a host's font-file list; implemented by the host. The library
// calls only slots 3 and 11, never queries an entry and never counts
// references on one: the entries the list answers are borrowed and must stay
// valid while the list is held.
class IFontFileEntry : public FUnknown {
 public:
  // Slot 3: writes the file's path as zero-terminated UTF-16 into a zeroed
  // buffer of kPathCapacity units; 0 on success. A path that leaves no
  // terminator in the buffer is not used (the entry is skipped).
  virtual int32 getPath(char16* buffer) = 0;
  virtual void reservedSlot4() = 0;
  virtual void reservedSlot5() = 0;
  virtual void reservedSlot6() = 0;
  virtual void reservedSlot7() = 0;
  virtual void reservedSlot8() = 0;
  virtual void reservedSlot9() = 0;
  virtual void reservedSlot10() = 0;
  // Slot 11: fills info; 0 on success. The library clears `reserved`, the
  // first character and the last byte of `extension` before the call.
  virtual int32 getFileInfo(FontFileInfo* info) = 0;

  static constexpr int32 kPathCapacity = 1024;

  MALVOR_DECLARE_IID("{DBEBB75C-8C6D-4648-8D44-1C9B9B0FCC1F}");
};

// A host's list of font files, handed to IFontCollection::addFontFiles as
// FUnknown and called by slot number (never queried: the identifier is for
// the host's own use); implemented by the host. The library adds a
// reference to the list while it uses it.
class IFontFileList : public FUnknown {
 public:
  virtual void reservedSlot3() = 0;
  // Slot 4: the next entry (borrowed), or null after the last.
  virtual IFontFileEntry* nextEntry() = 0;
  // Slot 5: starts again from the first entry.
  virtual void restart() = 0;

  MALVOR_DECLARE_IID("{F79C199D-11D4-408C-95F6-3C4A868D97A8}");
};

// The Direct2D back end's collection.
class ID2DFontCollection : public IFontCollection {
 public:
  // Slot 7: a new face of the family the LOGFONTW names, |lfHeight| in size;
  // null for a null record, an lfHeight of INT_MIN or a font the platform
  // does not find.
  virtual IFontFace* createFontFromLogFont(const LOGFONTW* logFont) = 0;

  MALVOR_DECLARE_IID("{074BF6B1-CFD6-E945-00B3-6DEDD2DFB3A4}");
};

// A font family.
class IFontDescription : public FUnknown {
 public:
  // Slot 3: the family name (borrowed, valid while the family is held).
  virtual const char16* getName() = 0;
  // Slot 4: a new face of this family of the size (in device units) and
  // FontStyleFlags bits, or null.
  virtual IFontFace* createFontFace(double size, uint32 style) = 0;

  MALVOR_DECLARE_IID("{BF5DD6FB-19F8-4F46-A212-069488AD9760}");
};

// A font of one family, size and style.
class IFontFace : public FUnknown {
 public:
  // Slot 3: the face's family (borrowed).
  virtual IFontDescription* getDescription() = 0;
  // Slot 4: the face's metrics.
  virtual ResultCode getMetrics(FontMetrics* out) = 0;
  // Slot 5: the size in device units.
  virtual double getSize() = 0;
  // Slot 6: the FontStyleFlags bits.
  virtual uint32 getStyle() = 0;
  // Slot 7: the advance width of the text.
  virtual ResultCode getStringWidth(const char16* text, double* width) = 0;
  // Slots 8 to 10 measure on a draw device; the device may be null, and a
  // device that cannot measure leaves it to the face. The Direct2D and GDI
  // faces compute their metrics once and remember the extents of the 100
  // texts used most recently, whatever device measured them: one face
  // measured on several devices shares one cache, so the first device's
  // measurement of a text is the one answered afterwards on every device.
  // Measuring failures are not reported (S_OK); E_INVALIDARG for a null text
  // or out pointer.
  //
  // Slot 8: the metrics as the device (or else the face) measures them.
  virtual ResultCode getFontMetricsOnDevice(IDrawDevice* device, FontMetrics* out) = 0;
  // Slot 9: width and height of the text laid out on the device, as a
  // rectangle (the faces of this library report x = y = 0).
  virtual ResultCode getStringExtentOnDevice(IDrawDevice* device, const char16* text,
                                             Geometry::VRect<double>* out) = 0;
  // Slot 10: only the width of the text on the device.
  virtual ResultCode getStringWidthOnDevice(IDrawDevice* device, const char16* text, double* width) = 0;

  MALVOR_DECLARE_IID("{2EFF6D33-D19B-453A-9E23-8924F46DBFC0}");
};

// A face that can describe itself as a Windows LOGFONTW.
class IFontFaceWin : public FUnknown {
 public:
  // Slot 3: fills out.
  virtual ResultCode getLogFont(LOGFONTW* out) = 0;

  MALVOR_DECLARE_IID("{4B1A3298-9DB3-42A3-9137-27588D100194}");
};

// Per-glyph boxes of a face.
class IGlyphMetrics : public FUnknown {
 public:
  // Slot 3: the glyph's box x, y, width, height at the face's size.
  virtual ResultCode getGlyphBounds(uint32 codePoint, double bounds[4]) = 0;
  // Slot 4: the same box in ems.
  virtual ResultCode getGlyphBoundsPerEm(uint32 codePoint, double bounds[4]) = 0;

  MALVOR_DECLARE_IID("{F439CA6A-FDE1-C848-8CA8-4F7DBCEF6E07}");
};

}  // namespace Graphics
}  // namespace Malvor
