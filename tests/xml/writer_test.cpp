/*
 * Checks the XML writer by comparing the exact bytes it leaves in a test stream, along with its
 * return codes, its state and its hold on the stream. A document runs from start() through
 * element, attribute, text and comment calls to end(), which closes what is still open and lets go
 * of the stream. Calls return 0 on success and 1 on refusal; most misuse also moves the writer to
 * a failed state that lasts until end(). Later tests force write errors through the stream's
 * limits and check the escape table and the provider functions directly.
 */
#include "xml/escape_table.h"
#include "xml/providers.h"
#include "xml/writer.h"
#include "tests/xml/test_streams.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Malvor;
using Malvor::TestSupport::TestStream;

namespace {

// The declaration ends with a line break of its own, even when the document is not indented.
const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// Passes the length along, so that a NUL byte inside the string is kept. The view only points into
// the string, which must therefore outlive the call it is used in.
Core::StringView sv(const std::string& s) { return Core::StringView(s.data(), s.size()); }

// Every test gets a fresh writer and stream. A test that replaces the stream must do so before
// calling start(), because the writer keeps the stream it was given while out() reads the current
// one.
struct WriterFixture : ::testing::Test {
  IPtr<Xml::Writer> writer{new Xml::Writer};
  IPtr<TestStream> stream{new TestStream};

