// The entry to the recorder that every graphics factory hands out: makes
// recording devices and draw data.
#pragma once

#include "graphics/interfaces/recorder.h"

#include <atomic>

namespace Malvor {
namespace Graphics {

class DrawRecorderFactory final : public IDrawRecorderFactory {
 public:
  // A new factory (one reference), or null when memory runs out.
  static IDrawRecorderFactory* create();

  // Answers IDrawRecorderFactory and FUnknown.
  ResultCode queryInterface(const uint8 iid[16], void** obj) override;
  uint32 addRef() override;
  uint32 release() override;

  IDrawRecorder* createRecorder(IDrawDevice* target, IFactory* factory, const Geometry::VSize<double>* size,
                                bool recordOnly) override;
  // Players and loading are not offered yet: both answer null.
  IDrawPlayer* createPlayer() override;
  IDrawData* createDrawData() override;
  IDrawData* loadDrawData(IBStream* stream, IFactory* targetFactory, FUnknown* context) override;

 private:
  DrawRecorderFactory() = default;
  ~DrawRecorderFactory() = default;

  std::atomic<uint32> count{1};
};

}  // namespace Graphics
}  // namespace Malvor
