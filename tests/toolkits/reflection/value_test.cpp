/*
 * Tests boxes that hold one value of a type behind an untyped interface, along with their creators
 * and the registration of the built-in types. Values pass through plain pointers, so a caller has
 * to supply a pointer to the type the box holds. How values compare and what reset gives depends
 * on the type: floating point has a tolerance, strings go by content, character pointers by
 * address, and a ValueTraits specialisation can set its own rules. Registered types land in the
 * process-wide type table, so the tests that look them up call the registration themselves and do
 * not depend on test order.
 */
#include "toolkits/reflection/anyvalue.h"
#include "toolkits/reflection/valuetypes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

using namespace Malvor;
using namespace Malvor::Nev;

namespace {

// Stand-ins for value types that another subsystem registers through the
// traits: a point compared exactly and a matrix whose default is identity.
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

// The caller owns the box. Used inline, as in box(x)->isEqual(&y), it lives until the end of the
// full expression.
template <class T>
std::unique_ptr<IAnyValue> box(const T& value) {
  return std::unique_ptr<IAnyValue>(new AnyValue<T>(value));
}

}  // namespace

namespace Malvor {
namespace Nev {
// Has to be declared before anything instantiates AnyValue<Matrix> or ValueCreator<Matrix>. Point2
// has no specialisation and shows the general behaviour.
template <>
struct ValueTraits<Matrix> {
  static bool isEqual(const Matrix& a, const Matrix& b) { return a == b; }
  // The identity differs from the all-zero Matrix{}, so a reset that passed over the traits would
  // be noticed.
  static void setDefault(Matrix& m) { m = Matrix{1, 0, 0, 1, 0, 0}; }
};
}  // namespace Nev
}  // namespace Malvor

TEST(AnyValue, FloatingPointToleranceIsAbsoluteAndInclusive) {
  float one = 1.0f;
  // Floats just above 1 are about 1.19e-7 apart. Adding 1e-7 rounds to one step, exactly
  // FLT_EPSILON, and still counts as equal; adding 2e-7 rounds to two steps, about 2.38e-7, and
  // does not.
  float close = 1.0f + 1e-7f;
  float distant = 1.0f + 2e-7f;
  EXPECT_TRUE(box(one)->isEqual(&close));
  EXPECT_FALSE(box(one)->isEqual(&distant));
  // DBL_EPSILON is about 2.22e-16 and lies between these two. Next to zero a relative tolerance
  // would reject both, so this shows that the difference itself is compared.
  double zero = 0.0, within = 2e-16, beyond = 3e-16;
  EXPECT_TRUE(box(zero)->isEqual(&within));
  EXPECT_FALSE(box(zero)->isEqual(&beyond));
  float edge = FLT_EPSILON;
  float fzero = 0.0f;
  EXPECT_TRUE(box(fzero)->isEqual(&edge));
}

TEST(AnyValue, ExactComparisonNeverEqualsNaN) {
  // NaN is unequal to itself, so the point's operator== answers false even though both sides come
  // from p.
  Point2 p{1, NAN};
  EXPECT_FALSE(box(p)->isEqual(&p));
  Point2 q{1, 2};
  Point2 r{1, 2};
  EXPECT_TRUE(box(q)->isEqual(&r));
}

TEST(AnyValue, ResetTakesTheTypesDefault) {
  std::unique_ptr<IAnyValue> m = box(Matrix{2, 3, 4, 5, 6, 7});
  m->reset();
  EXPECT_TRUE(*static_cast<Matrix*>(m->getValue()) == (Matrix{1, 0, 0, 1, 0, 0}));
  std::unique_ptr<IAnyValue> p = box(Point2{3, 4});
  p->reset();
  EXPECT_TRUE(*static_cast<Point2*>(p->getValue()) == Point2{});
  // A creator's new box starts with the traits' default, without a call to reset.
  std::unique_ptr<IAnyValue> created(ValueCreator<Matrix>().create());
  EXPECT_TRUE(*static_cast<Matrix*>(created->getValue()) == (Matrix{1, 0, 0, 1, 0, 0}));
}

