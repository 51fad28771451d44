/*
 * Tests loading private fonts from a list supplied by the host. addFontFiles walks the list, takes
 * the path of each ttf or otf entry, and the families found join the collection behind those it
 * already has; the tests note the count beforehand and look at what follows. Fake lists provide
 * failing entries and reference counts, the loader and its enumerator are also driven by hand, and
 * a list made of bare function tables fixes the slots that get called. The tests skip when the
 * needed system fonts are not installed.
 */
#include "tests/graphics/d2d/dwrite_fixture.h"
#include "tests/graphics/d2d/font_file_list_fakes.h"

#include "graphics/d2d/dw_font_file_loading.h"
#include "platform/com_adopt.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace Malvor {
namespace {

using namespace Graphics;
using TestSupport::FakeFontFileList;

// Debian's font packages, as the Windows side sees them.
const wchar_t kLiberationSerif[] = L"Z:\\usr\\share\\fonts\\truetype\\liberation\\LiberationSerif-Regular.ttf";
const wchar_t kDejaVuSansMono[] = L"Z:\\usr\\share\\fonts\\truetype\\dejavu\\DejaVuSansMono.ttf";
const wchar_t kDejaVuSerif[] = L"Z:\\usr\\share\\fonts\\truetype\\dejavu\\DejaVuSerif.ttf";

bool exists(const wchar_t* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

// The process id keeps test processes running side by side from overwriting each other's files.
// GetTempPathW returns a path that ends in a backslash, so the name can follow directly.
std::wstring tempFile(const wchar_t* name) {
  wchar_t dir[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, dir);
  return std::wstring(dir) + L"drawlith_" + std::to_wstring(GetCurrentProcessId()) + L"_" + name;
}

// Adds to the base fixture an empty fake list and a record of the temporary font files, which
// TearDown deletes.
class DWFontFilesTest : public TestSupport::DWriteTest {
 protected:
  void SetUp() override {
    DWriteTest::SetUp();
    // GTEST_SKIP returns from SetUp, so list stays null when a font is missing. The test body is
    // then not run, but TearDown still is.
    for (const wchar_t* p : {kLiberationSerif, kDejaVuSansMono, kDejaVuSerif})
      if (!exists(p)) GTEST_SKIP() << "Debian's fonts-liberation and fonts-dejavu-core are needed";
    list = IPtr<FakeFontFileList>(new FakeFontFileList());
  }
  void TearDown() override {
    for (const std::wstring& f : madeFiles) DeleteFileW(f.c_str());
  }
  // A copy of a font file under another name, with an optional change.
  std::wstring copyOf(const wchar_t* source, const wchar_t* name, bool zeroUnitsPerEm = false) {
    std::wstring target = tempFile(name);
    std::vector<char> bytes;
    if (FILE* in = _wfopen(source, L"rb")) {
      char block[4096];
      // fread returns 0 at the end of the file, which ends the loop; a short last block is
      // appended with its real length n.
      for (size_t n; (n = std::fread(block, 1, sizeof(block), in)) > 0;) bytes.insert(bytes.end(), block, block + n);
      std::fclose(in);
    }
    if (zeroUnitsPerEm) zeroHeadUnitsPerEm(bytes);
    if (FILE* out = _wfopen(target.c_str(), L"wb")) {
      std::fwrite(bytes.data(), 1, bytes.size(), out);
      std::fclose(out);
    }
    // The name is recorded here so that TearDown removes the copy even if the test fails later on.
    madeFiles.push_back(target);
    return target;
  }
  // Finds the "head" table in the font's directory and clears its unitsPerEm. Numbers in the file
  // are big-endian, so they are put together byte by byte. The table count is at byte 4 and
  // records of 16 bytes start at 12, so the second one is at 28. Each record holds its table's
  // offset at + 8, and unitsPerEm is the two bytes at + 18 in the table.
  static void zeroHeadUnitsPerEm(std::vector<char>& font) {
    auto u16 = [&](size_t at) { return (uint8(font[at]) << 8) | uint8(font[at + 1]); };
    auto u32 = [&](size_t at) { return (uint32(u16(at)) << 16) | uint32(u16(at + 2)); };
    for (size_t i = 0, n = u16(4); i < n; ++i) {
      size_t record = 12 + 16 * i;
      if (std::memcmp(&font[record], "head", 4) == 0) {
        size_t unitsPerEm = u32(record + 8) + 18;
        font[unitsPerEm] = font[unitsPerEm + 1] = 0;
      }
    }
  }
  // Names the families from index from onwards. With the count taken before addFontFiles this
  // gives just the new ones, as they come after the existing families.
  std::vector<std::wstring> addedNames(int32 from) {
    std::vector<std::wstring> names;
    for (int32 i = from; i < collection->getCount(); ++i) names.push_back(collection->getFamily(i)->getName());
    return names;
  }

  IPtr<FakeFontFileList> list;
  std::vector<std::wstring> madeFiles;
};

TEST_F(DWFontFilesTest, TtfAndOtfEntriesAddTheirFamiliesAndTxtIsSkipped) {
  list->add("TTF", kLiberationSerif);
  list->add("txt", kDejaVuSerif);
  // This file holds TrueType data under an otf name, so the entry is accepted by its extension and
  // the family name comes from the font itself.
  list->add("otf", copyOf(kDejaVuSansMono, L"mono.otf"));
  int32 before = collection->getCount();

  EXPECT_EQ(collection->addFontFiles(list->unknown()), S_OK);

  EXPECT_EQ(addedNames(before), (std::vector<std::wstring>{L"Liberation Serif", L"DejaVu Sans Mono"}));
  // A count of 1 is the fake list's own reference: the call neither kept an entry nor released one
  // it did not own.
  for (auto& entry : list->entries) EXPECT_EQ(entry->referenceCount(), 1) << "entries are borrowed";
}

TEST_F(DWFontFilesTest, APrivateFamilyMakesFacesThatMeasure) {
  list->add("ttf", copyOf(kLiberationSerif, L"serif.ttf"));
  int32 before = collection->getCount();
  ASSERT_EQ(collection->addFontFiles(list->unknown()), S_OK);
  ASSERT_EQ(collection->getCount(), before + 1);
  // The index before was one past the end until the call, so it now names the first family added.
  IPtr<IFontFace> f(collection->getFamily(before)->createFontFace(18, kFontBold));
  ASSERT_TRUE(f);
  double width = 0;
  EXPECT_EQ(f->getStringWidth(L"Private", &width), S_OK);
  EXPECT_GT(width, 20);
  FontMetrics m;
  EXPECT_EQ(f->getMetrics(&m), S_OK);
  EXPECT_GT(m.ascent, 10);
}

TEST_F(DWFontFilesTest, EntriesThatFailOrLieAreSkipped) {
  // Each entry fails in its own way: an error from either call, a file that does not exist, a path
  // or extension without a terminator, an extension that only begins with ttf, and an empty one.
  list->add("ttf", kLiberationSerif)->infoResult = 1;
  list->add("ttf", kLiberationSerif)->pathResult = 1;
  list->add("ttf", L"Z:\\no\\such\\font.ttf");
  list->add("ttf", kLiberationSerif)->unterminatedPath = true;
  list->add("ttf", kLiberationSerif)->unterminatedExtension = true;
  list->add("ttfx", kLiberationSerif);
  list->add("", kLiberationSerif);
  int32 before = collection->getCount();
  // Bad entries are no reason to fail the call; it succeeds and simply adds nothing.
  EXPECT_EQ(collection->addFontFiles(list->unknown()), S_OK);
  EXPECT_EQ(collection->getCount(), before);
  // Exactly one call for each entry shows that a bad one neither ends the walk nor is asked again.
  for (auto& entry : list->entries) EXPECT_EQ(entry->infoCalls, 1);
}

TEST_F(DWFontFilesTest, AnEmptyOrNullListAddsNothing) {
  int32 before = collection->getCount();
  EXPECT_EQ(collection->addFontFiles(list->unknown()), S_OK);
  EXPECT_EQ(collection->getCount(), before);
  // An empty list is valid and gives S_OK, while a missing list is an invalid argument.
  EXPECT_EQ(collection->addFontFiles(nullptr), E_INVALIDARG);
  EXPECT_EQ(collection->getCount(), before);
}

TEST_F(DWFontFilesTest, TheListIsReleasedWithTheCollection) {
  list->add("ttf", kLiberationSerif);
  ASSERT_EQ(collection->addFontFiles(list->unknown()), S_OK);
  // Dropping the collection must also drop whatever holds the list, which leaves only the
  // reference of this test.
  collection.reset();
  EXPECT_EQ(list->referenceCount(), 1);
}

TEST_F(DWFontFilesTest, TheLoaderMakesEnumeratorsOnlyForAnEightByteKey) {
  list->add("ttf", kLiberationSerif);
  auto loader = adoptCom(new DWFontCollectionLoader(factory.Get(), list->unknown()));
  // The key is the list pointer itself, passed by address. Its size therefore has to be that of a
  // 64-bit pointer, 8 bytes; with 4 the loader declines.
  FUnknown* key = list->unknown();
  // A non-null start value shows that the refusal below really sets the result to null.
  IDWriteFontFileEnumerator* enumerator = reinterpret_cast<IDWriteFontFileEnumerator*>(1);
  EXPECT_EQ(loader->CreateEnumeratorFromKey(factory.Get(), &key, 4, &enumerator), S_FALSE);
  EXPECT_EQ(enumerator, nullptr);
  ASSERT_EQ(loader->CreateEnumeratorFromKey(factory.Get(), &key, 8, &enumerator), S_OK);
  auto files = adoptCom(enumerator);

  IDWriteFontFile* file = nullptr;
  // The enumerator starts in front of the first file, so MoveNext has to come before any
  // GetCurrentFontFile.
  EXPECT_EQ(files->GetCurrentFontFile(&file), S_FALSE) << "no current file before the first move";
  BOOL has = FALSE;
  EXPECT_EQ(files->MoveNext(&has), S_OK);
  EXPECT_TRUE(has);
  ASSERT_EQ(files->GetCurrentFontFile(&file), S_OK);
  // The temporary takes over the reference that was handed out and releases it at the end of the
  // statement.
  adoptCom(file);
  // There is a current file at this point, so the S_FALSE is due to the null argument alone.
  EXPECT_EQ(files->GetCurrentFontFile(nullptr), S_FALSE);
  // The list has a single entry, so the second move runs past the end: has turns false and there
  // is no current file any more.
  EXPECT_EQ(files->MoveNext(&has), S_FALSE);
  EXPECT_FALSE(has);
  EXPECT_EQ(files->GetCurrentFontFile(&file), S_FALSE);

  // Enumerator and loader both go before the count is read, so any reference that either failed to
  // give back would show.
  files.Reset();
  loader.Reset();
  EXPECT_EQ(list->referenceCount(), 1);
}

TEST_F(DWFontFilesTest, LoaderAndEnumeratorAreLibraryObjects) {
  auto loader = adoptCom(new DWFontCollectionLoader(factory.Get(), list->unknown()));
  IDWriteFontFileEnumerator* enumerator = nullptr;
  FUnknown* key = list->unknown();
  ASSERT_EQ(loader->CreateEnumeratorFromKey(factory.Get(), &key, 8, &enumerator), S_OK);
  auto files = adoptCom(enumerator);

  Microsoft::WRL::ComPtr<IDWriteFontCollectionLoader> same;
  EXPECT_EQ(loader.As(&same), S_OK);
  // A query for the interface the loader implements must come back to the same object, not to a
  // wrapper.
  EXPECT_EQ(same.Get(), loader.Get());
  Microsoft::WRL::ComPtr<IUnknown> unknown;
  EXPECT_EQ(loader.As(&unknown), S_OK);
  Microsoft::WRL::ComPtr<IDWriteFontFileEnumerator> notEnumerator;
  EXPECT_EQ(loader.As(&notEnumerator), E_NOINTERFACE);

  // Besides their COM interfaces, both objects can be told apart by the library's own cast: the
  // loader is found as itself and not as an iterator.
  FUnknown* asLibraryObject = static_cast<DWFontCollectionLoader*>(loader.Get());
  EXPECT_NE(objectCast<DWFontCollectionLoader>(asLibraryObject), nullptr);
  EXPECT_EQ(objectCast<DWFontFileIterator>(asLibraryObject), nullptr);
  EXPECT_NE(objectCast<DWFontFileIterator>(static_cast<DWFontFileIterator*>(files.Get())), nullptr);
}

// The check is a static function, so this test needs neither the fixture nor installed fonts. The
// whole extension has to match without a dot, so "ttf2", ".ttf" and the collection format "ttc"
// are all refused.
TEST(DWFontFileIterator, TakesTtfAndOtfInAnyCaseOnly) {
  for (const char* yes : {"ttf", "TTF", "Otf", "oTF"}) EXPECT_TRUE(DWFontFileIterator::isFontFileExtension(yes)) << yes;
  for (const char* no : {"", "tt", "ttf2", "txt", "ttc", ".ttf", "fon"})
    EXPECT_FALSE(DWFontFileIterator::isFontFileExtension(no)) << no;
  EXPECT_FALSE(DWFontFileIterator::isFontFileExtension(nullptr));
}

TEST_F(DWFontFilesTest, AFontWithoutUnitsPerEmMeasuresNothingAndDividesByNothing) {
  list->add("ttf", copyOf(kDejaVuSerif, L"broken.ttf", true));
  int32 before = collection->getCount();
  ASSERT_EQ(collection->addFontFiles(list->unknown()), S_OK);
  // addFontFiles may succeed without adding a family if DirectWrite rejects the damaged file, and
  // then there is nothing left to measure.
  if (collection->getCount() == before) GTEST_SKIP() << "the platform refused the font, which is safe as well";
  IPtr<IFontFace> f(collection->getFamily(before)->createFontFace(12, 0));
  if (!f) GTEST_SKIP() << "the platform made no face of the font, which is safe as well";
  FontMetrics m;
  // With 0 units per em there is no scale from design units to sizes, so metrics and glyph boxes
  // report S_FALSE instead of dividing.
  EXPECT_EQ(f->getMetrics(&m), S_FALSE);
  QueryPtr<IGlyphMetrics> glyphs(f.get());
  double box[4] = {};
  EXPECT_EQ(glyphs->getGlyphBoundsPerEm('A', box), S_FALSE);
  EXPECT_EQ(glyphs->getGlyphBounds('A', box), S_FALSE);
  Geometry::VRect<double> extent;
  // The extent still succeeds although the metrics do not, so its numbers have to be checked for
  // infinity and NaN.
  EXPECT_EQ(f->getStringExtentOnDevice(nullptr, L"A", &extent), S_OK);
  EXPECT_TRUE(std::isfinite(extent.width) && std::isfinite(extent.height));
}

}  // namespace
}  // namespace Malvor

