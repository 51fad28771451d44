// The value serializers of the recorder's seven value types, in the form the
// format's serializer proxies take: a value type and two static functions.
// Every writer succeeds; the readers answer as their value_text.h
// functions do.
#pragma once

#include "foundation/corestring.h"
#include "graphics/recorder/value_text.h"

namespace Malvor {
namespace Graphics {
namespace Recorder {

template <class V, bool (*read)(Core::StringView, V&), std::string (*format)(const V&)>
struct TextSerializer {
  using ValueType = V;
  static bool fromString(Core::StringView text, V& value) { return read(text, value); }
  static bool toString(const V& value, Core::String& text) {
    text += format(value);
    return true;
  }
};

struct PointSerializer : TextSerializer<Geometry::VPoint<double>, parsePoint, formatPoint> {};
struct SizeSerializer : TextSerializer<Geometry::VSize<double>, parsePoint, formatSize> {};
struct RectSerializer : TextSerializer<Geometry::VRect<double>, parseRect, formatRect> {};
struct ColorSerializer : TextSerializer<ColorDesc, parseColor, formatColor> {};
struct TransformMatrixSerializer
    : TextSerializer<Geometry::VTransform<double>, parseTransformMatrix, formatTransformMatrix> {};
struct LineStyleSerializer : TextSerializer<LineStyle, parseLineStyle, formatLineStyle> {};
struct CoordListSerializer : TextSerializer<FloatList, parseCoordList, formatCoordList> {};

}  // namespace Recorder
}  // namespace Graphics
}  // namespace Malvor