TEST(AnyValue, CharacterPointersCompareByAddress) {
  char a[] = "same";
  char b[] = "same";
  char* pa = a;
  char* pb = b;
  // The box holds a char*, so isEqual takes the address of a pointer. The texts match, but the
  // arrays lie at different addresses.
  EXPECT_FALSE(box(pa)->isEqual(&pb));
  EXPECT_TRUE(box(pa)->isEqual(&pa));
  std::unique_ptr<IAnyValue> none(ValueCreator<char16_t*>().create());
  EXPECT_EQ(*static_cast<char16_t**>(none->getValue()), nullptr);
}

TEST(AnyValue, VoidBoxHoldsNothingAndEqualsEverything) {
  std::unique_ptr<IAnyValue> v(new AnyValue<void>());
  int anything = 5;
  EXPECT_TRUE(v->isEqual(&anything));
  EXPECT_EQ(v->getValue(), nullptr);
  // The cast selects the const overload of getValue, which has to answer null as well.
  EXPECT_EQ(static_cast<const IAnyValue&>(*v).getValue(), nullptr);
  // With no value to store, assign and reset must simply be accepted.
  v->assign(&anything);
  v->reset();
  std::unique_ptr<IAnyValue> copy(v->clone());
  EXPECT_EQ(copy->getTypeId(), typeIdOf<void>());
}

TEST(AnyValue, CloneAndAssignCopyTheValue) {
  Core::StringList list{"a", "b"};
  std::unique_ptr<IAnyValue> original = box(list);
  std::unique_ptr<IAnyValue> copy(original->clone());
  // Growing the original to three elements leaves the clone at two, so the clone has its own list.
  static_cast<Core::StringList*>(original->getValue())->push_back("c");
  EXPECT_EQ(static_cast<Core::StringList*>(copy->getValue())->size(), 2u);
  EXPECT_FALSE(copy->isEqual(original->getValue()));
  copy->assign(original->getValue());
  EXPECT_TRUE(copy->isEqual(original->getValue()));
  copy->assign(copy->getValue());  // its own value: nothing happens
  EXPECT_EQ(static_cast<Core::StringList*>(copy->getValue())->size(), 3u);
  copy->reset();
  EXPECT_TRUE(static_cast<Core::StringList*>(copy->getValue())->empty());
  // Clearing a vector usually keeps its storage. A capacity of 0 shows that reset puts a fresh
  // list in its place.
  EXPECT_EQ(static_cast<Core::StringList*>(copy->getValue())->capacity(), 0u);
  EXPECT_EQ(copy->getTypeId(), typeIdOf<Core::StringList>());
}

TEST(AnyValue, StringsAndViewsCompareLengthAndBytes) {
  Core::String abc("abc");
  Core::String abd("abd");
  // The explicit length keeps the bytes a, b, NUL, c. A comparison that stopped at the NUL would
  // take this for "ab".
  Core::String withNul("ab\0c", 4);
  Core::String shorter("ab");
  EXPECT_TRUE(box(abc)->isEqual(&abc));
  EXPECT_FALSE(box(abc)->isEqual(&abd));
  EXPECT_FALSE(box(shorter)->isEqual(&withNul));
  // The two views point at different storage, so equality here cannot come from the address.
  Core::StringView view(abc);
  Core::StringView other("abc");
  EXPECT_TRUE(box(view)->isEqual(&other));
  std::unique_ptr<IAnyValue> empty(ValueCreator<Core::StringView>().create());
  EXPECT_EQ(static_cast<Core::StringView*>(empty->getValue())->data(), nullptr);
  EXPECT_EQ(static_cast<Core::StringView*>(empty->getValue())->size(), 0u);
}

TEST(AnyValue, FloatListsCompareElementwiseWithinEpsilon) {
  using FloatList = Structures::ArrayList<float>;
  FloatList a{1.0f, 2.0f};
  FloatList b{1.0f + 1e-7f, 2.0f};
  FloatList c{1.0f, 2.0f, 3.0f};
  FloatList d{1.0f + 2e-7f, 2.0f};
  // The first elements of a and b are one float step apart, within the tolerance, and those of a
  // and d two steps. List c matches a as far as a goes but is longer, which is enough to make them
  // unequal.
  EXPECT_TRUE(box(a)->isEqual(&b));
  EXPECT_FALSE(box(a)->isEqual(&c));
  EXPECT_FALSE(box(a)->isEqual(&d));
  FloatList e1, e2;
  EXPECT_TRUE(box(e1)->isEqual(&e2));
}

