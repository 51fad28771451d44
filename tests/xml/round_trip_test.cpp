/*
 * Sends strings through the XML writer into a memory stream and parses that stream again, to check
 * what survives the trip. Each string goes into one element twice, as an attribute value and as
 * escaped text, and a collector gathers both from the parser's callbacks. Arbitrary bytes need
 * only give a document that parses. Strings of valid characters must come back identical, apart
 * from the whitespace that indenting adds to text.
 */
#include "foundation/memorystream.h"
#include "xml/providers.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace Malvor;

namespace {

class Collector : public Xml::IProcessor {
 public:
  int32 startElement(Core::StringView name, const Xml::Attributes& attributes) override {
    for (const auto& a : attributes) values.emplace_back(a.second);
    return 0;
  }
  int32 endElement(Core::StringView) override { return 0; }
  int32 comment(Core::StringView) override { return 0; }
  int32 characterData(Core::StringView text) override {
    // Appending keeps the whole text even if the parser delivers it in several calls. The
    // parameter hides the member, hence this->.
    this->text.append(text.data(), text.size());
    return 0;
  }
  std::vector<std::string> values;
  std::string text;
};

// Encodes without checking, so callers must pass no surrogate and nothing above 0x10FFFF. For
// example 0x20AC takes the three-byte branch and gives E2 82 AC.
void appendUtf8(std::string& out, uint32 cp) {
  if (cp < 0x80) {
    out.push_back(char(cp));
  } else if (cp < 0x800) {
    out.push_back(char(0xC0 | cp >> 6));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(char(0xE0 | cp >> 12));
    out.push_back(char(0x80 | (cp >> 6 & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(char(0xF0 | cp >> 18));
    out.push_back(char(0x80 | (cp >> 12 & 0x3F)));
    out.push_back(char(0x80 | (cp >> 6 & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  }
}

// Writes one element with the value as attribute and as escaped text, and
// reads it back.
bool writeAndRead(const std::string& value, uint32 flags, Collector& collector) {
  IPtr<Core::MemoryStreamBase<>> stream(new Core::MemoryStreamBase<>);
  IPtr<Xml::IWriter> writer;
  Xml::createWriter(writer);
  writer->start(IPtr<IBStream>::share(stream.get()), flags, Core::String());
  writer->startElement("e");
  // The value must not be empty, because the writer fails on an empty attribute value or text.
  writer->addAttribute("v", value);
  writer->text(value, true);
  if (writer->end() != 0) return false;
  // Writing left the position at the end, so without this the parser would find nothing to read.
  stream->seek(0, 0, nullptr);
  IPtr<Xml::IParser> parser;
  Xml::createParser(parser);
  parser->setProcessor(&collector);
  Xml::ParseResult result;
  parser->parse(result, IPtr<IBStream>::share(stream.get()), 0);
  EXPECT_TRUE(result.ok) << result.message << " at " << result.line << ":" << result.column;
  return result.ok;
}

TEST(XmlRoundTrip, AnyBytesWrittenEscapedReadBack) {
  std::mt19937 random(12345);
  for (int round = 0; round < 300; ++round) {
    // Lengths run from 1 to 300, never 0. Invalid bytes are replaced on writing, so the test does
    // not compare the value itself.
    std::string value(1 + random() % 300, '\0');
    for (char& c : value) c = char(random());
    for (uint32 flags : {0u, uint32(Xml::kWriterIndent)}) {
      Collector collector;
      ASSERT_TRUE(writeAndRead(value, flags, collector)) << "round " << round;
      ASSERT_EQ(collector.values.size(), 1u);
    }
  }
}

TEST(XmlRoundTrip, ValidCharactersComeBackUnchanged) {
  std::mt19937 random(777);
  const std::vector<uint32> specials = {'\t', '\n', '\r', '&', '<', '>', '"', '\'', ' ', 0x7F, 0xE9, 0x20AC, 0xFFFD, 0x1F600, 0x10FFFF};
  for (int round = 0; round < 300; ++round) {
    std::string value;
    int count = 1 + int(random() % 120);
    for (int i = 0; i < count; ++i) {
      uint32 cp;
      switch (random() % 4) {
        case 0: cp = specials[random() % specials.size()]; break;
        case 1: cp = 0x20 + random() % 0x5F; break;
        // Covers 0x80 to 0xD7FF and stops below the surrogates, which UTF-8 cannot carry.
        case 2: cp = 0x80 + random() % (0xD800 - 0x80); break;
        default: cp = 0x10000 + random() % 0x100000; break;
      }
      appendUtf8(value, cp);
    }
    Collector collector;
    // Indenting would add whitespace to the text and break the exact comparison below.
    ASSERT_TRUE(writeAndRead(value, 0, collector));
    ASSERT_EQ(collector.values.size(), 1u);
    EXPECT_EQ(collector.values[0], value) << "round " << round;
    EXPECT_EQ(collector.text, value) << "round " << round;
  }
}

TEST(XmlRoundTrip, IndentedLongTextKeepsEveryCharacter) {
  std::string value;
  for (int i = 0; i < 500; ++i) appendUtf8(value, i % 3 == 0 ? 0x20AC : i % 3 == 1 ? 0x1F600 : 'a');
  Collector collector;
  ASSERT_TRUE(writeAndRead(value, Xml::kWriterIndent, collector));
  EXPECT_EQ(collector.values[0], value);
  // Indenting adds line breaks and TABs between the pieces, nothing else.
  std::string text;
  for (char c : collector.text)
    if (c != '\n' && c != '\t') text.push_back(c);
  EXPECT_EQ(text, value);
}

}  // namespace
