#include "examples/demo/demo_recording.h"

#include "examples/demo/host_file_stream.h"
#include "examples/demo/host_object_list.h"
#include "examples/demo/scene_png.h"
#include "graphics/interfaces/factory.h"
#include "graphics/interfaces/recorder.h"

#include <cstdio>

using namespace Malvor;
using namespace Malvor::Graphics;

namespace DemoHost {

namespace {

IPtr<IFactory2> factoryNamed(CreateGraphicsFactory2Function create2, const char* name) {
  return IPtr<IFactory2>(static_cast<IFactory2*>(create2(fuidData(IFactory2::iid), name)));
}

}  // namespace

bool saveRecordingDemo(CreateGraphicsFactory2Function create2) {
  IPtr<IFactory2> recording = factoryNamed(create2, "D2D");
  IPtr<IFactory2> replaying = factoryNamed(create2, "GDI+");
  if (!recording || !replaying) {
    std::printf("  recording: needs the D2D and GDI+ back ends\n");
    return false;
  }
  IPtr<ResourceFactory> context(new ResourceFactory());
  IPtr<FileStream> file(FileStream::create(L"drawlith_demo_recording.xml"));
  if (!file) {
    std::printf("  recording: drawlith_demo_recording.xml could not be made\n");
    return false;
  }

  // The recorder passes every call on to the device it records.
  const Geometry::VSize<double> size{kSceneWidth, kSceneHeight};
  bool written = false;
  const bool recorded = saveDrawingPng(
      recording.get(),
      [&](IDrawDevice* device) {
        IPtr<IDrawRecorder> recorder(
            recording->getDrawRecorderFactory()->createRecorder(device, recording.get(), &size, false));
        if (!recorder) return;
        drawScene(recorder.get());
        written = recorder->writeRecording(file.get(), context.get()) == S_OK;
      },
      L"drawlith_demo_recorded.png", "recorded scene (D2D)");
  std::printf("  recording: %s drawlith_demo_recording.xml\n", written ? "saved as" : "could not be saved as");
  if (!written) return false;

  // The saved file is read back from its start onto the other back end,
  // where its bitmaps, fonts and paths are made anew.
  file->seek(0, IBStream::kSeekSet, nullptr);
  IPtr<IDrawData> data(replaying->getDrawRecorderFactory()->loadDrawData(file.get(), replaying.get(), context.get()));
  if (!data) {
    std::printf("  recording: could not be loaded onto GDI+\n");
    return false;
  }
  std::printf("  recording: %u commands loaded onto GDI+\n", data->getItemCount());
  IPtr<IDrawPlayer> player(replaying->getDrawRecorderFactory()->createPlayer());
  const bool replayed = player && saveDrawingPng(
                                      replaying.get(),
                                      [&](IDrawDevice* device) { player->play(device, data.get(), 0xFFFFFFFFu, 0); },
                                      L"drawlith_demo_replay.png", "replay (GDI+)");
  return recorded && replayed;
}

}  // namespace DemoHost