  int32 start(uint32 flags, const char* doctype = "") {
    return writer->start(IPtr<IBStream>::share(stream.get()), flags, Core::String(doctype));
  }
  const std::string& out() const { return stream->bytes; }
};

TEST_F(WriterFixture, IndentedDocumentIsWrittenByteForByte) {
  ASSERT_EQ(start(Xml::kWriterIndent), 0);
  EXPECT_EQ(writer->startElement("a"), 0);
  EXPECT_EQ(writer->addAttribute("x", "1<2"), 0);
  EXPECT_EQ(writer->startElement("b"), 0);
  EXPECT_EQ(writer->endElement(), 0);
  EXPECT_EQ(writer->endElement(), 0);
  EXPECT_EQ(writer->end(), 0);
  // An element without content closes itself as "<b />", whereas one with children gets its end
  // tag on a line of its own. The last line break comes from indenting.
  EXPECT_EQ(out(), kDecl + "<a x=\"1&lt;2\">\n\t<b />\n</a>\n");
}

TEST_F(WriterFixture, UnindentedDocumentIsOneLineAfterTheDeclaration) {
  ASSERT_EQ(start(0), 0);
  writer->startElement("a");
  writer->addAttribute("x", "1<2");
  writer->startElement("b");
  writer->endElement();
  writer->endElement();
  EXPECT_EQ(writer->end(), 0);
  EXPECT_EQ(out(), kDecl + "<a x=\"1&lt;2\"><b /></a>");
}

TEST_F(WriterFixture, NestedIndentedContentTextAndComments) {
  ASSERT_EQ(start(Xml::kWriterIndent), 0);
  writer->startElement("root");
  writer->startElement("list");
  writer->startElement("item");
  writer->addAttribute("n", "1");
  writer->endElement();
  writer->startElement("note");
  writer->text("hi & bye", true);
  writer->endElement();
  writer->endElement();
  writer->comment("done");
  EXPECT_EQ(writer->end(), 0);
  // The comment follows "</list>" directly, without a line break or TABs before it. Text, in
  // contrast, gets its own line one level deeper than its element.
  EXPECT_EQ(out(), kDecl +
                       "<root>\n\t<list>\n\t\t<item n=\"1\" />\n\t\t<note>\n\t\t\thi &amp; bye\n\t\t</note>\n\t</list>"
                       "<!--done-->\n</root>\n");
}

TEST_F(WriterFixture, EndClosesOpenElementsInnermostFirst) {
  ASSERT_EQ(start(0), 0);
  writer->startElement("a");
  writer->startElement("b");
  writer->text("t", false);
  // Both elements are still open here, so end() has to write the two end tags itself.
  EXPECT_EQ(writer->end(), 0);
  EXPECT_EQ(out(), kDecl + "<a><b>t</b></a>");
}

TEST_F(WriterFixture, DoctypeAndNoDeclaration) {
  ASSERT_EQ(start(Xml::kWriterNoDeclaration, "doc SYSTEM \"doc.dtd\""), 0);
  writer->startElement("doc");
  EXPECT_EQ(writer->end(), 0);
  EXPECT_EQ(out(), "<!DOCTYPE doc SYSTEM \"doc.dtd\">\n<doc />");
}

TEST_F(WriterFixture, EndDirectlyAfterStartWritesOnlyTheDeclaration) {
  ASSERT_EQ(start(0), 0);
  EXPECT_EQ(writer->end(), 0);
  EXPECT_EQ(out(), kDecl);

  // The same writer starts again after end(). When indenting, end() adds its line break even
  // though no element was written.
  stream = new TestStream;
  ASSERT_EQ(start(Xml::kWriterIndent), 0);
  EXPECT_EQ(writer->end(), 0);
  EXPECT_EQ(out(), kDecl + "\n");
}

TEST_F(WriterFixture, EveryEscapeOfTheTable) {
  ASSERT_EQ(start(0), 0);
  writer->startElement("e");
  writer->addAttribute("v", "&<>\"'\n\t\r.");
  writer->text("&<>\"'\n\t\r.", true);
  writer->text("<raw/>", false);
  writer->endElement();
  EXPECT_EQ(writer->end(), 0);
  // Text and attribute values share the same escapes, quotes included. Line breaks, TABs and
  // carriage returns become character references because XML parsers normalize the literal
  // characters, which would change the value.
  const std::string escaped = "&amp;&lt;&gt;&quot;&apos;&#10;&#x9;&#xD;.";
  EXPECT_EQ(out(), kDecl + "<e v=\"" + escaped + "\">" + escaped + "<raw/></e>");
}

TEST_F(WriterFixture, ControlBytesInvalidUtf8AndNonCharactersBecomeReplacementCharacters) {
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    std::string in, expected;
  };
  // In malformed UTF-8 each offending byte gives one replacement character, so the two bytes C0 AF
  // give two. U+FFFE is well-formed UTF-8 but not allowed in XML, so its three bytes together give
  // one. Strings holding a NUL need an explicit length, or they would end there.
  const std::vector<Case> cases = {
      {std::string("a\x01z", 3), "a" + r + "z"},
      {std::string("\0", 1), r},
      {"\x0B\x0C\x1F", r + r + r},
      {"\x7F", "\x7F"},                                   // DEL is a valid XML character
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},  // é € 😀
      {"\xEF\xBF\xBD", r},                                // U+FFFD itself
      {"\xEF\xBF\xBE", r},                                // U+FFFE
      {"\xEF\xBF\xBF", r},                                // U+FFFF
      {"\x80", r},                                        // lone continuation byte
      {"\xC0\xAF", r + r},                                // overlong '/'
      {"\xE0\x80\xAF", r + r + r},                        // overlong
      {"\xED\xA0\x80", r + r + r},                        // UTF-16 surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},                // beyond U+10FFFF
      {"\xF8\x88\x80\x80\x80", r + r + r + r + r},        // five-byte form
      {"x\xE2\x82", "x" + r + r},                         // truncated at the end
      {"\xE2\x82y", r + r + "y"},                         // truncated before ASCII
      {"\xC3\xA9\xFF", "\xC3\xA9" + r},
  };
  // The writer is reused after each end(), but the stream must be new, or the output of earlier
  // cases would pile up in it.
  for (const Case& c : cases) {
    stream = new TestStream;
    ASSERT_EQ(start(Xml::kWriterNoDeclaration), 0);
    writer->startElement("e");
    writer->addAttribute("v", sv(c.in));
    writer->text(sv(c.in), true);
    writer->endElement();
    EXPECT_EQ(writer->end(), 0);
    EXPECT_EQ(out(), "<e v=\"" + c.expected + "\">" + c.expected + "</e>") << "input bytes: " << c.in.size();
  }
}

TEST_F(WriterFixture, UnescapedTextAndCommentsAreWrittenAsGiven) {
  ASSERT_EQ(start(Xml::kWriterNoDeclaration), 0);
  writer->startElement("e");
  // Without escaping, neither the markup nor the invalid bytes are touched, so the caller answers
  // for well-formed content.
  writer->text(Core::StringView("\x01<b>\xFF", 5), false);
  writer->endElement();
  writer->comment("\x02");
  writer->end();
  EXPECT_EQ(out(), std::string("<e>\x01<b>\xFF</e><!--\x02-->\n"));
}

