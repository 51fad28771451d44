/*
 * Checks the XML that the archive writes for trees and single objects of the fixture domain, and
 * that it reads back to an equal tree. Tests build nodes through the domain, write them into a
 * memory stream and compare the text with literals or with the golden file. LimitedStream stands
 * in for the memory stream where a write has to fail. The test class counts live objects around
 * each test, so a reference left over in building, reading or writing shows up as a failure.
 */
#include "tests/toolkits/serialization/archive_support.h"

#include <gtest/gtest.h>

#include <string>

using namespace Malvor;
using namespace Malvor::TestSupport;

namespace {

template <class C>
IPtr<C> make(const char* name) {
  // The cast is unchecked: name has to be the registered name of C or of a class derived from it.
  // The pointer takes over the reference that createByName returns.
  return IPtr<C>(static_cast<C*>(Fx::Domain::instance().createByName(name)));
}

// The tree of the golden file holder_tree.xml.
IPtr<Fx::Holder> goldenTree() {
  IPtr<Fx::Holder> holder = make<Fx::Holder>("holder");
  holder->weight = 3;
  IPtr<Fx::Shape> shape = make<Fx::Shape>("shape");
  shape->code = 9;
  // Differs from the default, yet has to stay out of the text because writeAllFields is off.
  shape->label = "skipped by default";
  shape->extent.width = 2.5;
  shape->margin.width = 1;
  shape->title = "A<B";
  holder->single = IPtr<Fx::Node>(shape);
  IPtr<Fx::Layer> layer = make<Fx::Layer>("layer");
  IPtr<Fx::Node> heavy = make<Fx::Node>("node");
  heavy->weight = 5;
  layer->add(heavy);
  layer->add(make<Fx::Node>("node"));
  IPtr<Fx::Twin> twin = make<Fx::Twin>("twin");
  twin->ownWeight = 4;
  layer->add(IPtr<Fx::Node>(twin));
  holder->extras.push_back(IPtr<Fx::Node>(layer));
  IPtr<Fx::Node> last = make<Fx::Node>("node");
  last->id = 7;
  last->weight = -1;
  holder->extras.push_back(last);
  return holder;
}

// Passes the archive's result out only when asked, so that most callers can compare the text
// alone.
std::string written(const Fx::Node& root, bool* result = nullptr) {
  IPtr<Core::MemoryStreamBase<>> stream(new Core::MemoryStreamBase<>);
  const bool ok = archiveOver(stream.get())->write(root);
  if (result) *result = ok;
  return textOf(*stream);
}

class ArchiveWriting : public ::testing::Test {
 protected:
  void SetUp() override {
    // Builds the shared format before counting, so objects created along with it belong to the
    // starting count and are not taken for leaks.
    FixtureFormat::instance();
    startObjects = Fx::liveObjects();
  }
  // The locals of the test body are gone by now, so the nodes and streams they owned have been
  // released.
  void TearDown() override { EXPECT_EQ(Fx::liveObjects(), startObjects); }
  int32 startObjects = 0;
};

TEST_F(ArchiveWriting, TreeEqualsTheGoldenFileByteForByte) {
  const std::string golden = dataFile("holder_tree.xml");
  ASSERT_FALSE(golden.empty()) << "the fixture file beside the test program is missing";
  bool ok = false;
  EXPECT_EQ(written(*goldenTree(), &ok), golden);
  EXPECT_TRUE(ok);
}

TEST_F(ArchiveWriting, GoldenFileReadsBackToAnEqualTree) {
  const std::string golden = dataFile("holder_tree.xml");
  ASSERT_FALSE(golden.empty());
  IPtr<Fx::Node> read = readText(golden);
  ASSERT_TRUE(read);
  IPtr<Fx::Holder> expected = goldenTree();
  // The skipped label is not in the file.
  static_cast<Fx::Shape*>(expected->single.get())->label.clear();
  std::string why;
  EXPECT_TRUE(treesEqual(*expected, *read, why)) << why;
  EXPECT_EQ(read->getParent(), nullptr);
  auto* holder = static_cast<Fx::Holder*>(read.get());
  ASSERT_TRUE(holder->single);
  EXPECT_EQ(holder->single->getParent(), read.get());
  ASSERT_EQ(holder->extras.size(), 2u);
  EXPECT_EQ(holder->extras[0]->getParent(), read.get());
  // A count of 1 means that the holder alone owns its child. The root also has a count of 1
  // although its children point back to it, so parent links hold no reference.
  EXPECT_EQ(holder->single->referenceCount(), 1);
  EXPECT_EQ(read->referenceCount(), 1);
  EXPECT_EQ(written(*read), golden);
}

TEST_F(ArchiveWriting, WriteObjectWritesOnlyTheObjectsOwnElement) {
  IPtr<Core::MemoryStreamBase<>> stream(new Core::MemoryStreamBase<>);
  // The tree has a single child and two extras, but only the holder's own weight of 3 may appear.
  EXPECT_TRUE(archiveOver(stream.get())->writeObject(*goldenTree()));
  EXPECT_EQ(textOf(*stream), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<holder weight=\"3\" />\n");
}

TEST_F(ArchiveWriting, FieldsEqualToThePrototypeAreLeftOut) {
  IPtr<Fx::Shape> shape = make<Fx::Shape>("shape");
  IPtr<Core::MemoryStreamBase<>> stream(new Core::MemoryStreamBase<>);
  IPtr<FixtureArchive> archive = archiveOver(stream.get());
  EXPECT_TRUE(archive->writeObject(*shape));
  EXPECT_EQ(textOf(*stream), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<shape />\n");

  // A prototype value written out of order is still left out; changed ones
  // are written in resolution order.
  shape->title = "t";
  // 7 is the prototype's code, which is why no code attribute is expected below although the field
  // was assigned.
  shape->code = 7;
  shape->extent.height = 0.1;
  shape->weight = 2;
  // The first stream already holds a whole document, so the second object needs a new one.
  stream = new Core::MemoryStreamBase<>;
  EXPECT_TRUE(archiveOver(stream.get())->writeObject(IPtr<Fx::Node>(shape)));
  EXPECT_EQ(textOf(*stream),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<shape weight=\"2\" height=\"0.1\" title=\"t\" />\n");
}

TEST_F(ArchiveWriting, FieldsSkippedByDefaultOnlyWithWriteAllFields) {
  IPtr<Fx::Shape> shape = make<Fx::Shape>("shape");
  shape->label = "L";
  IPtr<Core::MemoryStreamBase<>> stream(new Core::MemoryStreamBase<>);
  IPtr<FixtureArchive> archive = archiveOver(stream.get());
  EXPECT_FALSE(archive->getWriteAllFields());
  EXPECT_TRUE(archive->writeObject(*shape));
  EXPECT_EQ(textOf(*stream).find("label"), std::string::npos);
  stream = new Core::MemoryStreamBase<>;
  archive = archiveOver(stream.get());
  archive->setWriteAllFields(true);
  EXPECT_TRUE(archive->writeObject(*shape));
  EXPECT_NE(textOf(*stream).find("<shape label=\"L\" />"), std::string::npos) << textOf(*stream);
}

TEST_F(ArchiveWriting, TextEmptyUpToItsFirstNulIsNotWritten) {
  IPtr<Fx::Shape> shape = make<Fx::Shape>("shape");
  // The length of 7 is given because the constructor would otherwise stop at the leading NUL and
  // yield an empty string. This way title has size 7 and is still treated as empty.
  shape->title = std::string("\0hidden", 7);
  shape->weight = 1;
  bool ok = false;
  EXPECT_EQ(written(*shape, &ok), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<shape weight=\"1\" />\n");
  EXPECT_TRUE(ok);
}

TEST_F(ArchiveWriting, OfTwoFieldsOfOneNameOnlyTheOneFoundByNameIsWritten) {
  IPtr<Fx::Twin> twin = make<Fx::Twin>("twin");
  // Both fields are called weight in the text. The lookup by name finds ownWeight, so the 2 held
  // by the inherited field is lost and reads back as 0.
  twin->weight = 2;
  twin->ownWeight = 4;
  const std::string text = written(*twin);
  EXPECT_EQ(text, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<twin weight=\"4\" />\n");
  IPtr<Fx::Node> read = readText(text);
  ASSERT_TRUE(read);
  auto* again = static_cast<Fx::Twin*>(read.get());
  EXPECT_EQ(again->ownWeight, 4);
  EXPECT_EQ(again->weight, 0);

  // Only the inherited field differs from the prototype: nothing written.
  twin->ownWeight = 0;
  // The inherited weight is still 2 here, but it has no attribute of its own to appear in.
  EXPECT_EQ(written(*twin), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<twin />\n");
}

TEST_F(ArchiveWriting, ReportsFailureWhenAnyWriteFails) {
  IPtr<Fx::Holder> tree = goldenTree();
  // A successful write gives the exact length, from which the failing limits are derived.
  const size_t full = written(*tree).size();
  // Failing in the declaration, in the middle, and at the final line break.
  for (size_t limit : {size_t(0), size_t(10), full / 2, full - 1}) {
    SCOPED_TRACE(limit);
    IPtr<LimitedStream> stream(new LimitedStream(limit));
    IPtr<FixtureArchive> archive = archiveOver(stream.get());
    EXPECT_FALSE(archive->write(*tree));
    EXPECT_LE(stream->bytes.size(), limit);
    IPtr<LimitedStream> small(new LimitedStream(limit));
    // The declaration line takes 39 bytes and the holder's element with its line break 22, 61 in
    // all. Limits under 45 therefore have to fail, while full / 2 may be enough for this one
    // element.
    if (limit < 45) EXPECT_FALSE(archiveOver(small.get())->writeObject(*tree));
  }
  // Exactly full bytes fit, because LimitedStream refuses only what would pass the limit.
  IPtr<LimitedStream> roomy(new LimitedStream(full));
  EXPECT_TRUE(archiveOver(roomy.get())->write(*tree));
}

TEST_F(ArchiveWriting, ObjectsWithoutEntityOrStreamAreNotWritten) {
  // Created directly and not through the domain, so the node has no entity to take its element
  // name and fields from.
  IPtr<Fx::Node> unbound(new Fx::Node());
  IPtr<Core::MemoryStreamBase<>> stream(new Core::MemoryStreamBase<>);
  EXPECT_FALSE(archiveOver(stream.get())->write(*unbound));
  IPtr<Fx::Layer> layer = make<Fx::Layer>("layer");
  layer->add(unbound);
  stream = new Core::MemoryStreamBase<>;
  // The layer itself could be written; the failure of its child has to reach the result of the
  // whole write.
  EXPECT_FALSE(archiveOver(stream.get())->write(*layer));
  EXPECT_FALSE(archiveOver(stream.get())->write(IPtr<Fx::Node>()));
  EXPECT_FALSE(archiveOver(stream.get())->writeObject(IPtr<Fx::Node>()));
  EXPECT_FALSE(archiveOver(nullptr)->write(*make<Fx::Node>("node")));
}

}  // namespace
