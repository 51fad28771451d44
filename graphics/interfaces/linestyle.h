// The stroke record that draw devices and recordings copy whole.
#pragma once

#include "foundation/ftypes.h"

namespace Malvor {
namespace Graphics {

// Caps, joins, miter limit and dashes of frames and lines. All zero is the
// solid default line. Dash lengths and the dash offset are in user units.
struct LineStyle {
  enum { kMaxDashes = 12 };
  enum Cap : int32 { kCapButt = 0, kCapRound = 1, kCapSquare = 2 };
  enum Join : int32 { kJoinMiter = 0, kJoinRound = 1, kJoinBevel = 2 };

  int32 cap = kCapButt;
  int32 join = kJoinMiter;
  double miterLimit = 0;
  double dashOffset = 0;
  // The number of used entries of dashLengths; at most kMaxDashes in a
  // sound style (a larger count, from a caller or a stored recording, is
  // never read past the array).
  uint32 dashCount = 0;
  double dashLengths[kMaxDashes] = {};

  // Equal when cap and join, then miterLimit and dashOffset (as doubles: 0.0
  // equals -0.0, a NaN equals nothing, not even itself), then dashCount, then
  // the first dashCount dash lengths are equal. Entries at or beyond
  // dashCount are ignored; at most kMaxDashes entries are compared.
  bool operator==(const LineStyle& o) const {
    if (cap != o.cap || join != o.join) return false;
    if (!(miterLimit == o.miterLimit) || !(dashOffset == o.dashOffset)) return false;
    if (dashCount != o.dashCount) return false;
    uint32 used = dashCount < uint32(kMaxDashes) ? dashCount : uint32(kMaxDashes);
    for (uint32 i = 0; i < used; ++i)
      if (!(dashLengths[i] == o.dashLengths[i])) return false;
    return true;
  }
  bool operator!=(const LineStyle& o) const { return !(*this == o); }
};

}  // namespace Graphics
}  // namespace Malvor
