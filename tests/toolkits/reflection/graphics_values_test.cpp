// The graphics value records go through the toolkit's generic value traits
// (their own == and default construction); these tests pin what the boxes
// and fields make of them.
#include "graphics/interfaces/geometry.h"
#include "graphics/interfaces/linestyle.h"
#include "toolkits/reflection/fields.h"
#include "toolkits/reflection/valuetypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <memory>

using namespace Malvor;
using namespace Malvor::Nev;

namespace {
// A style followed by memory that differs between the two objects compared:
// a comparison that read past the 12 dash entries would see the difference.
struct StyledRecord {
  Graphics::LineStyle style;
  double after[4];
};
}  // namespace

TEST(GraphicsValues, LineStyleEqualityStopsAtTheTwelveDashEntries) {
  StyledRecord a{}, b{};
  for (Graphics::LineStyle* s : {&a.style, &b.style}) {
    s->dashCount = 1000;
    for (double& d : s->dashLengths) d = 2;
  }
  a.after[0] = 1;
  b.after[0] = -1;
  EXPECT_TRUE(AnyValue<Graphics::LineStyle>(a.style).isEqual(&b.style));
  Fields::Impl<Graphics::LineStyle, StyledRecord> field("style", offsetof(StyledRecord, style));
  StyledRecord sample{};
  field.resolveOffset(&sample);
  EXPECT_TRUE(field.isEqual(&a, &b));
  b.style.dashLengths[11] = 3;
  EXPECT_FALSE(field.isEqual(&a, &b));
  std::unique_ptr<IAnyValue> reset(field.getValue(&a));
  reset->reset();
  EXPECT_EQ(static_cast<Graphics::LineStyle*>(reset->getValue())->dashCount, 0u);
}

TEST(GraphicsValues, TransformResetsToIdentityAndNaNNeverCompares) {
  using Transform = Geometry::VTransform<double>;
  AnyValue<Transform> box(Transform{2, 3, 4, 5, 6, 7});
  box.reset();
  EXPECT_TRUE(*static_cast<Transform*>(box.getValue()) == Transform());
  AnyValue<Geometry::VRect<double>> rect(Geometry::VRect<double>{1, 2, 3, 4});
  rect.reset();
  EXPECT_TRUE(*static_cast<Geometry::VRect<double>*>(rect.getValue()) == (Geometry::VRect<double>{0, 0, 0, 0}));
  Geometry::VPoint<double> p{1, NAN};
  EXPECT_FALSE(AnyValue<Geometry::VPoint<double>>(p).isEqual(&p));
}

TEST(GraphicsValues, EnsureValueTypeGivesTheDefaultNameAndTheRecordSize) {
  ensureBuiltinValueTypes();
  ensureValueType<Geometry::VPoint<double>>();
  const uint32 id = typeIdOf<Geometry::VPoint<double>>();
  EXPECT_EQ(TypeTable::getTypeName(id), "type_" + std::to_string(id));
  EXPECT_EQ(TypeTable::getEntry(id)->instanceSize, 16u);
  ensureValueType<Geometry::VTransform<double>>();
  EXPECT_EQ(TypeTable::getEntry(typeIdOf<Geometry::VTransform<double>>())->instanceSize, 48u);
}
