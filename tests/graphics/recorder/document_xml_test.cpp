// Saving and loading whole documents: the golden file byte for byte, the
// round trip, failing streams and the locale.
#include "graphics/recorder/document_xml.h"
#include "graphics/recorder/domain.h"
#include "tests/graphics/recorder/golden_document.h"
#include "tests/graphics/recorder/recorder_support.h"
#include "tests/support/german_locale.h"

#include <gtest/gtest.h>

using namespace Malvor;
using namespace Malvor::Graphics::Recorder;
using namespace Malvor::TestSupport;

namespace {

// A failed save is recorded by EXPECT but does not stop the helper, so the caller still gets
// whatever text reached the stream.
std::string save(const Document& document) {
  IPtr<Core::MemoryStreamBase<>> stream(new Core::MemoryStreamBase<>);
  EXPECT_TRUE(saveDocument(stream.get(), document));
  return textOf(*stream);
}

// Gives null when loading fails, so callers assert the result before using it.
IPtr<Document> load(const std::string& text) {
  IPtr<Core::MemoryStreamBase<>> stream = streamOf(text);
  return loadDocument(stream.get());
}

// Accepts the first bytes up to a limit, then fails every write.
class FullStream : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IBStream>> {
 public:
  // The limit counts all bytes stored over the life of the stream, not the size of one write.
  explicit FullStream(size_t limit) : limit(limit) {}
  // Reports zero bytes and S_FALSE on every call, since the stream serves only for saving.
  ResultCode read(void*, int32, int32* numBytesRead) override {
    if (numBytesRead) *numBytesRead = 0;
    return S_FALSE;
  }
  // A write is taken whole or not at all. With a limit of 10 and 8 bytes stored, a write of 3
  // fails and leaves 8, though a later write of 2 would still fit. The count is zeroed first so
  // that a failure reports nothing written, and negative sizes are refused before the cast to
  // size_t would make them huge.
  ResultCode write(void* buffer, int32 numBytes, int32* numBytesWritten) override {
    if (numBytesWritten) *numBytesWritten = 0;
    if (numBytes < 0 || bytes.size() + size_t(numBytes) > limit) return E_FAIL;
    bytes.append(static_cast<const char*>(buffer), size_t(numBytes));
    if (numBytesWritten) *numBytesWritten = numBytes;
    return S_OK;
  }
  // Offset and mode are ignored: writes append, so the position reported is the number of bytes
  // stored.
  ResultCode seek(int64, int32, int64* result) override {
    if (result) *result = int64(bytes.size());
    return S_OK;
  }
  ResultCode tell(int64* position) override {
    if (position) *position = int64(bytes.size());
    return S_OK;
  }
  std::string bytes;

 private:
  size_t limit;
};

}  // namespace

TEST(RecordingXml, ADocumentBuiltInCodeIsSavedAsTheGoldenFile) {
  const std::string golden = dataFile("golden_document.xml");
  ASSERT_FALSE(golden.empty()) << "the fixture file beside the test program is missing";
  IPtr<Document> document = buildGoldenDocument();
  EXPECT_EQ(save(*document), golden);
}

TEST(RecordingXml, TheGoldenFileLoadsBackToAnEqualDocument) {
  IPtr<Document> loaded = load(dataFile("golden_document.xml"));
  ASSERT_TRUE(loaded);
  IPtr<Document> built = buildGoldenDocument();
  std::string why;
  EXPECT_TRUE(treesEqual(*built, *loaded, why)) << why;
  // Kinds come from the classes, not from the file.
  const CommandList& commands = *loaded->commands;
  ASSERT_EQ(commands.getCount(), built->commands->getCount());
  // The count was asserted just before, so both lists can be indexed together.
  for (uint32 i = 0; i < commands.getCount(); ++i) EXPECT_EQ(commands.items[i]->kind, built->commands->items[i]->kind);
  EXPECT_EQ(commands.items[23]->kind, uint32(Command::kDrawLinearGradient));
  EXPECT_EQ(commands.items[24]->kind, uint32(Command::kDrawRadialGradient));
  // The fixed positions rely on the order in which buildGoldenDocument adds its commands. The
  // static_casts have no check at run time, so inserting a command earlier means moving these
  // indices too.
  EXPECT_EQ(static_cast<DrawBitmapExt2&>(*commands.items[25]).scaleFactor, 1.0);
  EXPECT_EQ(static_cast<FillMesh&>(*commands.items[27]).coordinates.size(), 6u);
  // Loading has to restore the links upwards as well: command to list, and list to document.
  EXPECT_EQ(commands.items[0]->getParent(), loaded->commands.get());
  EXPECT_EQ(loaded->commands->getParent(), loaded.get());
  // Saving what was loaded gives the same bytes again.
  EXPECT_EQ(save(*loaded), dataFile("golden_document.xml"));
}

// Under such a locale, C library formatting would write 3.5 as "3,5" and parsing would stop at the
// point. The locale object stays alive to the end of the test so that saving, loading and saving
// again all run under it; without such a locale the test would prove nothing and is skipped.
TEST(RecordingXml, SavingAndLoadingUnderADecimalCommaLocaleGiveTheSameBytes) {
  GermanLocale german;
  if (!german.active()) GTEST_SKIP() << "no locale with a decimal comma";
  const std::string golden = dataFile("golden_document.xml");
  ASSERT_FALSE(golden.empty()) << "the fixture file beside the test program is missing";
  EXPECT_EQ(save(*buildGoldenDocument()), golden);
  IPtr<Document> loaded = load(golden);
  ASSERT_TRUE(loaded);
  std::string why;
  EXPECT_TRUE(treesEqual(*buildGoldenDocument(), *loaded, why)) << why;
  EXPECT_EQ(save(*loaded), golden);
}

// Empty lists are written out rather than dropped, in a fixed order with the commands last. The
// root's id, version and size do not appear while they hold their defaults.
TEST(RecordingXml, ANewDocumentIsWrittenWithItsEightEmptyLists) {
  IPtr<Document> document = createDocument();
  EXPECT_EQ(save(*document),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DrawRecordingPol>\n\t<FontList />\n\t<FastLinesList />\n"
            "\t<BitmapList />\n\t<GraphicsPathList />\n\t<GradientList />\n\t<FastRectsList />\n"
            "\t<LineStyleList />\n\t<CommandList />\n</DrawRecordingPol>\n");
}

TEST(RecordingXml, AFailedWriteIsReported) {
  IPtr<Document> document = buildGoldenDocument();
  const size_t full = dataFile("golden_document.xml").size();
  // The limits make saving fail at the first byte, inside the XML declaration, halfway and at the
  // very last byte. The last case shows that the result of the final write is checked too.
  for (size_t limit : {size_t(0), size_t(10), full / 2, full - 1}) {
    IPtr<FullStream> stream(new FullStream(limit));
    EXPECT_FALSE(saveDocument(stream.get(), *document)) << limit;
    EXPECT_LE(stream->bytes.size(), limit);
  }
  // Room for exactly the full size must be enough, which shows that the failure at one byte less
  // came from the limit and not from the stream.
  IPtr<FullStream> roomy(new FullStream(full));
  EXPECT_TRUE(saveDocument(roomy.get(), *document));
  EXPECT_EQ(roomy->bytes, dataFile("golden_document.xml"));
  EXPECT_FALSE(saveDocument(nullptr, *document));
}
