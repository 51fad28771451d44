// A Direct2D factory and helpers for the path tests.
#pragma once

#include "graphics/d2d/d2d_path_geometry.h"
#include "tests/graphics/d2d/path_recording_accessor.h"
#include "tests/graphics/d2d/recording_path_geometry.h"

#include <gtest/gtest.h>

#include <d2d1.h>
#include <wrl/client.h>

namespace Malvor {
namespace TestSupport {

// Holds one factory per test and builds finished paths on it. The helpers let go of their accessor
// before they return, so a path from triangle can be measured, cloned or replayed right away,
// while newPath leaves the edit to the test.
class D2DPathTest : public ::testing::Test {
 protected:
  using Point = Geometry::VPoint<double>;
  using Rect = Geometry::VRect<double>;

  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(D2D1CreateFactory(D2D1_FACTORY_TYPE_MULTI_THREADED, factory.GetAddressOf())));
  }

  IPtr<Graphics::IGraphicsPath> newPath() {
    ID2D1PathGeometry* geometry = nullptr;
    factory->CreatePathGeometry(&geometry);
    return IPtr<Graphics::IGraphicsPath>(Graphics::D2DPathGeometryImpl::create(geometry, factory.Get()));
  }
  // A path whose sink calls are written into sinkCalls.
  IPtr<Graphics::IGraphicsPath> recordedPath() {
    // The recording geometry keeps a pointer to the fixture's vector, so the path must not be used
    // after the fixture is gone.
    return IPtr<Graphics::IGraphicsPath>(
        Graphics::D2DPathGeometryImpl::create(new RecordingPathGeometry(factory.Get(), &sinkCalls), factory.Get()));
  }
  // A closed triangle through the three points.
  IPtr<Graphics::IGraphicsPath> triangle(Point a, Point b, Point c, bool closed = true) {
    // With closed set to false the same points give an open polyline of two segments.
    IPtr<Graphics::IGraphicsPath> path = newPath();
    IPtr<Graphics::IGraphicsPathAccessor> edit(path->beginEdit());
    edit->beginFigure(a, true);
    edit->addLine(b);
    edit->addLine(c);
    edit->closeFigure(closed);
    return path;
  }
  static std::vector<AccessorCall> replay(Graphics::IGraphicsPath* path) {
    IPtr<RecordingAccessor> sink(new RecordingAccessor);
    QueryPtr<Graphics::IGraphicsPathIterator> iterator(path);
    EXPECT_EQ(S_OK, iterator->iterate(sink.get()));
    // The calls are copied out before the local sink is released.
    return sink->calls;
  }
  static bool closedOnly(Graphics::IGraphicsPath* path) {
    // The temporary query pointer holds the interface until the call has returned.
    return QueryPtr<Graphics::D2DPathGeometry>(path)->hasOnlyClosedFigures();
  }

  Microsoft::WRL::ComPtr<ID2D1Factory> factory;
  std::vector<SinkCall> sinkCalls;
};

}  // namespace TestSupport
}  // namespace Malvor
