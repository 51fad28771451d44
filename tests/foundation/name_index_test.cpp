#include "foundation/name_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Malvor {
namespace {

TEST(NameIndex, FindsWhatWasSetAndNothingElse) {
  Core::NameIndex<int> index;
  EXPECT_EQ(index.find("DrawLine"), nullptr);
  index.set("DrawLine", 1);
  index.set("DrawRect", 2);
  index.set("", 3);
  ASSERT_NE(index.find("DrawLine"), nullptr);
  EXPECT_EQ(*index.find("DrawLine"), 1);
  EXPECT_EQ(*index.find("DrawRect"), 2);
  EXPECT_EQ(*index.find(""), 3);
  // Prefixes, extensions and names that differ in one byte are other names.
  for (const char* other : {"DrawLin", "DrawLines", "drawLine", "DrawLinf", "Draw"}) EXPECT_EQ(index.find(other), nullptr);
  EXPECT_EQ(index.find(std::string_view("DrawLine\0", 9)), nullptr);
  EXPECT_EQ(index.size(), 3u);
}

TEST(NameIndex, ANameSetAgainTakesTheLaterValue) {
  Core::NameIndex<int> index;
  index.set("version", 1);
  index.set("version", 2);
  EXPECT_EQ(*index.find("version"), 2);
  EXPECT_EQ(index.size(), 1u);
}

// Many names, long ones and ones sharing their first eight bytes: every one
// is found with its own value after the table has grown several times.
TEST(NameIndex, KeepsEveryNameThroughGrowth) {
  Core::NameIndex<int> index;
  std::vector<std::string> names;
  for (int i = 0; i < 1000; ++i) {
    std::string name = i % 2 ? "CommonPrefix" : "n";
    name += std::to_string(i);
    if (i % 7 == 0) name += std::string(size_t(i % 23), 'x');
    names.push_back(name);
    index.set(name, i);
  }
  ASSERT_EQ(index.size(), names.size());
  for (int i = 0; i < 1000; ++i) {
    const int* found = index.find(names[size_t(i)]);
    ASSERT_NE(found, nullptr) << names[size_t(i)];
    EXPECT_EQ(*found, i);
  }
  EXPECT_EQ(index.find("CommonPrefix1000"), nullptr);
}

TEST(NameIndex, ComparesBytesAsUnsigned) {
  EXPECT_TRUE(Core::textLess("a", "b"));
  EXPECT_TRUE(Core::textLess("ab", "abc"));
  EXPECT_FALSE(Core::textLess("abc", "ab"));
  EXPECT_FALSE(Core::textLess("ab", "ab"));
  EXPECT_TRUE(Core::textLess("z", "\xC3\xA4"));  // a UTF-8 lead byte sorts after ASCII
  EXPECT_TRUE(Core::sameText("width", "width"));
  EXPECT_FALSE(Core::sameText("width", "widtH"));
  EXPECT_FALSE(Core::sameText("width", "widths"));
}

}  // namespace
}  // namespace Malvor