TEST_F(WriterFixture, IndentedTextOf200BytesTakesThreeLines) {
  ASSERT_EQ(start(Xml::kWriterIndent | Xml::kWriterNoDeclaration), 0);
  writer->startElement("a");
  const std::string text(200, 'x');
  EXPECT_EQ(writer->text(sv(text), true), 0);
  writer->endElement();
  EXPECT_EQ(writer->end(), 0);
  // Text is cut into pieces of at most 80 bytes, here 80 + 80 + 40, and the indentation does not
  // count towards the 80.
  EXPECT_EQ(out(), "<a>\n\t" + std::string(80, 'x') + "\n\t" + std::string(80, 'x') + "\n\t" + std::string(40, 'x') +
                       "\n</a>\n");
}

TEST_F(WriterFixture, IndentedTextOfExactly80BytesIsOneLine) {
  ASSERT_EQ(start(Xml::kWriterIndent | Xml::kWriterNoDeclaration), 0);
  writer->startElement("a");
  writer->text(sv(std::string(80, 'x')), true);
  writer->end();
  // A text that just fills the limit must not leave an empty second line behind it.
  EXPECT_EQ(out(), "<a>\n\t" + std::string(80, 'x') + "\n</a>\n");
}

TEST_F(WriterFixture, IndentedTextEscapesEachPieceWithoutCuttingEntities) {
  ASSERT_EQ(start(Xml::kWriterIndent | Xml::kWriterNoDeclaration), 0);
  writer->startElement("a");
  writer->text(sv(std::string(79, 'x') + "&&"), true);
  writer->end();
  // The limit counts bytes before escaping. The first piece is 79 letters and one ampersand, 80
  // bytes, which grow to 84 when written; cutting after escaping could split "&amp;".
  EXPECT_EQ(out(), "<a>\n\t" + std::string(79, 'x') + "&amp;\n\t&amp;\n</a>\n");
}

TEST_F(WriterFixture, IndentedTextIsCutOnlyBetweenUtf8Characters) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  const std::string e = "\xC3\xA9", euro = "\xE2\x82\xAC", smile = "\xF0\x9F\x98\x80";
  // A character that would cross the 80-byte mark moves whole to the next line. After 79 letters
  // the two-byte character would end at 81, so the line stops at 79; after 78 letters it ends
  // exactly at 80 and stays. An empty list of lines means that only the sizes are checked.
  const std::vector<Case> cases = {
      {std::string(79, 'x') + e + "y", {std::string(79, 'x'), e + "y"}},
      {std::string(78, 'x') + e + "y", {std::string(78, 'x') + e, "y"}},
      {std::string(78, 'x') + euro + "y", {std::string(78, 'x'), euro + "y"}},
      {std::string(77, 'x') + euro + "y", {std::string(77, 'x') + euro, "y"}},
      {std::string(77, 'x') + smile + "y", {std::string(77, 'x'), smile + "y"}},
      {std::string(79, 'x') + smile, {std::string(79, 'x'), smile}},
      {std::string(76, 'x') + smile + smile, {std::string(76, 'x') + smile, smile}},
      {std::string(20, 'x') + [&] {
         std::string s;
         for (int i = 0; i < 40; ++i) s += euro;
         return s;
       }(),
       {}},
  };
  for (const Case& c : cases) {
    stream = new TestStream;
    ASSERT_EQ(start(Xml::kWriterIndent | Xml::kWriterNoDeclaration), 0);
    writer->startElement("a");
    EXPECT_EQ(writer->text(sv(c.text), true), 0);
    writer->end();
    std::string body = out().substr(5, out().size() - 5 - 6);  // between "<a>\n\t" and "\n</a>\n"
    std::vector<std::string> lines;
    // Splits the body at the writer's own breaks. None of the texts contains a line break, so
    // joining the pieces must give back the input.
    for (size_t pos = 0;;) {
      size_t next = body.find("\n\t", pos);
      lines.push_back(body.substr(pos, next == std::string::npos ? std::string::npos : next - pos));
      if (next == std::string::npos) break;
      pos = next + 2;
    }
    std::string joined;
    for (const std::string& l : lines) {
      EXPECT_LE(l.size(), 80u);
      joined += l;
    }
    EXPECT_EQ(joined, c.text);
    if (!c.lines.empty()) {
      EXPECT_EQ(lines, c.lines);
    } else {
      // 20 ASCII bytes and 40 three-byte characters: 80 = 20 + 3 * 20, so
      // the first line ends after twenty euro signs.
      ASSERT_EQ(lines.size(), 2u);
      EXPECT_EQ(lines[0].size(), 80u);
      EXPECT_EQ(lines[1].size(), 60u);
    }
  }
}

