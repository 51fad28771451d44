/*
 * Checks the XML parser over expat: the events it delivers, its error messages and positions, how
 * it reads streams, and how a parse is stopped. The fixture creates a parser for each test and
 * attaches a processor that turns events into lines of text, which the tests compare with the
 * expected list. A parse pulls blocks from the stream, feeds them to expat and fills a result with
 * success, message, line and column. Several tests parse repeatedly with one parser and clear the
 * recorded events in between, because the processor keeps collecting.
 */
#include "foundation/memorystream.h"
#include "xml/parser.h"
#include "xml/providers.h"
#include "tests/xml/test_streams.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

using namespace Malvor;
using Malvor::TestSupport::TestStream;

namespace {

// Records every event as one line of text; can ask to stop at the n-th.
class RecordingProcessor : public Xml::IProcessor {
 public:
  int32 startElement(Core::StringView name, const Xml::Attributes& attributes) override {
    std::string e = "start " + std::string(name);
    for (const auto& [n, v] : attributes) e += " " + std::string(n) + "=" + std::string(v);
    return record(e);
  }
  int32 endElement(Core::StringView name) override { return record("end " + std::string(name)); }
  int32 comment(Core::StringView text) override { return record("comment " + std::string(text)); }
  int32 characterData(Core::StringView text) override {
    // Runs of one text node are joined so that the tests do not depend on
    // where expat splits them.
    if (!events.empty() && events.back().rfind("text ", 0) == 0) {
      events.back() += std::string(text);
      // A joined run adds no event, so the count is unchanged and a stop asked for at this text is
      // asked for again.
      return stopAt == int(events.size()) ? kStop : 0;
    }
    return record("text " + std::string(text));
  }

  // Events are counted from 1: the event is stored first, so the one that asks to stop is still
  // part of the list.
  int32 record(std::string e) {
    events.push_back(std::move(e));
    return stopAt == int(events.size()) ? kStop : 0;
  }

  std::vector<std::string> events;
  // No event count equals -1, so by default nothing stops.
  int stopAt = -1;
};

struct ParserFixture : ::testing::Test {
  IPtr<Xml::IParser> parser;
  RecordingProcessor processor;

  void SetUp() override {
    Xml::createParser(parser);
    ASSERT_TRUE(parser);
    // The parser gets the plain address of a member, so parsing is possible only while the fixture
    // lives.
    parser->setProcessor(&processor);
  }

  Xml::ParseResult parse(IPtr<TestStream> stream, uint32 encoding = 0) {
    Xml::ParseResult result;
    // share adds a reference for the parser, so the caller's pointer keeps the stream and can look
    // at its counters afterwards.
    parser->parse(result, IPtr<IBStream>::share(stream.get()), encoding);
    return result;
  }
  Xml::ParseResult parse(const std::string& text, uint32 encoding = 0) {
    return parse(IPtr<TestStream>(new TestStream(text)), encoding);
  }
};

TEST_F(ParserFixture, ReportsElementsAttributesTextAndComments) {
  Xml::ParseResult r = parse(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<root a=\"1\" b=\"two\"><!-- note --><child x=\"&lt;&amp;&gt;&quot;&apos;\">t\xC3\xA9xt</child><e/></root>");
  EXPECT_TRUE(r.ok) << r.message;
  // The two blanks after comment are the separator and the comment's own first blank. An empty
  // element such as e reports both a start and an end.
  EXPECT_EQ(r.message, "");
  EXPECT_EQ(processor.events, (std::vector<std::string>{"start root a=1 b=two", "comment  note ",
                                                          "start child x=<&>\"'", "text t\xC3\xA9xt", "end child",
                                                          "start e", "end e", "end root"}));
}

TEST_F(ParserFixture, CharacterReferencesInAttributesAreReplaced) {
  // A line break or tab typed directly into an attribute would be normalised to a blank; written
  // as character references they have to arrive unchanged.
  Xml::ParseResult r = parse("<a v=\"x&#10;y&#x9;z&#xD;\"/>");
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(processor.events[0], "start a v=x\ny\tz\r");
}

TEST_F(ParserFixture, EmptyStreamHasNoElement) {
  Xml::ParseResult r = parse("");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, "no element found");
  EXPECT_EQ(r.line, 1u);
}

