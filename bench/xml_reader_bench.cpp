// Load throughput of the XML reader over expat against expat driven
// directly, on the same recording-like document: one Base64 attribute of
// 20 MB and 100000 small elements. Prints both and their ratio.
#include "foundation/memorystream.h"
#include "xml/providers.h"

#include <expat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

using namespace Malvor;

namespace {

constexpr int kRuns = 5;
constexpr size_t kBase64Bytes = 20u << 20;
constexpr int kSmallElements = 100000;

// Returns the finished stream with its position wherever writing left it. Whoever reads it as a
// stream has to rewind it first, while parseRaw goes by its bytes and size and does not care.
IPtr<Core::MemoryStreamBase<>> makeDocument() {
  IPtr<Core::MemoryStreamBase<>> stream(new Core::MemoryStreamBase<>);
  IPtr<Xml::IWriter> writer;
  Xml::createWriter(writer);
  writer->start(IPtr<IBStream>::share(stream.get()), Xml::kWriterIndent, Core::String());
  writer->startElement("Document");
  writer->startElement("Bitmaps");
  writer->startElement("Bitmap");
  writer->addAttribute("width", "4096");
  writer->addAttribute("height", "1280");
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string base64(kBase64Bytes, 'A');
  uint32 seed = 1;
  for (char& c : base64) {
    // A fixed seed gives the same document every time, and its top six bits index the 64 letters.
    // None of these needs escaping in XML, so the attribute stays at exactly 20 MB.
    seed = seed * 1664525u + 1013904223u;
    c = alphabet[seed >> 26];
  }
  writer->addAttribute("data", base64);
  writer->endElement();
  writer->endElement();
  writer->startElement("Commands");
  for (int i = 0; i < kSmallElements; ++i) {
    writer->startElement(i % 2 ? "FillRect" : "DrawLine");
    // The values vary a little from one element to the next: i = 641 makes a FillRect with the
    // rect "1,161,32,16.5".
    writer->addAttribute("rect", std::to_string(i % 640) + "," + std::to_string(i % 480) + ",32,16.5");
    writer->addAttribute("color", "255,128,0,255");
    writer->endElement();
  }
  writer->endElement();
  // The Document element has had no endElement of its own, so closing it is left to this call,
  // which must come before the stream is read.
  writer->end();
  return stream;
}

// Both parses fill one of these, and main compares them field by field. They must therefore count
// by the same rules: values but not names of attributes, and text in bytes.
struct Counts {
  uint64 elements = 0;
  uint64 attributeBytes = 0;
  uint64 textBytes = 0;
};

class CountingProcessor : public Xml::IProcessor {
 public:
  int32 startElement(Core::StringView, const Xml::Attributes& attributes) override {
    ++counts.elements;
    for (const auto& a : attributes) counts.attributeBytes += a.second.size();
    return 0;
  }
  int32 endElement(Core::StringView) override { return 0; }
  int32 comment(Core::StringView) override { return 0; }
  // Text may come in several pieces, and a sum of lengths is the same however it is split.
  int32 characterData(Core::StringView text) override {
    counts.textBytes += text.size();
    return 0;
  }
  Counts counts;
};

void XMLCALL rawStart(void* data, const XML_Char*, const XML_Char** atts) {
  Counts& counts = *static_cast<Counts*>(data);
  ++counts.elements;
  // Expat passes names and values in turn, ended by a null pointer, so the loop steps by two and
  // a[1] is the value. An element without attributes has the null pointer first and adds nothing.
  for (const XML_Char** a = atts; a[0]; a += 2) counts.attributeBytes += std::strlen(a[1]);
}
void XMLCALL rawEnd(void*, const XML_Char*) {}
// Expat's text has no terminating zero, so only the given length can be counted.
void XMLCALL rawText(void* data, const XML_Char*, int length) { static_cast<Counts*>(data)->textBytes += length; }

// expat fed the same bytes in the same blocks, with handlers that count.
bool parseRaw(const char* bytes, size_t size, Counts& counts) {
  XML_Parser parser = XML_ParserCreate(nullptr);
  XML_SetUserData(parser, &counts);
  XML_SetElementHandler(parser, rawStart, rawEnd);
  XML_SetCharacterDataHandler(parser, rawText);
  size_t pos = 0;
  bool ok = true;
  for (;;) {
    // Copying into expat's own buffer stands in for reading from a stream. The buffer has to be
    // asked for again before each block, since XML_ParseBuffer uses up the one before.
    void* buffer = XML_GetBuffer(parser, 32768);
    size_t n = std::min<size_t>(32768, size - pos);
    std::memcpy(buffer, bytes + pos, n);
    pos += n;
    // The empty block at the end is the final call, which lets expat report a document that stops
    // too early. For 70000 bytes the blocks are 32768, 32768, 4464 and 0.
    if (XML_ParseBuffer(parser, int(n), n == 0) != XML_STATUS_OK) {
      ok = false;
      // Leaving the loop instead of returning makes sure the parser is freed on failure too.
      break;
    }
    if (n == 0) break;
  }
  XML_ParserFree(parser);
  return ok;
}

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main() {
  IPtr<Core::MemoryStreamBase<>> document = makeDocument();
  const double megabytes = double(document->size()) / (1 << 20);
  std::printf("document: %.1f MB, %d small elements and one %zu MB attribute\n", megabytes, kSmallElements,
              kBase64Bytes >> 20);

  IPtr<Xml::IParser> parser;
  Xml::createParser(parser);
  double bestRaw = 1e30, bestReader = 1e30;
  Counts raw, reader;
  for (int run = 0; run < kRuns; ++run) {
    // The raw handlers add to what is there, so without this reset five runs would count five
    // documents. The reader gets a new processor in each run instead.
    raw = Counts();
    auto t0 = std::chrono::steady_clock::now();
    if (!parseRaw(document->data(), size_t(document->size()), raw)) {
      std::printf("raw expat failed\n");
      return 1;
    }
    bestRaw = std::min(bestRaw, seconds(t0));

    CountingProcessor processor;
    parser->setProcessor(&processor);
    // Building the document and each earlier parse have moved the position; without this the
    // reader would not start at the first byte.
    document->seek(0, 0, nullptr);
    auto t1 = std::chrono::steady_clock::now();
    Xml::ParseResult result;
    parser->parse(result, IPtr<IBStream>::share(document.get()), 0);
    bestReader = std::min(bestReader, seconds(t1));
    if (!result.ok) {
      std::printf("reader failed: %s\n", result.message.c_str());
      return 1;
    }
    reader = processor.counts;
  }
  // A time ratio means something only if both sides did the same work. The counts compared are
  // those of the last run.
  if (raw.elements != reader.elements || raw.attributeBytes != reader.attributeBytes ||
      raw.textBytes != reader.textBytes) {
    std::printf("the two parses saw different documents\n");
    return 1;
  }
  std::printf("raw expat: %.1f ms (%.0f MB/s)\n", bestRaw * 1e3, megabytes / bestRaw);
  std::printf("reader:    %.1f ms (%.0f MB/s)\n", bestReader * 1e3, megabytes / bestReader);
  std::printf("reader / raw expat time ratio: %.3f (aim: at most 1.3)\n", bestReader / bestRaw);
  return 0;
}
