// The demo's recording: the scene recorded on one back end, saved as XML,
// loaded onto another back end and replayed there into a PNG file.
#pragma once

#include "graphics/interfaces/drawlith.h"

namespace DemoHost {

// Records the scene while the Direct2D back end draws it
// (drawlith_demo_recorded.png), saves the recording
// (drawlith_demo_recording.xml), loads it onto the GDI+ back end and saves
// the replay (drawlith_demo_replay.png). Prints what happened; returns
// whether every file was written.
bool saveRecordingDemo(CreateGraphicsFactory2Function create2);

}  // namespace DemoHost