namespace Malvor {
namespace {

// A host's list written without the library's headers: plain tables of
// functions in the slot order the library calls (list slot 4, entry slots 3
// and 11). Any other slot, and any counting on an entry, fails the test.
struct HostEntry {
  // This has to stay the first member: a virtual call reads the table pointer from the start of
  // the object.
  void** table;
  const char* extension;
  const wchar_t* path;
  // Both entryAddRef and entryRelease raise this number, so a matched pair does not cancel out,
  // and 0 proves that neither was called.
  int counted = 0;
};
struct HostList {
  // First member for the same reason as in HostEntry.
  void** table;
  HostEntry* entries;
  int entryCount;
  int next = 0;
  // Unlike on an entry, counting is allowed here and goes up and down; the 1 is the reference of
  // the test.
  int references = 1;
};

// Refuses every interface, so the library has to use the list through the pointer it was given.
ResultCode hostQuery(void*, const uint8*, void** obj) {
  *obj = nullptr;
  return E_NOINTERFACE;
}
uint32 entryAddRef(void* self) { return uint32(++static_cast<HostEntry*>(self)->counted); }
uint32 entryRelease(void* self) { return uint32(++static_cast<HostEntry*>(self)->counted); }
int32 entryPath(void* self, char16* buffer) {
  std::wcscpy(buffer, static_cast<HostEntry*>(self)->path);
  return 0;
}
int32 entryInfo(void* self, FontFileInfo* info) {
  std::strcpy(info->extension, static_cast<HostEntry*>(self)->extension);
  return 0;
}
// Fills the slots that should stay untouched, so a call to the wrong slot is reported as a test
// failure instead of jumping through a null pointer.
void unexpectedSlot(void*) { ADD_FAILURE() << "the library called a slot it does not use"; }
uint32 listAddRef(void* self) { return uint32(++static_cast<HostList*>(self)->references); }
uint32 listRelease(void* self) { return uint32(--static_cast<HostList*>(self)->references); }
// Hands out the entries in order without counting a reference, then null, which ends the walk.
// next is not set back, so a list can be walked only once.
void* listNext(void* self) {
  HostList* list = static_cast<HostList*>(self);
  return list->next < list->entryCount ? &list->entries[list->next++] : nullptr;
}

// The position in the table is the slot number, so moving a line changes which function the
// library reaches.
void* hostEntryTable[12] = {reinterpret_cast<void*>(hostQuery),      reinterpret_cast<void*>(entryAddRef),
                            reinterpret_cast<void*>(entryRelease),   reinterpret_cast<void*>(entryPath),
                            reinterpret_cast<void*>(unexpectedSlot), reinterpret_cast<void*>(unexpectedSlot),
                            reinterpret_cast<void*>(unexpectedSlot), reinterpret_cast<void*>(unexpectedSlot),
                            reinterpret_cast<void*>(unexpectedSlot), reinterpret_cast<void*>(unexpectedSlot),
                            reinterpret_cast<void*>(unexpectedSlot), reinterpret_cast<void*>(entryInfo)};
void* hostListTable[6] = {reinterpret_cast<void*>(hostQuery),      reinterpret_cast<void*>(listAddRef),
                          reinterpret_cast<void*>(listRelease),    reinterpret_cast<void*>(unexpectedSlot),
                          reinterpret_cast<void*>(listNext),       reinterpret_cast<void*>(unexpectedSlot)};

TEST_F(DWFontFilesTest, AHostListIsCalledByItsSlotNumbersAndItsEntriesAreBorrowed) {
  HostEntry entries[] = {{hostEntryTable, "ttf", kLiberationSerif},
                         {hostEntryTable, "txt", kDejaVuSerif},
                         {hostEntryTable, "OTF", kDejaVuSansMono}};
  HostList hostList{hostListTable, entries, 3};
  int32 before = collection->getCount();

  // The cast works only because both host structs begin with a table pointer, as an object with
  // virtual functions does on this platform.
  EXPECT_EQ(collection->addFontFiles(reinterpret_cast<FUnknown*>(&hostList)), S_OK);

  // The txt entry in the middle is passed over without ending the walk, and "OTF" in capitals is
  // accepted.
  EXPECT_EQ(addedNames(before), (std::vector<std::wstring>{L"Liberation Serif", L"DejaVu Sans Mono"}));
  for (const HostEntry& e : entries) EXPECT_EQ(e.counted, 0);
  // The collection may hold the list for as long as it lives, so it has to go before the
  // references are compared.
  collection.reset();
  EXPECT_EQ(hostList.references, 1) << "every reference the library took on the list is given back";
}

}  // namespace
}  // namespace Malvor
