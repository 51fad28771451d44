// The demo host: loads drawlith.dll like any application would, finds both
// exported functions and reports what every back-end name gives. It then
// draws one scene (lines, shapes, a path, a gradient, text and a bitmap
// through a filter) on each of the four back ends into its own PNG file,
// records the scene on the Direct2D back end, replays the recording on every
// other back end and prints how far each replay differs from drawing the
// same calls straight. Last it shows the scene in a window painted through
// the default back end.
//
// The window closes itself after three seconds; run with --keep-open to keep
// it until it is closed.
#include "examples/demo/back_end_pictures.h"
#include "examples/demo/demo_recording.h"
#include "examples/demo/demo_window.h"
#include "graphics/interfaces/drawlith.h"
#include "graphics/interfaces/factory.h"
#include "graphics/interfaces/oldcompat.h"

#include <cstdio>
#include <cstring>

using namespace Malvor;

int main(int argc, char** argv) {
  bool keepOpen = argc > 1 && std::strcmp(argv[1], "--keep-open") == 0;
  HMODULE library = LoadLibraryW(L"drawlith.dll");
  if (!library) {
    std::printf("could not load drawlith.dll (error %lu)\n", GetLastError());
    return 1;
  }
  auto create2 = reinterpret_cast<CreateGraphicsFactory2Function>(GetProcAddress(library, "createGraphicsFactory2"));
  auto create = reinterpret_cast<CreateGraphicsFactoryFunction>(GetProcAddress(library, "createGraphicsFactory"));
  std::printf("drawlith.dll loaded: createGraphicsFactory2 %s, createGraphicsFactory %s\n",
              create2 ? "found" : "missing", create ? "found" : "missing");
  if (!create2 || !create) return 1;

  for (const char* name : {"default", "DComp", "D2D", "GDI", "GDI+"}) {
    auto* factory = static_cast<Graphics::IFactory2*>(create2(fuidData(Graphics::IFactory2::iid), name));
    auto* legacy = create(name);
    std::printf("  %-8s IFactory2: %-12s legacy factory: %s\n", name, factory ? "factory" : "none",
                legacy ? "adapter" : "none");
    if (factory) factory->release();
    if (legacy) legacy->release();
  }

  int result = 0;
  {
    std::printf("the scene on every back end:\n");
    std::vector<DemoHost::BackEndPicture> pictures = DemoHost::drawOnEveryBackEnd(create2);
    for (const DemoHost::BackEndPicture& picture : pictures)
      if (!picture.straight) result = 1;
    std::printf("the scene recorded and replayed:\n");
    if (!DemoHost::recordAndReplay(pictures, "D2D")) result = 1;
  }
  if (auto* standard = static_cast<Graphics::IFactory2*>(create2(fuidData(Graphics::IFactory2::iid), "default"))) {
    if (!DemoHost::showSceneWindow(standard, keepOpen ? 0 : 3)) result = 1;
    standard->release();
  }
  FreeLibrary(library);
  return result;
}
