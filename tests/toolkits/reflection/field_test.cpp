/*
 * Checks how a field finds its member in an object and how values are read, compared, reset and
 * embedded. A field is declared with an offset but reports 0 until resolveOffset has measured it
 * on a sample object; copies for derived types add the base's offset to that. The later tests put
 * the fields of an embedded struct behind proxies and then let a type builder choose between plain
 * and embedded fields, ending with access through a resolved type.
 */
#include "tests/support/fixture_domain.h"
#include "toolkits/reflection/fields.h"
#include "toolkits/reflection/structfield.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace Malvor;
using namespace Malvor::Nev;
using Malvor::TestSupport::Fx::Extent;

namespace {

struct Point2 {
  double x = 0, y = 0;
  bool operator==(const Point2& o) const { return x == o.x && y == o.y; }
};
struct Matrix {
  double xx = 0, xy = 0, yx = 0, yy = 0, dx = 0, dy = 0;
  bool operator==(const Matrix& o) const {
    return xx == o.xx && xy == o.xy && yx == o.yx && yy == o.yy && dx == o.dx && dy == o.dy;
  }
};

// A class with a double at offset 24, placed 16 bytes into Outer.
struct Inner {
  double a = 0, b = 0, c = 0;
  double value = 0;
};
struct Outer {
  double head[2] = {0, 0};
  Inner inner;
};

struct Record {
  double d = 0;
  Point2 p;
  Matrix m;
  Extent e;
};

}  // namespace

namespace Malvor {
namespace Nev {
// Makes the identity matrix the default in place of all zeros, which is what resetValue writes in
// the test below. The specialization must be seen before the first use of a matrix field, or the
// generic traits would be instantiated.
template <>
struct ValueTraits<Matrix> {
  static bool isEqual(const Matrix& a, const Matrix& b) { return a == b; }
  static void setDefault(Matrix& m) { m = Matrix{1, 0, 0, 1, 0, 0}; }
};
}  // namespace Nev
}  // namespace Malvor

TEST(Field, CopyAtBaseOffsetReachesTheMemberOfTheDerivedObject) {
  Fields::Impl<double, Inner> declared("value", 24);
  Inner sample;
  declared.resolveOffset(&sample);
  EXPECT_EQ(declared.getOffset(), 24);
  // The copy is for a class that holds Inner 16 bytes in, so it reaches 16 + 24 = 40 bytes into
  // Outer.
  std::unique_ptr<IField> copy(declared.clone(16));
  Outer outer;
  EXPECT_EQ(copy->getAddress(&outer), reinterpret_cast<char*>(&outer) + 40);
  EXPECT_EQ(copy->getAddress(&outer), &outer.inner.value);
  EXPECT_TRUE(copy->hasSameOrigin(declared));
  double v = 2.5;
  copy->setValue(&outer, &v);
  EXPECT_EQ(outer.inner.value, 2.5);
}

TEST(Field, CopyMadeBeforeResolutionTakesTheOffsetLater) {
  Fields::Impl<double, Inner> declared("value", 24);
  std::unique_ptr<IField> copy(declared.clone(0));
  EXPECT_EQ(copy->getOffset(), 0);
  declared.resolveOffset(nullptr);  // no sample: the address waits
  EXPECT_EQ(declared.getOffset(), 0);
  Inner sample;
  declared.resolveOffset(&sample);
  // Resolving the declared field does not reach its copies. The copy takes the offset in its own
  // resolveOffset call, which needs no sample because its source is already measured.
  EXPECT_EQ(copy->getOffset(), 0);
  copy->resolveOffset(nullptr);
  EXPECT_EQ(copy->getOffset(), 24);
  // The offset is fixed from the first measurement on.
  Outer other;
  declared.resolveOffset(&other);
  EXPECT_EQ(declared.getOffset(), 24);
}

TEST(Field, EqualityFollowsTheValueTypesRule) {
  Fields::Impl<double, Record> d("d", offsetof(Record, d));
  Fields::Impl<Point2, Record> p("p", offsetof(Record, p));
  Record sample;
  d.resolveOffset(&sample);
  p.resolveOffset(&sample);
  Record a, b;
  a.d = 0.1;
  b.d = 0.1 + 1e-16;
  // The two numbers are different doubles, yet a gap of 1e-16 passes as equal while 1e-15 does
  // not, so doubles are compared with a small tolerance and not bit by bit.
  EXPECT_TRUE(d.isEqual(&a, &b));
  b.d = 0.1 + 1e-15;
  EXPECT_FALSE(d.isEqual(&a, &b));
  a.p = {1, NAN};
  b.p = {1, NAN};
  // A struct is compared with its own operator, and NaN is unequal even to itself.
  EXPECT_FALSE(p.isEqual(&a, &b));
  a.p = b.p = {1, 2};
  EXPECT_TRUE(p.isEqual(&a, &b));
}

