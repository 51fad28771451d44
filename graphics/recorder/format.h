// The recorder's XML format: the default value serializers, the seven of the
// recorder's value types, and one entity serializer per class of the domain.
#pragma once

#include "graphics/recorder/object.h"
#include "toolkits/serialization/default_serialization.h"

#include <functional>

namespace Malvor {
namespace Graphics {
namespace Recorder {

class XML : public Wex::XML::DefaultSerialization<Object> {
 public:
  // The format. The first call builds it, runs init with it and keeps it;
  // later calls answer the same object and do not run their init.
  static XML& instance(const std::function<void(XML&)>& init);
  // The format as built (the domain builds it at load).
  static XML& get();

  void registerValueSerializers() override;
};

}  // namespace Recorder
}  // namespace Graphics
}  // namespace Malvor