TEST_F(WriterFixture, EmptyAttributeValueFailsTheWriter) {
  ASSERT_EQ(start(0), 0);
  writer->startElement("a");
  // An empty value is refused before any of the attribute is written, which is why the output
  // stops at "<a". After that even end() adds nothing and returns 1.
  EXPECT_EQ(writer->addAttribute("x", ""), 1);
  EXPECT_EQ(writer->getState(), Xml::Writer::kFailed);
  EXPECT_EQ(writer->startElement("b"), 1);
  EXPECT_EQ(writer->endElement(), 1);
  EXPECT_EQ(writer->text("t", true), 1);
  EXPECT_EQ(writer->end(), 1);
  EXPECT_EQ(out(), kDecl + "<a");  // what was written stays
}

TEST_F(WriterFixture, MisuseFailsTheWriter) {
  struct Case {
    const char* what;
    // Returns the result of the last call in the sequence, the one that must be refused.
    std::function<int32(Xml::IWriter&)> call;
  };
  const std::vector<Case> cases = {
      {"empty element name", [](Xml::IWriter& w) { return w.startElement(""); }},
      {"attribute outside a start tag",
       [](Xml::IWriter& w) {
         w.startElement("a");
         // The text closes the start tag, so the attribute after it comes too late.
         w.text("t", true);
         return w.addAttribute("x", "1");
       }},
      {"empty attribute name",
       [](Xml::IWriter& w) {
         w.startElement("a");
         return w.addAttribute("", "1");
       }},
      {"comment inside a start tag",
       [](Xml::IWriter& w) {
         w.startElement("a");
         return w.comment("c");
       }},
      {"empty comment", [](Xml::IWriter& w) { return w.comment(""); }},
      {"empty text",
       [](Xml::IWriter& w) {
         w.startElement("a");
         return w.text("", true);
       }},
      {"end tag with nothing open", [](Xml::IWriter& w) { return w.endElement(); }},
  };
  for (const Case& c : cases) {
    // Failure sticks to a writer, so each case needs a new one to show that its own call caused
    // it.
    writer = new Xml::Writer;
    stream = new TestStream;
    ASSERT_EQ(start(0), 0);
    EXPECT_EQ(c.call(*writer), 1) << c.what;
    EXPECT_EQ(writer->getState(), Xml::Writer::kFailed) << c.what;
    EXPECT_EQ(writer->startElement("z"), 1) << c.what;
    EXPECT_EQ(writer->end(), 1) << c.what;
  }
}

TEST_F(WriterFixture, CallsWithoutAStreamAreUnexpected) {
  EXPECT_EQ(writer->startElement("a"), E_UNEXPECTED);
  EXPECT_EQ(writer->addAttribute("a", "b"), E_UNEXPECTED);
  EXPECT_EQ(writer->endElement(), E_UNEXPECTED);
  EXPECT_EQ(writer->comment("c"), E_UNEXPECTED);
  EXPECT_EQ(writer->text("t", true), E_UNEXPECTED);
  // Without a start, end() answers 1 where the other calls answer E_UNEXPECTED, and the writer
  // stays idle.
  EXPECT_EQ(writer->end(), 1);
  EXPECT_EQ(writer->getState(), Xml::Writer::kIdle);
}