TEST(Field, GetValueBoxesACopyAndResetWritesTheDefault) {
  Fields::Impl<Matrix, Record> m("m", offsetof(Record, m));
  Record sample;
  m.resolveOffset(&sample);
  Record r;
  r.m = {2, 0, 0, 2, 5, 6};
  std::unique_ptr<IAnyValue> first(m.getValue(&r));
  std::unique_ptr<IAnyValue> second(m.getValue(&r));
  // Each call makes a new box with its own copy of the matrix, owned by the caller, so destroying
  // the first box leaves the record as it was.
  EXPECT_NE(first.get(), second.get());
  EXPECT_NE(first->getValue(), &r.m);
  EXPECT_TRUE(first->isEqual(&r.m));
  first.reset();
  EXPECT_EQ(r.m.dx, 5);
  m.resetValue(&r);
  EXPECT_TRUE(r.m == (Matrix{1, 0, 0, 1, 0, 0}));
  EXPECT_EQ(m.getTypeId(), typeIdOf<Matrix>());
  EXPECT_FALSE(m.isReference());
  EXPECT_EQ(m.getReferencedTypeId(), 0u);
  EXPECT_EQ(m.getReferenceView(&r), nullptr);
  EXPECT_EQ(m.getEmbeddingKind(), 0u);
}

TEST(Field, ProxyNamesFollowTheEmbeddingKind) {
  Fields::Impl<double, Extent> inner("b", 0);
  struct Case {
    uint32 kind;
    const char* name;
  };
  // Kind 2 keeps the inner name, kind 3 joins the outer and inner names with a hyphen, and the
  // other two give an empty name.
  for (Case c : {Case{2, "b"}, Case{3, "a-b"}, Case{0, ""}, Case{1, ""}}) {
    SCOPED_TRACE(c.kind);
    Fields::EmbeddedProxy proxy(new Fields::EmbeddedField<Extent, Record>("a", 0, c.kind), &inner, true);
    EXPECT_EQ(proxy.getName(), c.name);
    EXPECT_EQ(proxy.getTypeId(), inner.getTypeId());
    EXPECT_EQ(proxy.getEmbeddingKind(), 0u);
  }
}

TEST(Field, ProxySkipsWhenEitherSideSkips) {
  Fields::Impl<double, Extent> inner("w", 0);
  auto* outer = new Fields::EmbeddedField<Extent, Record>("e", 0, 2);
  outer->setSkippedByDefault(true);
  Fields::EmbeddedProxy proxy(outer, &inner, true);
  // Just the outer field is marked at this point; the second proxy covers the opposite case, with
  // an unmarked outer and a marked inner field.
  EXPECT_TRUE(proxy.isSkippedByDefault());
  inner.setSkippedByDefault(true);
  Fields::EmbeddedProxy second(new Fields::EmbeddedField<Extent, Record>("e", 0, 2), &inner, true);
  EXPECT_TRUE(second.isSkippedByDefault());
}

TEST(Field, AddStructFieldEmbedsReflectedTypesUnlessAskedForAPlainField) {
  ReflectedType type;
  TypeBuilder builder(type);
  // Both entries describe the same member e, once as a single value and once as a struct whose
  // fields are to be shown one by one.
  addStructField<Record, Extent>(builder, "plain", offsetof(Record, e), kForcePlainField, false);
  addStructField<Record, Extent>(builder, "embedded", offsetof(Record, e), kEmbedUnderOwnNames, true);
  addStructField<Record, double>(builder, "d", offsetof(Record, d), kEmbedUnderOwnNames, false);
  // The embedded struct is kept in a list of its own, so just the plain field and d count as own
  // fields.
  ASSERT_EQ(type.getOwnFieldCount(), 2u);
  EXPECT_EQ(type.getOwnField(0)->getName(), "plain");
  // Forced to be plain, the field gives no reflected type even though its value class has one.
  EXPECT_EQ(type.getOwnField(0)->getValueReflectedType(), nullptr);
  EXPECT_EQ(type.getOwnField(1)->getName(), "d");
  ASSERT_EQ(type.getEmbeddedFields().size(), 1u);
  IField* embedded = type.getEmbeddedFields()[0];
  EXPECT_EQ(embedded->getEmbeddingKind(), 2u);
  EXPECT_TRUE(embedded->isSkippedByDefault());
  ASSERT_NE(embedded->getValueReflectedType(), nullptr);
  EXPECT_EQ(embedded->getValueReflectedType()->getName(), "extent");

  Record sample;
  type.resolve(&sample);
  // The embedded struct's fields appear under their own names, then the
  // own fields.
  ASSERT_EQ(type.getFieldCount(), 4u);
  EXPECT_EQ(type.getField(0)->getName(), "width");
  EXPECT_EQ(type.getField(1)->getName(), "height");
  // The flag was set on the embedding as a whole and passes on to the fields inside it.
  EXPECT_TRUE(type.getField(0)->isSkippedByDefault());
  Record r;
  // The address combines the place of e in the record with the place of height in e.
  EXPECT_EQ(type.findField("height")->getAddress(&r), &r.e.height);
  EXPECT_EQ(type.findField("d")->getAddress(&r), &r.d);
  double h = 3;
  type.findField("height")->setValue(&r, &h);
  EXPECT_EQ(r.e.height, 3);
  std::unique_ptr<IAnyValue> value(type.findField("height")->getValue(&r));
  EXPECT_EQ(*static_cast<double*>(value->getValue()), 3);
  type.findField("height")->resetValue(&r);
  EXPECT_EQ(r.e.height, 0);
}