TEST_F(ParserFixture, ErrorsGiveExpatsMessageAndPosition) {
  struct Case {
    std::string text, message;
    uint64 line, column;
  };
  const std::vector<Case> cases = {
      {"<a>\n  <b></a>", "mismatched tag", 2, 7},
      {"<a/>junk", "junk after document element", 1, 4},
      {"<a/>\n<b/>", "junk after document element", 2, 0},
      {"<a x=1/>", "not well-formed (invalid token)", 1, 5},
      {"<a>\n\n<b", "unclosed token", 3, 0},
      {"<a>&bogus;</a>", "undefined entity", 1, 3},
      {"<a>\xFF</a>", "not well-formed (invalid token)", 1, 3},
  };
  for (const Case& c : cases) {
    // All cases run on one parser, which also shows that an error leaves nothing behind for the
    // next parse.
    processor.events.clear();
    Xml::ParseResult r = parse(c.text);
    EXPECT_FALSE(r.ok) << c.text;
    EXPECT_EQ(r.message, c.message) << c.text;
    EXPECT_EQ(r.line, c.line) << c.text;
    EXPECT_EQ(r.column, c.column) << c.text;
  }
}

TEST_F(ParserFixture, EventsBeforeAnErrorStillArrive) {
  // The final tag closes a while c is still open. Events are delivered as they are met, so a
  // processor has to cope with a document that turns out to be broken.
  Xml::ParseResult r = parse("<a><b>x</b><c></a>");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(processor.events, (std::vector<std::string>{"start a", "start b", "text x", "end b", "start c"}));
}

std::string documentOfSize(size_t size) {
  std::string doc = "<a>";
  // The two tags take 3 and 4 bytes. The size has to be at least 7, or the subtraction would wrap
  // around.
  doc += std::string(size - 7, 'x');
  doc += "</a>";
  return doc;
}

TEST_F(ParserFixture, ReadsInBlocksOf32768BytesAndEndsWithAnEmptyRead) {
  for (size_t size : {size_t(32768), size_t(32769)}) {
    IPtr<TestStream> stream(new TestStream(documentOfSize(size)));
    processor.events.clear();
    Xml::ParseResult r = parse(stream);
    EXPECT_TRUE(r.ok) << r.message;
    // 32768 bytes take one full block and one empty read. One byte more takes a full block, a read
    // of 1 byte and the empty read.
    EXPECT_EQ(stream->readCalls, size == 32768 ? 2 : 3);
    ASSERT_EQ(processor.events.size(), 3u);
    // The recorded line consists of the 5 characters of its prefix and the text without the 7
    // bytes of tags. The text arrives as one event only because the processor joins runs.
    EXPECT_EQ(processor.events[1].size(), 5 + size - 7);
  }
}

TEST_F(ParserFixture, BytesDeliveredWithSFalseAreKept) {
  // The large chunk delivers the document in one read; with 7, its 17 bytes come as 7, 7 and 3. In
  // both cases the bytes that come along with S_FALSE have to be parsed before the end is
  // accepted.
  for (int32 chunk : {1 << 20, 7}) {
    IPtr<TestStream> stream(new TestStream("<a k=\"v\">text</a>"));
    stream->lastBytesWithFalse = true;
    stream->readChunk = chunk;
    processor.events.clear();
    Xml::ParseResult r = parse(stream);
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_EQ(processor.events, (std::vector<std::string>{"start a k=v", "text text", "end a"}));
  }
}

