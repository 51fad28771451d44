/*
 * Builds the recorder's one XML format on the first call, keeps it for the whole process and
 * registers the serializers that turn field values into text.
 */
#include "graphics/recorder/format.h"

#include "graphics/recorder/value_serializers.h"

namespace Malvor {
namespace Graphics {
namespace Recorder {

XML& XML::instance(const std::function<void(XML&)>& init) {
  static XML* const format = [&init] {
    static XML built;
    // The value serializers are in place before init runs, so whatever init sets up can already
    // look them up.
    built.registerValueSerializers();
    if (init) init(built);
    return &built;
  }();
  return *format;
}

XML& XML::get() { return instance(nullptr); }

void XML::registerValueSerializers() {
  registerDefaultSerializers();
  registerValueSerializer<PointSerializer>();
  registerValueSerializer<SizeSerializer>();
  registerValueSerializer<RectSerializer>();
  registerValueSerializer<ColorSerializer>();
  registerValueSerializer<TransformMatrixSerializer>();
  registerValueSerializer<LineStyleSerializer>();
  registerValueSerializer<CoordListSerializer>();
}

}  // namespace Recorder
}  // namespace Graphics
}  // namespace Malvor