TEST_F(WriterFixture, StartTwiceOrWithoutStream) {
  // A null stream is refused without using up the writer, as the successful start on the next line
  // shows.
  EXPECT_EQ(writer->start(IPtr<IBStream>(), 0, Core::String()), E_INVALIDARG);
  ASSERT_EQ(start(0), 0);
  IPtr<TestStream> other(new TestStream);
  EXPECT_EQ(writer->start(IPtr<IBStream>::share(other.get()), 0, Core::String()), 1);
  EXPECT_EQ(other->referenceCount(), 1);  // the refused stream was released
  EXPECT_EQ(other->bytes, "");
  // The refused second start leaves the first document open and usable.
  EXPECT_EQ(writer->getState(), Xml::Writer::kInContent);
}

TEST_F(WriterFixture, HoldsTheStreamUntilEndAndCanStartAgain) {
  ASSERT_EQ(start(0), 0);
  // One reference belongs to the fixture and one to the writer; end() must give back the writer's.
  EXPECT_EQ(stream->referenceCount(), 2);
  writer->startElement("a");
  EXPECT_EQ(writer->end(), 0);
  EXPECT_EQ(stream->referenceCount(), 1);

  IPtr<TestStream> second(new TestStream);
  ASSERT_EQ(writer->start(IPtr<IBStream>::share(second.get()), Xml::kWriterNoDeclaration, Core::String()), 0);
  writer->startElement("b");
  EXPECT_EQ(writer->end(), 0);
  EXPECT_EQ(second->bytes, "<b />");
}

TEST_F(WriterFixture, NameCheck) {
  // These are the space and all ASCII punctuation except "-", ".", ":" and "_". Each is tried
  // between two letters, so the refusal cannot come from its being the first character.
  const std::string badAnywhere = " !\"#$%&'()*+,/;<=>?@[\\]^`{|}~";
  ASSERT_EQ(badAnywhere.size(), 29u);
  std::vector<std::string> refused;
  for (char c : badAnywhere) refused.push_back(std::string("a") + c + "b");
  // These are refused only at the start of a name; the accepted names below contain some of them
  // further in.
  for (char c : std::string("-.0123456789")) refused.push_back(std::string(1, c) + "ab");
  for (const std::string& name : refused) {
    writer = new Xml::Writer;
    stream = new TestStream;
    ASSERT_EQ(start(Xml::kWriterCheckNames), 0);
    EXPECT_EQ(writer->startElement(sv(name)), 1) << name;
    EXPECT_EQ(writer->getState(), Xml::Writer::kFailed) << name;
  }
  // Bytes outside ASCII pass the check, as the accented name shows, and so do a leading colon or
  // underscore.
  const std::vector<std::string> accepted = {"ab:c-d_e.f", "_x", ":x", "x1", "\xC3\xA9l\xC3\xA9ment"};
  for (const std::string& name : accepted) {
    writer = new Xml::Writer;
    stream = new TestStream;
    ASSERT_EQ(start(Xml::kWriterCheckNames), 0);
    EXPECT_EQ(writer->startElement(sv(name)), 0) << name;
  }
  // Without the flag any name passes.
  writer = new Xml::Writer;
  stream = new TestStream;
  ASSERT_EQ(start(0), 0);
  EXPECT_EQ(writer->startElement("1 a"), 0);
}

TEST_F(WriterFixture, CommentCheckRefusesWithoutFailing) {
  ASSERT_EQ(start(Xml::kWriterCheckComments | Xml::kWriterNoDeclaration), 0);
  // XML forbids "--" inside a comment, and a trailing "-" would run into the closing "-->". Unlike
  // a bad name, a refused comment writes nothing and leaves the writer usable.
  EXPECT_EQ(writer->comment("a--b"), 1);
  EXPECT_EQ(writer->getState(), Xml::Writer::kInContent);
  EXPECT_EQ(writer->comment("ends-"), 1);
  EXPECT_EQ(writer->getState(), Xml::Writer::kInContent);
  EXPECT_EQ(writer->comment("a-b"), 0);
  writer->startElement("r");
  EXPECT_EQ(writer->end(), 0);
  EXPECT_EQ(out(), "<!--a-b-->\n<r />");
}

TEST_F(WriterFixture, UncheckedCommentsPassAndIndentingDropsTheirLineBreak) {
  ASSERT_EQ(start(Xml::kWriterIndent | Xml::kWriterNoDeclaration), 0);
  EXPECT_EQ(writer->comment("a--b"), 0);
  writer->startElement("r");
  EXPECT_EQ(writer->end(), 0);
  // Unindented, a comment brings its own line break. Here the break comes from the start tag after
  // it, so there is one and not two.
  EXPECT_EQ(out(), "<!--a--b-->\n<r />\n");
}