TEST_F(ParserFixture, ShortReadsDeliverTheSameEvents) {
  // The attribute alone spans about a hundred reads of 1000 bytes and is longer than a block, yet
  // has to arrive whole in a single start event.
  IPtr<TestStream> stream(new TestStream("<a><b c=\"" + std::string(100000, 'Q') + "\"/>tail</a>"));
  stream->readChunk = 1000;
  Xml::ParseResult r = parse(stream);
  ASSERT_TRUE(r.ok) << r.message;
  ASSERT_EQ(processor.events.size(), 5u);
  EXPECT_EQ(processor.events[1], "start b c=" + std::string(100000, 'Q'));
  EXPECT_EQ(processor.events[3], "text tail");
}

TEST_F(ParserFixture, AFailedReadEndsTheDocumentThere) {
  const std::string doc = "<a><b/></a>";
  {
    IPtr<TestStream> stream(new TestStream(doc));
    // Five bytes leave expat with <a><b, a tag cut off in the middle. The failed read is appended
    // to expat's message so that it can be told from a truncated document.
    stream->failReadsAfter = 5;
    Xml::ParseResult r = parse(stream);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "unclosed token (reading the stream failed)");
  }
  {
    // A host stream may answer an error at its end: a complete document
    // still parses.
    IPtr<TestStream> stream(new TestStream(doc));
    // All bytes have been delivered when the error comes, so only the document's completeness
    // decides.
    stream->failReadsAfter = doc.size();
    processor.events.clear();
    Xml::ParseResult r = parse(stream);
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_EQ(processor.events.size(), 4u);
  }
}

TEST_F(ParserFixture, StopAtTheRootEndsTheParseWithNoFurtherEvents) {
  processor.stopAt = 1;
  Xml::ParseResult r = parse("<root a=\"1\"><b/><c>t</c><!--x--></root>");
  EXPECT_FALSE(r.ok);
  // A stop asked for by the processor is reported like an error, so callers have to recognise it
  // by the message or by their own state.
  EXPECT_EQ(r.message, "parsing aborted");
  EXPECT_EQ(processor.events, (std::vector<std::string>{"start root a=1"}));
}

TEST_F(ParserFixture, StopAtAnyEventDeliversNothingAfterIt) {
  const std::string doc = "<r><a>x</a><!--c--><b/>tail</r>";
  // The empty element matters most: expat can still report its end after a stop at its start. With
  // stopAt at 6 the list has to end with start b, and end b must not follow.
  const std::vector<std::string> all = {"start r", "start a", "text x",  "end a",
                                        "comment c", "start b", "end b", "text tail", "end r"};
  for (int stopAt = 1; stopAt <= int(all.size()); ++stopAt) {
    processor.events.clear();
    processor.stopAt = stopAt;
    Xml::ParseResult r = parse(doc);
    // Stopping at the very last event also counts as a failure, although the document was
    // complete.
    EXPECT_FALSE(r.ok) << stopAt;
    EXPECT_EQ(r.message, "parsing aborted") << stopAt;
    EXPECT_EQ(processor.events, std::vector<std::string>(all.begin(), all.begin() + stopAt)) << stopAt;
  }
}

TEST_F(ParserFixture, WithoutAProcessorTheFirstEventStops) {
  // With nobody to receive events the parse is ended and not run silently to a successful result.
  parser->setProcessor(nullptr);
  Xml::ParseResult r = parse("<a/>");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, "parsing aborted");
}

