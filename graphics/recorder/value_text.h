// The text forms of the recorder's value types in XML attributes: points and
// sizes "x,y", rectangles "x,y,width,height", transforms "xx,xy,yx,yy,dx,dy",
// colours "r,g,b,a", line styles "cap=...;join=...;miterLimit=..." and float
// lists "a,b,c". Numbers never depend on the C locale.
#pragma once

#include "foundation/corestring.h"
#include "graphics/interfaces/geometry.h"
#include "graphics/interfaces/linestyle.h"
#include "graphics/recorder/object.h"

#include <string>

namespace Malvor {
namespace Graphics {
namespace Recorder {

// The number text of the recorder's value types (every use passes 6
// decimals). A value in the int32 range without fraction, or any value in
// that range when decimals is 0, is the rounded integer (halves away from
// zero): 0, 12, -3. Any other finite value is written in fixed notation with
// the smaller of decimals and 16 minus its decimal exponent digits after the
// point, trailing zeros and then a trailing point removed, never with an
// exponent: 0.5, 0.333333, 1e-7 gives 0 and -1e-7 gives -0,
// 123456789012.5 keeps 5 digits, 1e16 gives 10000000000000000. NaN and the
// infinities are written nan, inf and -inf.
std::string formatNumber(double value, uint32 decimals);

// Reads the number that starts a part as the C library's strtod reads it in
// the C locale: white space skipped, then the longest prefix forming a
// decimal, hexadecimal (0x1.8p3), inf, infinity or nan number, with an
// optional sign; what follows is ignored ("10px" reads 10). False, with
// value unchanged, when no number starts the part or when it lies beyond the
// range of double (overflow, or a non-zero number that underflows to zero).
bool readNumber(Core::StringView part, double& value);

// Reads a signed decimal int: white space skipped, an optional sign, the
// digits that follow; 0 when none start the part. Beyond the int32 range the
// largest or smallest int32. Never fails.
int32 readInteger(Core::StringView part);

// The readers take exactly the parts their form has (else false with the
// value unchanged) and store the parts in order straight into the value: a
// part without a number ends the reading with false, the parts read before
// it stay stored.
bool parsePoint(Core::StringView text, Geometry::VPoint<double>& point);
bool parsePoint(Core::StringView text, Geometry::VSize<double>& size);
bool parseRect(Core::StringView text, Geometry::VRect<double>& rect);
bool parseTransformMatrix(Core::StringView text, Geometry::VTransform<double>& matrix);
// Four int parts (readInteger) whose low 8 bits are red, green, blue and
// alpha: 300 gives 44, -1 gives 255.
bool parseColor(Core::StringView text, ColorDesc& color);
// Appends every part's number, narrowed to float (infinity beyond its
// range).
bool parseCoordList(Core::StringView text, FloatList& list);
// Parts "cap=", "join=" (compared by their ending word), "miterLimit=",
// "dashOffset=", "dashCount=" (a decimal integer as a colour part, but
// saturating at the int32 minimum and the uint32 maximum, stored as read; a
// negative count wraps) and "dashLengths=" (at most 12 numbers, a 13th fails)
// in any order; other parts are ignored. The first failing part ends the
// reading with false, what was stored before it stays.
bool parseLineStyle(Core::StringView text, LineStyle& style);

std::string formatPoint(const Geometry::VPoint<double>& point);
std::string formatSize(const Geometry::VSize<double>& size);
std::string formatRect(const Geometry::VRect<double>& rect);
std::string formatTransformMatrix(const Geometry::VTransform<double>& matrix);
std::string formatColor(const ColorDesc& color);
// Empty for an empty list.
std::string formatCoordList(const FloatList& list);
// "cap=butt;join=miter;miterLimit=0" for the default style; the dash parts
// follow only for a non-zero dashCount, which is written as stored while at
// most the 12 dash lengths are written.
std::string formatLineStyle(const LineStyle& style);

}  // namespace Recorder
}  // namespace Graphics
}  // namespace Malvor
