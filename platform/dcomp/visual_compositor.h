// Draws a stand-in visual tree into a frame: children over their parent in
// list order, offsets then transforms accumulated from the root, clips,
// opacity (as a group for the layer opacity mode), premultiplied
// source-over blending.
#pragma once

#include "platform/dcomp/composition_hooks.h"

namespace Malvor {
namespace Platform {

class StandInVisual;

// Draws `root` and its subtree over what `frame` holds, with animated
// properties taken at time `now` (seconds).
void composeVisualTree(StandInVisual* root, double now, ComposedFrame& frame);

}  // namespace Platform
}  // namespace Malvor