TEST_F(ParserFixture, EncodingOverridesTheDeclaration) {
  {
    // The byte E9 alone is not valid UTF-8, so success shows that the argument won over the
    // declaration. The value reaches the processor converted to UTF-8.
    std::string latin1 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a v=\"\xE9\"/>";
    Xml::ParseResult r = parse(latin1, Xml::kEncodingIso8859_1);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(processor.events[0], "start a v=\xC3\xA9");
  }
  {
    std::string utf16le;
    // Puts the low byte first and writes no byte order mark, so the byte order is known only from
    // the argument.
    for (char c : std::string("<a>z</a>")) {
      utf16le.push_back(c);
      utf16le.push_back('\0');
    }
    processor.events.clear();
    Xml::ParseResult r = parse(utf16le, Xml::kEncodingUtf16LE);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(processor.events, (std::vector<std::string>{"start a", "text z", "end a"}));
  }
  {
    // US-ASCII ends at 127, so bytes that would be valid UTF-8 are an error here.
    Xml::ParseResult r = parse("<a>\xC3\xA9</a>", Xml::kEncodingUsAscii);
    EXPECT_FALSE(r.ok);
  }
  EXPECT_STREQ(Xml::Parser::encodingName(1), "UTF-8");
  EXPECT_STREQ(Xml::Parser::encodingName(2), "UTF-16");
  EXPECT_STREQ(Xml::Parser::encodingName(3), "UTF-16BE");
  EXPECT_STREQ(Xml::Parser::encodingName(6), "ISO-8859-1");
  // Null for 0 leaves the choice to the document, and 7 is past the last known encoding.
  EXPECT_EQ(Xml::Parser::encodingName(0), nullptr);
  EXPECT_EQ(Xml::Parser::encodingName(7), nullptr);
}

TEST_F(ParserFixture, ExternalEntitiesAreNeverLoaded) {
  // Covers both kinds of external entity: e is used in the content, p inside the document type.
  // References to them are passed over without an error, so only the brackets remain of the text.
  Xml::ParseResult r = parse(
      "<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///c:/windows/win.ini\"><!ENTITY % p SYSTEM \"x.dtd\"> %p;]>"
      "<a>[&e;]</a>");
  EXPECT_TRUE(r.ok) << r.message;
  EXPECT_EQ(processor.events, (std::vector<std::string>{"start a", "text []", "end a"}));
}

TEST_F(ParserFixture, EntityExpansionBombsFail) {
  std::string doc = "<!DOCTYPE a [<!ENTITY e0 \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\">";
  for (int i = 1; i < 10; ++i) {
    doc += "<!ENTITY e" + std::to_string(i) + " \"";
    // Every entity refers ten times to the one before it, so &e9; stands for ten to the ninth
    // copies of e0 from a document of a few hundred bytes. The parse has to give up long before
    // that.
    for (int j = 0; j < 10; ++j) doc += "&e" + std::to_string(i - 1) + ";";
    doc += "\">";
  }
  doc += "]><a>&e9;</a>";
  Xml::ParseResult r = parse(doc);
  EXPECT_FALSE(r.ok);
  // Only the presence of a message is checked, not its wording.
  EXPECT_NE(r.message, "");
}

TEST_F(ParserFixture, DocumentTypesAreRefusedOnlyWhenAsked) {
  const char* const withDocumentType[] = {
      "<!DOCTYPE a><a/>",
      "<?xml version=\"1.0\"?>\n<!-- c --><!DOCTYPE a SYSTEM \"a.dtd\"><a/>",
      "<!DOCTYPE a [<!ENTITY e \"x\">]><a v=\"&e;\">&e;</a>",
      "<!DOCTYPE a [<!ENTITY e0 \"xxxxxxxxxx\"><!ENTITY e1 \"&e0;&e0;&e0;&e0;\">]><a>&e1;</a>",
  };
  // The setting stays in force for all following parses until it is changed.
  parser->setDocumentTypeRefused(true);
  for (const char* text : withDocumentType) {
    processor.events.clear();
    Xml::ParseResult r = parse(text);
    EXPECT_FALSE(r.ok) << text;
    EXPECT_EQ(r.message, "Document type declarations are refused") << text;
    // The refusal has its own message but still says where the declaration was found.
    EXPECT_NE(r.line, 0u) << text;
    // The second document has a comment before its declaration, which may be reported. What must
    // not arrive is an element.
    for (const std::string& event : processor.events) EXPECT_EQ(event.rfind("start", 0), std::string::npos) << text;
  }
  processor.events.clear();
  // An XML declaration is not a document type, so this document passes with the refusal still on.
  EXPECT_TRUE(parse("<?xml version=\"1.0\"?><a>t</a>").ok);
  EXPECT_EQ(processor.events, (std::vector<std::string>{"start a", "text t", "end a"}));

  // The same texts parse once the refusal is off, so the failures above came from the setting and
  // not from the documents.
  parser->setDocumentTypeRefused(false);
  for (const char* text : withDocumentType) {
    Xml::ParseResult r = parse(text);
    EXPECT_TRUE(r.ok) << text << ": " << r.message;
  }
}

