/*
 * Tests how XML text becomes a tree of objects. An element whose class can be created becomes an
 * object and is offered to the nearest enclosing object; other elements make nothing, but their
 * children pass through to that same object. A child that nobody takes is released at its end tag,
 * and a failed read releases whatever it had built. The fixture compares the number of live
 * objects before and after a test, so a leak on these paths fails it. The last tests plug in a
 * recording handler to fix the order of the events.
 */
#include "tests/toolkits/serialization/archive_support.h"
#include "toolkits/reflection/threadusecounter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Malvor;
using namespace Malvor::TestSupport;

namespace {

class ArchiveReading : public ::testing::Test {
 protected:
  void SetUp() override {
    FixtureFormat::instance();
    startObjects = Fx::liveObjects();
  }
  // Runs after the locals of the test body are gone, so roots held there are already released and
  // a difference means a leaked or doubly released object.
  void TearDown() override { EXPECT_EQ(Fx::liveObjects(), startObjects); }
  int32 startObjects = 0;
};

// Gives "name:weight" for the items in list order. The node must really be a Layer, since the cast
// is not checked.
std::vector<std::string> itemNames(const Fx::Node& node) {
  std::vector<std::string> names;
  for (const IPtr<Fx::Node>& item : static_cast<const Fx::Layer&>(node).getItems())
    names.push_back(item->getReflectedEntity()->getName() + ":" + std::to_string(item->weight));
  return names;
}

TEST_F(ArchiveReading, FailedReadsReturnNullAndLeaveNoObject) {
  // Covers empty and cut-off input, a wrong end tag, a repeated attribute, content after the
  // document element, a byte that is not valid UTF-8, and a declared encoding that does not match
  // the bytes.
  const char* cases[] = {
      "",
      "<holder",
      "<layer><node weight=\"1\"/><node>",
      "<layer><node/></holder>",
      "<holder weight=\"1\" weight=\"2\"/>",
      "<holder/>junk",
      "<holder/><holder/>",
      "<layer><node/></layer><!-- -->text",
      "<layer><figure><node/></figure>",
      "\xEF\xBB\xBF<layer>\xFF</layer>",
      "<?xml version=\"1.0\" encoding=\"UTF-16\"?><layer/>",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(readText(text));
    // Several of these texts fail only after objects have been made, so null alone would not prove
    // the cleanup.
    EXPECT_EQ(Fx::liveObjects(), startObjects);
  }
}

TEST_F(ArchiveReading, DocumentElementWithoutObjectGivesNoRoot) {
  // These texts are well formed, but their outermost element makes no object: Unknown has no class
  // and figure no creator. Objects further in are not promoted to root; they are released.
  const char* cases[] = {
      "<Unknown/>",
      "<Unknown><node/><node/></Unknown>",
      "<Unknown><layer><node/></layer><holder><node/></holder></Unknown>",
      "<figure/>",
      "<figure><node weight=\"1\"/><layer><node/></layer></figure>",
      "<figure><figure><node/></figure></figure>",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(readText(text));
    EXPECT_EQ(Fx::liveObjects(), startObjects);
  }
}

TEST_F(ArchiveReading, ElementsOfClassesWithoutCreatorKeepTheNestingInStep) {
  struct Case {
    const char* text;
    std::vector<std::string> items;
  };
  // In the third case figure makes no object, so the node with weight 1 goes to the layer. The end
  // tag of figure must not close the layer, or the node with weight 2 would have no parent. In the
  // last case the twin does not take the weight attribute and stays at 0.
  const Case cases[] = {
      {"<layer><figure/></layer>", {}},
      {"<layer><figure/><node weight=\"1\"/></layer>", {"node:1"}},
      {"<layer><figure><node weight=\"1\"/></figure><node weight=\"2\"/></layer>", {"node:1", "node:2"}},
      {"<layer><figure><figure><node weight=\"1\"/></figure><node weight=\"2\"/></figure><node weight=\"3\"/></layer>",
       {"node:1", "node:2", "node:3"}},
      {"<layer><node weight=\"1\"><figure/></node><node weight=\"2\"/></layer>", {"node:1", "node:2"}},
      {"<layer><layer><figure/></layer><figure><layer/></figure></layer>", {"layer:0", "layer:0"}},
      {"<layer><x><node weight=\"1\"/><y><twin weight=\"2\"/></y></x></layer>", {"node:1", "twin:0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    IPtr<Fx::Node> root = readText(c.text);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->getReflectedEntity()->getName(), "layer");
    EXPECT_EQ(itemNames(*root), c.items);
    // The parent is the layer even for items written inside a figure or an unknown element.
    for (const IPtr<Fx::Node>& item : static_cast<Fx::Layer&>(*root).getItems()) EXPECT_EQ(item->getParent(), root.get());
  }
}

TEST_F(ArchiveReading, ChildrenNoAggregateTakesAreReleased) {
  IPtr<Fx::Node> root = readText("<node weight=\"1\"><node/><layer><node/></layer><figure><node/></figure></node>");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->weight, 1);
  // Only the root is left. The inner layer did take its own node, and both went when the outer
  // node did not take the layer.
  EXPECT_EQ(Fx::liveObjects(), startObjects + 1);

  // The holder's single child is taken, every further one goes into the
  // list after it; the favourite is never reached.
  root = readText("<holder><node weight=\"1\"/><shape weight=\"2\"/><node weight=\"3\"/></holder>");
  ASSERT_TRUE(root);
  auto& holder = static_cast<Fx::Holder&>(*root);
  ASSERT_TRUE(holder.single);
  EXPECT_EQ(holder.single->weight, 1);
  ASSERT_EQ(holder.extras.size(), 2u);
  EXPECT_EQ(holder.extras[0]->weight, 2);
  EXPECT_EQ(holder.extras[1]->weight, 3);
  EXPECT_FALSE(holder.favourite);
  // The earlier root is gone through the assignment, which leaves the holder and its three
  // children.
  EXPECT_EQ(Fx::liveObjects(), startObjects + 4);
}

TEST_F(ArchiveReading, AttributesAreReadLeniently) {
  // Numbers are read as far as they make sense: "12abc" gives 12, " 5" gives 5, "-1e2" gives -100
  // and "w" gives 0. A negative value for the unsigned id gives 0 and does not wrap, and the
  // unknown attribute is ignored. A hyphenated name such as margin-width reaches into a member
  // structure.
  IPtr<Fx::Node> root = readText(
      "<shape  title=\"\" weight=\"12abc\" nothing=\"x\" code=\" 5\" margin-width=\"-1e2\" id=\"-3\" width=\"w\"/>");
  ASSERT_TRUE(root);
  auto& shape = static_cast<Fx::Shape&>(*root);
  EXPECT_EQ(shape.weight, 12);
  EXPECT_EQ(shape.code, 5u);
  EXPECT_EQ(shape.margin.width, -100.0);
  EXPECT_EQ(shape.extent.width, 0.0);
  EXPECT_EQ(shape.id, 0u);
  EXPECT_EQ(shape.title, "");
}

TEST_F(ArchiveReading, NestingDeeperThanTheLimitFails) {
  auto nested = [](size_t depth) {
    std::string text;
    for (size_t i = 0; i < depth; ++i) text += "<layer>";
    for (size_t i = 0; i < depth; ++i) text += "</layer>";
    return text;
  };
  // The limit itself is still allowed; one level more fails.
  const size_t limit = FixtureReader::kMaxObjectDepth;
  IPtr<Fx::Node> root = readText(nested(limit));
  ASSERT_TRUE(root);
  EXPECT_EQ(Nev::Detail::countTraversal(*root, Nev::Traversal::kSubTree), limit);
  IPtr<Core::MemoryStreamBase<>> out(new Core::MemoryStreamBase<>);
  // Writing the deepest permitted tree must give text that can be read again, so the writer may
  // not add object levels.
  EXPECT_TRUE(archiveOver(out.get())->write(*root));
  IPtr<Fx::Node> again = readText(textOf(*out));
  ASSERT_TRUE(again);
  EXPECT_EQ(Nev::Detail::countTraversal(*again, Nev::Traversal::kSubTree), limit);
  // Both trees have to go before the live count at the end of these checks is compared with the
  // start.
  again.reset();
  root.reset();
  // The layers opened before the limit was hit must be released too.
  EXPECT_FALSE(readText(nested(limit + 1)));
  EXPECT_FALSE(readText(nested(20000)));
  EXPECT_EQ(Fx::liveObjects(), startObjects);

  // Elements that make no object do not count.
  std::string marks = "<layer>";
  // Each round opens two elements, so the node sits 4 * limit elements below the layer and is
  // still placed in it.
  for (size_t i = 0; i < 2 * limit; ++i) marks += "<figure><x>";
  marks += "<node/>";
  for (size_t i = 0; i < 2 * limit; ++i) marks += "</x></figure>";
  marks += "</layer>";
  root = readText(marks);
  ASSERT_TRUE(root);
  EXPECT_EQ(itemNames(*root), std::vector<std::string>{"node:0"});
}

TEST_F(ArchiveReading, NoStreamOrNothingInItGivesNull) {
  EXPECT_FALSE(archiveOver(nullptr)->read());
  IPtr<Core::MemoryStreamBase<>> empty(new Core::MemoryStreamBase<>);
  IPtr<FixtureArchive> archive = archiveOver(empty.get());
  // Both outputs start with a non-null value, so a failed read has to clear them and not just
  // leave them alone.
  IPtr<Fx::Node> out(new Fx::Node());
  Fx::Node* raw = out.get();
  EXPECT_FALSE(archive->read(out));
  EXPECT_FALSE(out);
  EXPECT_FALSE(archive->read(raw));
  EXPECT_EQ(raw, nullptr);
}

TEST_F(ArchiveReading, TheOverloadsHandOutTheSameRoot) {
  IPtr<Core::MemoryStreamBase<>> stream = streamOf("<node weight=\"2\"/>");
  IPtr<FixtureArchive> archive = archiveOver(stream.get());
  IPtr<Fx::Node> out;
  IPtr<Fx::Node> answered = archive->read(out);
  ASSERT_TRUE(out);
  EXPECT_EQ(out.get(), answered.get());
  // One reference belongs to out and one to the returned pointer.
  EXPECT_EQ(out->referenceCount(), 2);
  // The first read has consumed the stream, so the second needs it back at the start.
  stream->seek(0, IBStream::kSeekSet, nullptr);
  Fx::Node* raw = nullptr;
  IPtr<Fx::Node> again = archive->read(raw);
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(raw, again.get());
  EXPECT_EQ(raw->weight, 2);
  // The raw output carries a reference of its own, which the caller must take over. Together with
  // the one in again that makes two; without this line the node would leak.
  IPtr<Fx::Node> adopted(raw);
  EXPECT_EQ(adopted->referenceCount(), 2);
  EXPECT_TRUE(archive->canRead());
  EXPECT_TRUE(archive->canWrite());
}

TEST_F(ArchiveReading, AReadAfterAFailedOneComposesAsUsual) {
  IPtr<Core::MemoryStreamBase<>> broken = streamOf("<layer><layer><node/>");
  IPtr<FixtureArchive> archive = archiveOver(broken.get());
  EXPECT_FALSE(archive->read());
  // The text broke off with two layers open. Had they stayed on the handler's stack, the next read
  // would compose its root into one of them.
  EXPECT_EQ(archive->getObjectHandler()->depth(), 0u);
  IPtr<Core::MemoryStreamBase<>> good = streamOf("<layer><node weight=\"1\"/></layer>");
  Wex::XML::Reader<FixtureFormat> reader(good.get(), &Fx::Domain::instance(), &FixtureFormat::instance());
  // The second reader gets the handler used by the failed read, so leftover state would show up in
  // its result.
  reader.setObjectHandler(archive->getObjectHandler());
  IPtr<Fx::Node> root(reader.read());
  ASSERT_TRUE(root);
  EXPECT_EQ(itemNames(*root), std::vector<std::string>{"node:1"});
}

TEST_F(ArchiveReading, ReadIntoCopiesFieldsIntoTheRootsClassOrADerivedOne) {
  IPtr<Core::MemoryStreamBase<>> stream = streamOf("<node weight=\"4\" id=\"9\"/>");
  IPtr<FixtureArchive> archive = archiveOver(stream.get());
  IPtr<Fx::Shape> shape(static_cast<Fx::Shape*>(Fx::Domain::instance().createByName("shape")));
  shape->code = 3;
  EXPECT_TRUE(archive->readInto(*shape));
  EXPECT_EQ(shape->weight, 4);
  EXPECT_EQ(shape->id, 9u);
  // The root is a plain node, which has no code field, so the value set before the read stays.
  EXPECT_EQ(shape->code, 3u);

  // A root of a class the target does not derive from leaves it unchanged.
  stream = streamOf("<shape weight=\"5\" code=\"8\"/>");
  archive = archiveOver(stream.get());
  IPtr<Fx::Layer> layer(static_cast<Fx::Layer*>(Fx::Domain::instance().createByName("layer")));
  // Shape and layer are both nodes, but neither derives from the other, so nothing is copied, not
  // even the weight they share.
  EXPECT_FALSE(archive->readInto(*layer));
  EXPECT_EQ(layer->weight, 0);

  stream = streamOf("<shape weight=\"5\" code=\"8\" label=\"l\" margin-height=\"2\"/>");
  EXPECT_TRUE(archiveOver(stream.get())->readInto(*shape));
  EXPECT_EQ(shape->weight, 5);
  EXPECT_EQ(shape->code, 8u);
  EXPECT_EQ(shape->label, "l");
  EXPECT_EQ(shape->margin.height, 2.0);
  // The text has no id, yet the 9 from the first read is gone. The fields of the new root are
  // copied whole, including those still at their defaults, and not merged attribute by attribute.
  EXPECT_EQ(shape->id, 0u);

  stream = streamOf("<Unknown/>");
  EXPECT_FALSE(archiveOver(stream.get())->readInto(*shape));
  EXPECT_EQ(shape->weight, 5);
}

// Records what a handler is told, and the reads in progress on the thread.
class RecordingHandler : public Core::ReferenceImpl<Wex::XML::ObjectHandlerAdapter<Fx::Node>> {
 public:
  void startTag(Core::StringView name, const Wex::XML::AttributeMap& attributes) override {
    std::string entry = "<" + std::string(name);
    for (const auto& [attribute, value] : attributes) entry += " " + std::string(attribute) + "=" + std::string(value);
    events.push_back(entry);
  }
  void endTag(Core::StringView name) override { events.push_back("/" + std::string(name)); }
  void text(Core::StringView text) override { events.push_back("text " + std::string(text)); }
  void comment(Core::StringView text) override { events.push_back("comment " + std::string(text)); }
  // Answering false means that the child was not placed, so it stays with the reader and is
  // released at its end tag.
  bool compose(Fx::Node*, Fx::Node* child) override {
    events.push_back("compose " + child->getReflectedEntity()->getName());
    return false;
  }
  void rootStarted(Fx::Node* root) override {
    events.push_back("rootStarted");
    // Taken in the middle of a read, when this thread's count should be one higher than outside
    // it.
    readsInProgress = Nev::ThreadUseCounter::instance().currentCount();
  }
  void rootEnded(Fx::Node*) override { events.push_back("rootEnded"); }
  void objectStarted(Fx::Node* object, const Wex::XML::AttributeMap&) override {
    events.push_back("started " + object->getReflectedEntity()->getName());
  }
  void objectEnded(Fx::Node* object) override { events.push_back("ended " + object->getReflectedEntity()->getName()); }

  std::vector<std::string> events;
  int32 readsInProgress = 0;
};

TEST_F(ArchiveReading, TheHandlerHearsEveryTagAndPairedObjectEvents) {
  IPtr<RecordingHandler> handler(new RecordingHandler());
  IPtr<Core::MemoryStreamBase<>> stream =
      streamOf("<layer b=\"2\" a=\"1\" e=\"\"><!--c--><figure><node/></figure>t<x/></layer>");
  FixtureReader reader(stream.get(), &Fx::Domain::instance(), &FixtureFormat::instance());
  reader.setObjectHandler(handler.get());
  const int32 before = Nev::ThreadUseCounter::instance().currentCount();
  IPtr<Fx::Node> root(reader.read());
  ASSERT_TRUE(root);
  // Attributes come in name order, and the empty e is left out. A start tag is told before its
  // object exists, and a child is composed before it is reported as started. At the end the order
  // turns round: the object ends before its end tag is told. Figure and x make no objects, so only
  // their tags appear.
  const std::vector<std::string> expected = {
      "<layer a=1 b=2", "started layer", "rootStarted", "comment c", "<figure", "<node", "compose node",
      "started node",   "ended node",    "/node",       "/figure",   "text t",  "<x",    "/x",
      "ended layer",    "rootEnded",     "/layer",
  };
  EXPECT_EQ(handler->events, expected);
  EXPECT_EQ(handler->readsInProgress, before + 1);
  EXPECT_EQ(Nev::ThreadUseCounter::instance().currentCount(), before);
  // The handler placed nothing: the node went with its end tag.
  EXPECT_TRUE(itemNames(*root).empty());
  // Held as object handler and as compositor.
  EXPECT_EQ(handler->referenceCount(), 3);
  // Setting null gives up both references, leaving the one held by the test.
  reader.setObjectHandler(nullptr);
  EXPECT_EQ(handler->referenceCount(), 1);
}

TEST_F(ArchiveReading, AFailedReadEndsTheOpenObjectsButNotTheRoot) {
  IPtr<RecordingHandler> handler(new RecordingHandler());
  IPtr<Core::MemoryStreamBase<>> stream = streamOf("<layer><node><shape>");
  FixtureReader reader(stream.get(), &Fx::Domain::instance(), &FixtureFormat::instance());
  reader.setObjectHandler(handler.get());
  const int32 before = Nev::ThreadUseCounter::instance().currentCount();
  EXPECT_EQ(reader.read(), nullptr);
  // The input ends with three elements open. Their objects end from the inside out, shape, node,
  // layer, but no end tags are told because none were read.
  const std::vector<std::string> expected = {
      "<layer", "started layer", "rootStarted", "<node",       "compose node", "started node", "<shape",
      "compose shape", "started shape", "ended shape", "ended node", "ended layer",
  };
  EXPECT_EQ(handler->events, expected);
  // The count also has to come back down when the read fails, or the thread would seem to be
  // reading for good.
  EXPECT_EQ(Nev::ThreadUseCounter::instance().currentCount(), before);
}

}  // namespace
