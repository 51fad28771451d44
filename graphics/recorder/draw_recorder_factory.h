// The entry to the recorder that every graphics factory hands out: makes
// recording devices, players and draw data, and loads saved recordings onto
// any back end.
#pragma once

#include "graphics/interfaces/factory.h"
#include "graphics/interfaces/recorder.h"
#include "graphics/recorder/draw_data_private.h"

namespace Malvor {
namespace Graphics {

// Answers IDrawRecorderFactory and FUnknown.
class DrawRecorderFactory final
    : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IDrawRecorderFactory>> {
 public:
  // A new factory (one reference), or null when memory runs out.
  static IDrawRecorderFactory* create();

  IDrawRecorder* createRecorder(IDrawDevice* target, IFactory* factory, const Geometry::VSize<double>* size,
                                bool recordOnly) override;
  IDrawPlayer* createPlayer() override;
  IDrawData* createDrawData() override;
  // Null for a null argument, a context without IResourceFactory or a
  // stream that holds no recording. Resources that cannot be made on the
  // target leave null entries, so that every command still names its own.
  IDrawData* loadDrawData(IBStream* stream, IFactory* targetFactory, FUnknown* context) override;

  // What the loading passes work on: the loaded document, the factory that
  // makes the resources and the draw data that receives them.
  struct InstantiationContext {
    Recorder::Document& document;
    IFactory& target;
    IDrawDataPrivate& data;
  };
  // Each pass makes one kind of resource for every entry of its document
  // list, in order, and hands the list to the draw data.
  static void instantiateBitmaps(InstantiationContext& context);
  static void instantiateFonts(InstantiationContext& context);
  static void instantiatePaths(InstantiationContext& context);
  static void instantiateGradients(InstantiationContext& context);

  // The largest font height, in device units, a recording may ask for.
  static constexpr double kMaxFontHeight = 100000.0;

 private:
  DrawRecorderFactory() = default;
  ~DrawRecorderFactory() = default;
};

}  // namespace Graphics
}  // namespace Malvor