// Throws where an allocation would: inside an event, in the parser's frames.
class ThrowingProcessor : public RecordingProcessor {
 public:
  int32 startElement(Core::StringView name, const Xml::Attributes& attributes) override {
    // Thrown before the event is recorded, so boom does not appear in the list.
    if (name == "boom") throw std::bad_alloc();
    return RecordingProcessor::startElement(name, attributes);
  }
};

TEST_F(ParserFixture, MemoryRunningOutInsideAnEventEndsTheParse) {
  ThrowingProcessor throwing;
  parser->setProcessor(&throwing);
  Xml::ParseResult r = parse("<r><a/><boom x=\"1\"/><b/>text</r>");
  // The exception ends as a failed result and does not reach the caller of parse, and none of the
  // events behind the throwing one are delivered.
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, "Out of memory");
  EXPECT_EQ(throwing.events, (std::vector<std::string>{"start r", "start a", "end a"}));
  // The parser object reads on as before.
  throwing.events.clear();
  r = parse("<r><a/></r>");
  EXPECT_TRUE(r.ok) << r.message;
  EXPECT_EQ(throwing.events.size(), 4u);
}

TEST_F(ParserFixture, ParsesTheSameObjectAgainAndReleasesTheStream) {
  IPtr<Core::MemoryStreamBase<>> stream(new Core::MemoryStreamBase<>);
  const std::string doc = "<a/>";
  stream->write(const_cast<char*>(doc.data()), int32(doc.size()), nullptr);
  for (int round = 0; round < 2; ++round) {
    // In the first round the position is at the end of the written bytes, in the second at the end
    // of the previous parse; either way the parser would read nothing.
    stream->seek(0, 0, nullptr);
    processor.events.clear();
    Xml::ParseResult r;
    Xml::ParseResult& returned = parser->parse(r, IPtr<IBStream>::share(stream.get()), 0);
    EXPECT_EQ(&returned, &r);
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_EQ(processor.events.size(), 2u);
    // Back to the test's own reference: the parser must not hold on to the stream after a parse.
    EXPECT_EQ(stream->referenceCount(), 1);
  }
}

TEST_F(ParserFixture, AResultIsResetByTheNextParse) {
  Xml::ParseResult r;
  // The new stream's only reference is handed to the parser's argument, so it is gone after the
  // call.
  parser->parse(r, IPtr<IBStream>(new TestStream("<a>")), 0);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.line, 0u);
  parser->parse(r, IPtr<IBStream>(new TestStream("<a/>")), 0);
  // The result object still holds the message and line of the failure before, and a success has to
  // clear all of them.
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.message, "");
  EXPECT_EQ(r.line, 0u);
  EXPECT_EQ(r.column, 0u);
}

TEST_F(ParserFixture, NullStreamFails) {
  Xml::ParseResult r;
  // A null stream has to end in a failed result with a message, as other failures do.
  parser->parse(r, IPtr<IBStream>(), 0);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.message, "");
}

TEST(ParserProviders, CreateParserGivesNewParsers) {
  ASSERT_NE(Xml::parserProvider(), nullptr);
  IPtr<Xml::IParser> a, b;
  Xml::createParser(a);
  Xml::createParser(b);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a.get(), b.get());
  // The pointer passed in holds the only reference, so the provider keeps none and the parser goes
  // away with its user.
  EXPECT_EQ(static_cast<Xml::Parser*>(a.get())->referenceCount(), 1);
}

}  // namespace