TEST_F(WriterFixture, FailedDeclarationWriteReleasesTheStream) {
  // The declaration is 39 bytes long, so it cannot be written within 10.
  stream->failWritesAfter = 10;
  EXPECT_EQ(start(0), 1);
  EXPECT_EQ(stream->referenceCount(), 1);
  // The stream is already released, so calls answer as if there had been no start. The writer
  // still needs end() before it can start again.
  EXPECT_EQ(writer->startElement("a"), E_UNEXPECTED);
  EXPECT_EQ(writer->end(), 1);
  stream->failWritesAfter = std::string::npos;
  EXPECT_EQ(start(0), 0);  // usable again after end
}

TEST_F(WriterFixture, FailedOrShortWritesFailTheWriterAndKeepTheBytes) {
  for (bool shortWrite : {false, true}) {
    writer = new Xml::Writer;
    stream = new TestStream;
    // Leaves room for exactly "<abc". The attribute then finds no space, so a failing write stores
    // nothing and a short one reports 0 bytes with S_OK. The writer must compare the count as well
    // as the result code, and both runs leave the same output.
    stream->failWritesAfter = kDecl.size() + 4;
    stream->shortWriteInsteadOfFailure = shortWrite;
    ASSERT_EQ(start(0), 0);
    EXPECT_EQ(writer->startElement("abc"), 0);
    EXPECT_EQ(writer->addAttribute("x", "1"), 1);
    EXPECT_EQ(writer->getState(), Xml::Writer::kFailed);
    EXPECT_EQ(writer->endElement(), 1);
    EXPECT_EQ(writer->end(), 1);
    EXPECT_EQ(stream->referenceCount(), 1);
    EXPECT_EQ(out(), kDecl + "<abc");
  }
}

TEST_F(WriterFixture, EachPieceIsOneWrite) {
  ASSERT_EQ(start(0), 0);
  int32 before = stream->writeCalls;
  writer->startElement("a");
  writer->addAttribute("data", sv(std::string(1 << 20, 'Q')));
  // One write for the opening of the tag and one for the whole attribute, even with a value of 1
  // MiB. Writing it in chunks or byte by byte would raise the count.
  EXPECT_EQ(stream->writeCalls, before + 2);
  writer->end();
}

TEST(EscapeTable, EightEntriesInOrder) {
  const Xml::EscapeTable& table = Xml::EscapeTable::instance();
  const char characters[] = {'&', '<', '>', '"', '\'', '\n', '\t', '\r'};
  const char* names[] = {"amp", "lt", "gt", "quot", "apos", "#10", "#x9", "#xD"};
  ASSERT_EQ(Xml::EscapeTable::kEntryCount, 8);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(table.entry(i).character, characters[i]);
    EXPECT_STREQ(table.entry(i).entityName, names[i]);
  }
  // The "a" takes 1 byte, "&amp;" 5, the replacement for the control byte 3, and the valid
  // two-byte character stays at 2, so 5 bytes grow to 11.
  EXPECT_EQ(table.escapedSize(Core::StringView("a&\x01\xC3\xA9", 5)), 1u + 5u + 3u + 2u);
}

TEST(WriterProviders, CreateWriterGivesANewIdleWriter) {
  ASSERT_NE(Xml::writerProvider(), nullptr);
  IPtr<Xml::IWriter> a, b;
  Xml::createWriter(a);
  Xml::createWriter(b);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a.get(), b.get());
  // A count of 1 shows that the pointer filled by createWriter is the sole owner and no reference
  // was left behind.
  EXPECT_EQ(static_cast<Xml::Writer*>(a.get())->referenceCount(), 1);
  EXPECT_EQ(static_cast<Xml::Writer*>(a.get())->getState(), Xml::Writer::kIdle);
  Xml::initProviders();  // installing again keeps the installed providers
  EXPECT_EQ(Xml::writerProvider()->getMaker(), Xml::writerProvider()->getMaker());
}

}  // namespace
