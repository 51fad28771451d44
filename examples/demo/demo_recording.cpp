/*
 * Records the scene on one back end and plays it back on the others through a single XML file. The
 * file is written while the source device is still drawing, and the same open stream is then
 * rewound and read once for each target. Success is carried in flags that start out optimistic for
 * the replays and pessimistic for the writing, so a step that never ran cannot pass as a saved
 * recording.
 */
#include "examples/demo/demo_recording.h"

#include "examples/demo/host_file_stream.h"
#include "examples/demo/host_object_list.h"
#include "examples/demo/scene_png.h"
#include "graphics/interfaces/recorder.h"

#include <cstdio>
#include <cstring>

using namespace Malvor;
using namespace Malvor::Graphics;

namespace DemoHost {

namespace {

void replayOn(BackEndPicture& target, IBStream* file, FUnknown* context, bool& allDone) {
  IDrawRecorderFactory* recorders = target.factory->getDrawRecorderFactory();
  // The stream stands where the writing or the previous replay left it, so each target has to
  // start again from the beginning.
  file->seek(0, IBStream::kSeekSet, nullptr);
  // The recording's bitmaps, fonts, paths and gradients are made anew on
  // this back end.
  IPtr<IDrawData> data(recorders->loadDrawData(file, target.factory, context));
  IPtr<IDrawPlayer> player(recorders->createPlayer());
  if (!data || !player) {
    std::printf("  %-5s the recording could not be loaded\n", target.name);
    // The flag is only ever cleared here, never set, so one failed back end decides the overall
    // answer while the remaining ones still get their turn.
    allDone = false;
    return;
  }
  IPtr<IBitmap> replay =
      drawPicture(target.factory, [&](IDrawDevice* device) { player->play(device, data, 0xFFFFFFFFu, 0); });
  const std::wstring file_name = L"drawlith_demo_replay_" + target.suffix + L".png";
  const bool saved = savePng(target.factory, replay, file_name.c_str());
  allDone = allDone && saved;
  // Compared with this target's own straight picture, not with the source's, so differences
  // between back ends do not count. A negative answer means there was no comparison, and it does
  // not make the replay fail.
  const long different = countDifferentPixels(replay, target.straight);
  if (different < 0)
    std::printf("  %-5s replay of %u commands %s %ls; it cannot be compared\n", target.name, data->getItemCount(),
                saved ? "saved as" : "could not be saved as", file_name.c_str());
  else
    std::printf("  %-5s replay of %u commands %s %ls: %ld of %d pixels differ from drawing straight\n", target.name,
                data->getItemCount(), saved ? "saved as" : "could not be saved as", file_name.c_str(), different,
                kSceneWidth * kSceneHeight);
}

}  // namespace

bool recordAndReplay(std::vector<BackEndPicture>& pictures, const char* recording) {
  BackEndPicture* source = nullptr;
  for (BackEndPicture& picture : pictures)
    if (std::strcmp(picture.name, recording) == 0 && picture.factory) source = &picture;
  if (!source) {
    std::printf("  recording: no %s back end to record on\n", recording);
    return false;
  }
  // The same context serves the writing and every load.
  IPtr<ResourceFactory> context(new ResourceFactory());
  IPtr<FileStream> file(FileStream::create(L"drawlith_demo_recording.xml"));
  if (!file) {
    std::printf("  recording: drawlith_demo_recording.xml could not be made\n");
    return false;
  }

  // The recorder passes every call on to the device it records, so the
  // recorded picture is the back end's straight picture.
  const Geometry::VSize<double> size{kSceneWidth, kSceneHeight};
  // Set only inside the callback below, so it stays false if the callback never runs or no
  // recorder could be made.
  bool written = false;
  IDrawRecorderFactory* recorders = source->factory->getDrawRecorderFactory();
  // This replaces the source's earlier straight picture with the one drawn through the recorder.
  source->straight = drawPicture(source->factory, [&](IDrawDevice* device) {
    IPtr<IDrawRecorder> recorder(recorders->createRecorder(device, source->factory, &size, false));
    if (!recorder) return;
    drawScene(recorder, source->resources);
    // The recording is written here because the recorder lives only until the callback returns.
    written = recorder->writeRecording(file, context) == S_OK;
  });
  std::printf("  recording: the scene recorded on %s %s drawlith_demo_recording.xml\n", recording,
              written ? "saved as" : "could not be saved as");
  if (!written) return false;

  bool allDone = true;
  for (BackEndPicture& target : pictures)
    if (&target != source && target.factory && target.straight) replayOn(target, file, context, allDone);
  return allDone;
}

}  // namespace DemoHost
