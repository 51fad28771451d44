/*
 * Checks a tagged value that holds an integer, a float, 8-bit or 16-bit text, or a counted object.
 * A value built from a pointer borrows it unless told to take ownership, while copying or
 * assigning gives the target its own text or its own reference. An owner bit in the type records
 * this and decides what is freed when the value is emptied, overwritten or destroyed.
 */
#include "foundation/fvariant.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Malvor;

namespace {

// A minimal counted object. The tests read its reference count to see who holds it.
class Counted : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<FUnknown>> {};

// Makes text a variant may own: a process heap block with room for the terminator. Ownership
// passes to the variant created with true.
char8* heapText(const char* text) {
  char8* block = static_cast<char8*>(HeapAlloc(GetProcessHeap(), 0, std::strlen(text) + 1));
  std::strcpy(block, text);
  return block;
}

TEST(FVariant, KindsAndAccessors) {
  FVariant none;
  EXPECT_EQ(none.getType(), FVariant::kEmpty);
  FVariant i(42);
  EXPECT_EQ(i.getType(), FVariant::kInteger);
  EXPECT_EQ(i.getInt(), 42);
  // Reading with the accessor of another kind gives 0.0 and does not convert 42.
  EXPECT_EQ(i.getFloat(), 0.0);
  FVariant big(int64(1) << 40);
  EXPECT_EQ(big.getInt(), int64(1) << 40);
  FVariant f(2.5);
  EXPECT_EQ(f.getType(), FVariant::kFloat);
  EXPECT_EQ(f.getFloat(), 2.5);
  FVariant s8("abc");
  EXPECT_EQ(s8.getType(), FVariant::kString8);
  EXPECT_STREQ(s8.getString8(), "abc");
  EXPECT_EQ(s8.getString16(), nullptr);
  FVariant s16(L"wide");
  EXPECT_EQ(s16.getType(), FVariant::kString16);
  EXPECT_STREQ(s16.getString16(), L"wide");
}

TEST(FVariant, CopyOwnsWhatItPointsTo) {
  const char* text = "unowned";
  FVariant original(text);
  FVariant copy(original);
  // getType includes the owner bit, so the type of a copied text is not plain kString8.
  EXPECT_EQ(copy.getType(), FVariant::kString8 | FVariant::kOwner);
  EXPECT_NE(copy.getString8(), text);
  EXPECT_STREQ(copy.getString8(), "unowned");
  copy.empty();
  EXPECT_EQ(copy.getType(), FVariant::kEmpty);
  EXPECT_EQ(original.getString8(), text);

  FVariant wideCopy;
  // The temporary is gone after this statement, so the target needs a text of its own.
  wideCopy = FVariant(L"w");
  EXPECT_TRUE(wideCopy.isOwner());
  EXPECT_STREQ(wideCopy.getString16(), L"w");

  FVariant number(7);
  FVariant numberCopy(number);
  EXPECT_FALSE(numberCopy.isOwner());
  EXPECT_EQ(numberCopy, number);

  FVariant nullText(static_cast<const char8*>(nullptr));
  FVariant nullCopy(nullText);
  // A null text leaves nothing to copy, hence nothing to own.
  EXPECT_FALSE(nullCopy.isOwner());
  EXPECT_EQ(nullCopy.getString8(), nullptr);
}

TEST(FVariant, ObjectsAreSharedAndReleased) {
  IPtr<Counted> object(new Counted());
  {
    // Building from a plain pointer adds no reference. The count stays 1 until the first copy.
    FVariant borrowed(object.get());
    EXPECT_EQ(object->referenceCount(), 1);
    FVariant copy(borrowed);
    EXPECT_EQ(object->referenceCount(), 2);
    EXPECT_TRUE(copy.isOwner());
    FVariant another;
    another = copy;
    EXPECT_EQ(object->referenceCount(), 3);
    another.setInt(1);
    EXPECT_EQ(object->referenceCount(), 2);
  }
  EXPECT_EQ(object->referenceCount(), 1);
  // This extra reference is the one the adopting variant takes over and gives back at the end of
  // its scope.
  object->addRef();
  { FVariant adopting(object.get(), true); }
  EXPECT_EQ(object->referenceCount(), 1);
}

TEST(FVariant, AssignmentToItselfKeepsTheValue) {
  FVariant s(heapText("kept"), true);
  FVariant& alias = s;
  s = alias;
  EXPECT_TRUE(s.isOwner());
  EXPECT_STREQ(s.getString8(), "kept");

  IPtr<Counted> object(new Counted());
  FVariant o(object.get());
  FVariant owning(o);
  owning = *&owning;
  // One reference belongs to the smart pointer and one to owning; o merely borrows.
  EXPECT_EQ(object->referenceCount(), 2);
  EXPECT_EQ(owning.getObject(), object.get());
}

TEST(FVariant, AssignmentFromAViewOfItsOwnString) {
  FVariant owner(heapText("mine"), true);
  // The view points into the block the owner is about to replace.
  FVariant view(owner.getString8());
  owner = view;  // the new value is copied before the old string is freed
  EXPECT_TRUE(owner.isOwner());
  EXPECT_STREQ(owner.getString8(), "mine");
}

TEST(FVariant, Equality) {
  char a[] = "same", b[] = "same";
  // Texts compare by address, so equal characters in two arrays are different values.
  EXPECT_NE(FVariant(a), FVariant(b));
  EXPECT_EQ(FVariant(a), FVariant(a));
  FVariant owned(heapText("x"), true);
  FVariant unowned(owned.getString8());
  // The address is the same here, but the owner bit differs and makes the values unequal.
  EXPECT_NE(owned, unowned);
  EXPECT_EQ(FVariant(3), FVariant(3));
  EXPECT_NE(FVariant(3), FVariant(3.0));
  EXPECT_EQ(FVariant(), FVariant());
}

}  // namespace
