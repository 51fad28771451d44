// New Direct2D path geometries derived from an existing geometry: its
// figures under the even-odd fill rule, and its outline.
#pragma once

#include <d2d1.h>
#include <wrl/client.h>

namespace Malvor {
namespace Graphics {

// The tolerance of every curve flattening and conversion of this back end.
constexpr float kFlatteningTolerance = 0.25f;

// The figures of source (curves kept as Bezier segments) with the even-odd
// fill rule, whatever rule source has; null when it cannot be made.
Microsoft::WRL::ComPtr<ID2D1PathGeometry> copyWithAlternateFill(ID2D1Factory* factory, ID2D1Geometry* source);

// The outline of source, without a transform; null when it cannot be made.
Microsoft::WRL::ComPtr<ID2D1PathGeometry> outlineOf(ID2D1Factory* factory, ID2D1Geometry* source);

}  // namespace Graphics
}  // namespace Malvor
