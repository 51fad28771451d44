// Equality of line styles: the order of the fields, floating-point equality
// of the doubles, and never a read past the 12 dash entries.
#include "graphics/interfaces/linestyle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <new>

namespace Malvor {
namespace {

using Graphics::LineStyle;

// Returns a fresh style on each call, so tests can change one copy and compare it with another.
// Three of the twelve dash entries are in use; the rest keep their default.
LineStyle dashed() {
  LineStyle s;
  s.cap = LineStyle::kCapRound;
  s.join = LineStyle::kJoinBevel;
  s.miterLimit = 4;
  s.dashOffset = 1.5;
  s.dashCount = 3;
  s.dashLengths[0] = 2;
  s.dashLengths[1] = 1;
  s.dashLengths[2] = 0.5;
  return s;
}

struct EqualityCase {
  const char* what;
  // A plain function pointer, so the lambdas in the table cannot capture anything.
  void (*change)(LineStyle&);
  bool equal;
};

// Each row changes one field of dashed(). The miter limit 4.0000001 would round to 4 as a float,
// so that row demands a comparison in double. With dashCount 3, index 2 is the last entry that
// counts and index 3 the first ignored.
const EqualityCase kCases[] = {
    {"no change", [](LineStyle&) {}, true},
    {"cap", [](LineStyle& s) { s.cap = LineStyle::kCapSquare; }, false},
    {"join", [](LineStyle& s) { s.join = LineStyle::kJoinMiter; }, false},
    {"miter limit", [](LineStyle& s) { s.miterLimit = 4.0000001; }, false},
    {"dash offset", [](LineStyle& s) { s.dashOffset = 0; }, false},
    {"dash count", [](LineStyle& s) { s.dashCount = 2; }, false},
    {"a used dash length", [](LineStyle& s) { s.dashLengths[2] = 0.25; }, false},
    {"a dash length at dashCount", [](LineStyle& s) { s.dashLengths[3] = 9; }, true},
    {"the last dash length, unused", [](LineStyle& s) { s.dashLengths[11] = 9; }, true},
    {"NaN in an unused dash length", [](LineStyle& s) { s.dashLengths[5] = std::nan(""); }, true},
};

TEST(LineStyleEquality, fieldByField) {
  for (const EqualityCase& c : kCases) {
    LineStyle changed = dashed();
    c.change(changed);
    EXPECT_EQ(c.equal, changed == dashed()) << c.what;
    EXPECT_EQ(c.equal, dashed() == changed) << c.what;
    EXPECT_NE(c.equal, changed != dashed()) << c.what;
  }
}

// 0.0 and -0.0 differ in the sign bit, so a bytewise comparison would fail here.
TEST(LineStyleEquality, signedZerosAreEqual) {
  LineStyle a, b;
  a.miterLimit = 0.0;
  b.miterLimit = -0.0;
  EXPECT_TRUE(a == b);
  a = dashed();
  b = dashed();
  b.dashLengths[1] = -0.0;
  a.dashLengths[1] = 0.0;
  b.dashOffset = a.dashOffset = 0.0;
  b.dashOffset = -0.0;
  EXPECT_TRUE(a == b);
}

// Comparing an object with itself rules out a shortcut on equal addresses. The style is rebuilt
// each time so that only one field holds a NaN.
TEST(LineStyleEquality, aNaNNeverEqualsEvenItself) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  LineStyle withNaN = dashed();
  withNaN.dashOffset = nan;
  EXPECT_FALSE(withNaN == withNaN);
  EXPECT_TRUE(withNaN != withNaN);

  withNaN = dashed();
  withNaN.miterLimit = nan;
  EXPECT_FALSE(withNaN == withNaN);

  withNaN = dashed();
  withNaN.dashLengths[0] = nan;
  EXPECT_FALSE(withNaN == withNaN);
}

TEST(LineStyleEquality, theDefaultIsAllZero) {
  LineStyle s;
  EXPECT_EQ(0, s.cap);
  EXPECT_EQ(0, s.join);
  EXPECT_EQ(0.0, s.miterLimit);
  EXPECT_EQ(0.0, s.dashOffset);
  EXPECT_EQ(0u, s.dashCount);
  for (double d : s.dashLengths) EXPECT_EQ(0.0, d);
  EXPECT_TRUE(s == LineStyle());
}

// Two styles placed so that each ends exactly where an inaccessible page
// begins: reading past the 12 dash entries would fault.
class GuardedStyles {
 public:
  // Lays out four pages as writable, blocked, writable, blocked. With 4096-byte pages the styles
  // end at offsets 4096 and 12288.
  GuardedStyles() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    page = info.dwPageSize;
    base = static_cast<uint8*>(VirtualAlloc(nullptr, 4 * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old;
    VirtualProtect(base + page, page, PAGE_NOACCESS, &old);
    VirtualProtect(base + 3 * page, page, PAGE_NOACCESS, &old);
    first = new (base + page - sizeof(LineStyle)) LineStyle;
    second = new (base + 3 * page - sizeof(LineStyle)) LineStyle;
  }
  // MEM_RELEASE requires a size of 0 and the address VirtualAlloc returned.
  ~GuardedStyles() { VirtualFree(base, 0, MEM_RELEASE); }

  LineStyle* first;
  LineStyle* second;

 private:
  uint8* base;
  size_t page;
};

TEST(LineStyleEquality, dashCountAboveTwelveReadsOnlyTheTwelveEntries) {
  GuardedStyles styles;
  ASSERT_NE(nullptr, styles.first);
  *styles.first = dashed();
  *styles.second = dashed();
  styles.first->dashCount = styles.second->dashCount = 200;
  for (int i = 0; i < LineStyle::kMaxDashes; ++i) styles.first->dashLengths[i] = styles.second->dashLengths[i] = i;

  EXPECT_TRUE(*styles.first == *styles.second);
  // The last entry must still count when dashCount exceeds twelve.
  styles.second->dashLengths[11] = 99;
  EXPECT_FALSE(*styles.first == *styles.second);
  styles.second->dashLengths[11] = 11;
  // Both counts now exceed twelve but differ, 200 against 4294967295, so they must be compared as
  // stored, not after limiting them to twelve.
  styles.second->dashCount = 0xFFFFFFFFu;  // a negative count read from a file
  EXPECT_FALSE(*styles.first == *styles.second);
  styles.first->dashCount = 0xFFFFFFFFu;
  EXPECT_TRUE(*styles.first == *styles.second);
}

}  // namespace
}  // namespace Malvor