TEST(BuiltinValueTypes, RegisteredWithTheirNamesAndSizes) {
  EXPECT_TRUE(registerBuiltinValueTypes());
  struct Expected {
    uint32 id;
    const char* name;
    uint32 size;
  };
  // The sizes are those of a 64-bit build, with pointers of 8 bytes. Plain char is registered as
  // int8, and void has size 0 but still has a creator.
  const Expected table[] = {
      {typeIdOf<void>(), "void", 0},
      {typeIdOf<bool>(), "bool", 1},
      {typeIdOf<char>(), "int8", 1},
      {typeIdOf<short>(), "int16", 2},
      {typeIdOf<int>(), "int32", 4},
      {typeIdOf<int64>(), "int64", 8},
      {typeIdOf<unsigned char>(), "uint8", 1},
      {typeIdOf<unsigned short>(), "uint16", 2},
      {typeIdOf<uint32>(), "uint32", 4},
      {typeIdOf<uint64>(), "uint64", 8},
      {typeIdOf<float>(), "float", 4},
      {typeIdOf<double>(), "double", 8},
      {typeIdOf<char*>(), "CharPtr8", 8},
      {typeIdOf<char16_t*>(), "CharPtr16", 8},
      {typeIdOf<Core::String>(), "Core::String", 32},
      {typeIdOf<Core::StringView>(), "Core::StringView", 16},
      {typeIdOf<Core::StringList>(), "Core::StringList", 24},
  };
  for (const Expected& e : table) {
    SCOPED_TRACE(e.name);
    TypeTable::Entry* entry = TypeTable::getEntry(e.id);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->name, e.name);
    EXPECT_EQ(entry->instanceSize, e.size);
    ASSERT_NE(entry->valueCreator, nullptr);
    std::unique_ptr<IAnyValue> value(entry->valueCreator->create());
    // A creator stored under the wrong identifier would show here, because the box reports the
    // type it really holds.
    EXPECT_EQ(value->getTypeId(), e.id);
  }
}

TEST(BuiltinValueTypes, SecondCallRegistersNothing) {
  registerBuiltinValueTypes();
  const size_t elements = TypeTable::getElementCount();
  // The pointer is kept for comparison: a second registration would put a new creator in its
  // place.
  IValueCreator* creator = TypeTable::getEntry(typeIdOf<int>())->valueCreator;
  EXPECT_TRUE(registerBuiltinValueTypes());
  EXPECT_EQ(TypeTable::getElementCount(), elements);
  EXPECT_EQ(TypeTable::getEntry(typeIdOf<int>())->valueCreator, creator);
}

TEST(ValueTypes, EnsureValueTypeNamesOtherTypesByTheDefaultRule) {
  ensureBuiltinValueTypes();
  // Point2 is not a built-in type, so it gets the default name, the size of its two doubles and no
  // creator. For int, already registered, the name "int32" stays.
  EXPECT_TRUE(ensureValueType<Point2>());
  const uint32 id = typeIdOf<Point2>();
  EXPECT_EQ(TypeTable::getTypeName(id), "type_" + std::to_string(id));
  EXPECT_EQ(TypeTable::getEntry(id)->instanceSize, 16u);
  EXPECT_EQ(TypeTable::getEntry(id)->valueCreator, nullptr);
  EXPECT_TRUE(ensureValueType<int>());
  EXPECT_EQ(TypeTable::getTypeName(typeIdOf<int>()), "int32");
}

TEST(BuiltinValueTypes, ConcurrentCallsRegisterOnce) {
  std::atomic<bool> go{false};
  std::atomic<int> answeredTrue{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 6; ++i)
    threads.emplace_back([&] {
      while (!go) std::this_thread::yield();
      if (registerBuiltinValueTypes()) ++answeredTrue;
    });
  go = true;
  for (std::thread& t : threads) t.join();
  // A true answer means that the types are registered, not that this call did it, so all six
  // threads get it.
  EXPECT_EQ(answeredTrue.load(), 6);
  EXPECT_EQ(TypeTable::getTypeName(typeIdOf<double>()), "double");
  EXPECT_NE(TypeTable::getEntry(typeIdOf<double>())->valueCreator, nullptr);
}
