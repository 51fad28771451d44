// The demo's recording: the scene recorded while one back end draws it, saved
// as XML, loaded onto every other back end and replayed there.
#pragma once

#include "examples/demo/back_end_pictures.h"

#include <vector>

namespace DemoHost {

// Records the scene while the back end named `recording` draws it straight,
// saves the recording (drawlith_demo_recording.xml), and on every other back
// end loads it, replays it (drawlith_demo_replay_<suffix>.png) and prints how
// many pixels differ from that back end's straight picture. Returns whether
// the recording was saved and every replay was drawn and saved.
bool recordAndReplay(std::vector<BackEndPicture>& pictures, const char* recording);

}  // namespace DemoHost
