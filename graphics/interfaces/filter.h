// Bitmap filters: the filter factory every graphics factory owns
// (IFactory::getBitmapFilterFactory), the filters it creates by name, the
// vector object of two-component parameters, and the contract of the
// optional plug-in module "fastpixelfilters".
//
// Names are 8-bit text compared exactly (case-sensitive). Results are
// ResultCode unless another type is given.
#pragma once

#include "foundation/funknown.h"
#include "graphics/interfaces/forward.h"

namespace Malvor {
namespace Graphics {

// IBitmapFilter::getParameterType codes.
enum FilterParameterType : int32 {
  kFilterParamFloat = 0,
  kFilterParamInteger = 1,
  kFilterParamBitmap = 2,
  kFilterParamVector = 3,   // an object answering IVector
  kFilterParamObject = 4,   // an object answering IFilterParameterObject
  kFilterParamInvalid = 0xFFFF,
};

// Makes a filter: receives the name it was found under and the filter
// factory's owner (the graphics factory); returns a new filter (one
// reference for the caller) or null.
using CreateBitmapFilterFunc = IBitmapFilter* (*)(const char8* name, FUnknown* context);

// A filter with named input parameters and the output parameter "Bitmap",
// computed on first demand and kept until an input changes. The int32
// `output` argument selects the output parameters when non-zero and the
// input parameters when 0.
class IBitmapFilter : public FUnknown {
 public:
  // Slot 3: the number of parameters of the side.
  virtual int32 getParameterCount(int32 output) = 0;
  // Slot 4: the name of parameter `index` (borrowed): "" for an input index
  // out of range, null for an output index other than 0.
  virtual const char8* getParameterName(int32 index, int32 output) = 0;
  // Slot 5: the FilterParameterType of parameter `index`; kFilterParamInvalid
  // out of range.
  virtual int32 getParameterType(int32 index, int32 output) = 0;
  // Slot 6: stores a copy of the value for the input parameter. E_INVALIDARG,
  // leaving everything as it was, for an undeclared name, a value of another
  // kind, or an object that does not suit the parameter (a null object
  // included).
  virtual ResultCode setParameter(const char8* name, const FVariant& value) = 0;
  // Slot 7: reads a parameter into value. An input comes as a copy (an
  // object with a new reference owned by the caller's variant). The output
  // "Bitmap" comes as an object the variant does not own, valid until the
  // next successful setParameter or the filter's end; E_FAIL when it cannot
  // be computed. E_INVALIDARG for an undeclared name.
  virtual ResultCode getParameter(const char8* name, FVariant& value, int32 output) = 0;

  MALVOR_DECLARE_IID("{131FFEDB-8912-478B-A988-A90878950DCD}");
};

// The registry of filter names.
class IBitmapFilterFactory : public FUnknown {
 public:
  // Slot 3: a new filter of that name, or null for a null or unregistered
  // name or a failed creation.
  virtual IBitmapFilter* createFilter(const char8* name) = 0;
  // Slot 4: the number of registered names.
  virtual int32 getFilterCount() = 0;
  // Slot 5: name `index` in registration order (borrowed, valid until that
  // name is removed); "" (never null) out of range.
  virtual const char8* getFilterName(int32 index) = 0;
  // Slot 6: registers the creation function under the name, replacing a
  // registration of the same name (which moves to the end). E_INVALIDARG for
  // a null argument, S_FALSE when the name could not be added.
  virtual ResultCode registerFilter(CreateBitmapFilterFunc create, const char8* name) = 0;
  // Slot 7: removes the name: S_OK, or S_FALSE when absent; E_INVALIDARG for
  // a null name.
  virtual ResultCode unregisterFilter(const char8* name) = 0;

  MALVOR_DECLARE_IID("{EC8E9B13-45FD-4C56-87B4-7076D82F0F05}");
};

// The identifier of object parameters of kind kFilterParamObject; the
// library defines no operations for it.
class IFilterParameterObject : public FUnknown {
 public:
  MALVOR_DECLARE_IID("{5F990BDE-CF36-4AE0-8F50-7FFA5D7F1D48}");
};

// A vector of up to four doubles, the value of two-component filter
// parameters. The dimension is informational.
class IVector : public FUnknown {
 public:
  virtual int32 getDimension() = 0;                // slot 3
  virtual ResultCode setDimension(int32 n) = 0;    // slot 4
  virtual ResultCode setX(double value) = 0;       // slot 5
  virtual ResultCode setY(double value) = 0;       // slot 6
  virtual ResultCode setZ(double value) = 0;       // slot 7
  virtual ResultCode setW(double value) = 0;       // slot 8
  virtual double getX() = 0;                       // slot 9
  virtual double getY() = 0;                       // slot 10
  virtual double getZ() = 0;                       // slot 11
  virtual double getW() = 0;                       // slot 12

  MALVOR_DECLARE_IID("{BE0DA6A9-193B-4F9F-9278-C537CB72F74C}");
};

// The plug-in module "fastpixelfilters.dll" is looked for when a filter
// factory is made, and only in these directories, in this order: the
// directory of drawlith.dll itself, the application's directory, the system
// directory and the Windows directory, then the directories the host added
// for DLLs (AddDllDirectory, SetDllDirectory). The current directory and
// PATH are never searched, so that a DLL planted there cannot run inside the
// host; the module found is loaded by its full path. Once loaded it stays
// loaded until the process ends, since filters it made may outlive the
// filter factory. It may export these two plain functions (undecorated,
// extern "C"):
// - "BitmapFilterEntry", called once at the end of each filter factory's
//   construction with the factory and the module's own handle; it may call
//   registerFilter (a built-in name replaces the built-in filter) and
//   unregisterFilter.
// - "BitmapFilterExit", called once when that filter factory is destroyed,
//   with the same pointer.
using BitmapFilterEntryFunc = void (*)(IBitmapFilterFactory* factory, HMODULE module);
using BitmapFilterExitFunc = void (*)(IBitmapFilterFactory* factory);

}  // namespace Graphics
}  // namespace Malvor
