// Save and load of a recording document of 100000 commands and one 4 MB
// bitmap, against the XML reader alone on the same bytes; then the load time
// at four document sizes, whose cost per added command stays flat when
// loading grows linearly with the number of commands. Prints times and
// ratios.
#include "foundation/memorystream.h"
#include "graphics/recorder/document_xml.h"
#include "graphics/recorder/domain.h"
#include "xml/providers.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

using namespace Malvor;
using namespace Malvor::Graphics::Recorder;

namespace {

// The best of five timings is kept for each step, so that a run slowed by other work on the
// machine does not count.
constexpr int kRuns = 5;
constexpr int kCommands = 100000;
constexpr size_t kBitmapBytes = 4u << 20;

// The cast is unchecked, so the name and C must stand for the same class; a mismatch would compile
// and then write through the wrong type.
template <class C>
IPtr<C> make(const char* name) {
  return IPtr<C>(static_cast<C*>(Domain::get().createByName(name)));
}

// A recording-like mix: lines, rectangles with colours, text and bitmaps.
IPtr<Document> makeDocument(int commands) {
  IPtr<Document> document = createDocument();
  document->size = {1920, 1080};
  IPtr<Bitmap> bitmap = make<Bitmap>("Bitmap");
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  bitmap->data.resize(kBitmapBytes);
  uint32 seed = 1;
  for (char& c : bitmap->data) {
    // The fixed seed yields the same bytes on every run, and the unsigned product wraps at 32 bits
    // by design. The top six bits, 0 to 63, pick one of the 64 letters: seed 1 becomes 1015568748,
    // which shifted right by 26 is 15, the letter P.
    seed = seed * 1664525u + 1013904223u;
    c = alphabet[seed >> 26];
  }
  document->bitmaps->add(IPtr<Bitmap>(bitmap));
  IPtr<Font> font = make<Font>("Font");
  font->name = "Segoe UI";
  font->height = 12;
  document->fonts->add(IPtr<Font>(font));
  for (int i = 0; i < commands; ++i) {
    // Commands walk along a row of 1920 positions and then down one, so i = 2000 gives x 80 and y
    // 1.
    const double x = i % 1920, y = (i / 1920) % 1080;
    // The sizes used here are multiples of five, so each kind gets an equal share: 20000 of
    // 100000.
    switch (i % 5) {
      case 0: {
        IPtr<DrawLine> line = make<DrawLine>("DrawLine");
        line->start = {x, y};
        // The fractions make the numbers longer in the XML than whole coordinates would be.
        line->end = {x + 10.5, y + 3.25};
        document->commands->add(IPtr<Command>(line));
        break;
      }
      case 1: {
        IPtr<SetPenColor> pen = make<SetPenColor>("SetPenColor");
        // The low 24 bits carry the index, so successive pens differ. The counts used here stay
        // below 2^24 and leave the top byte at FF; i = 6 gives 0xFF000006.
        pen->color = 0xFF000000u | uint32(i);
        document->commands->add(IPtr<Command>(pen));
        break;
      }
      case 2: {
        IPtr<DrawRect> rect = make<DrawRect>("DrawRect");
        rect->rect = {x, y, 32, 16.5};
        rect->mode = 3;
        document->commands->add(IPtr<Command>(rect));
        break;
      }
      case 3: {
        IPtr<DrawString> text = make<DrawString>("DrawString");
        text->string = "Item " + std::to_string(i);
        text->rect = {x, y, 120, 20};
        text->color = 0xFF202020u;
        text->alignment = 5;
        document->commands->add(IPtr<Command>(text));
        break;
      }
      default: {
        IPtr<DrawBitmap> draw = make<DrawBitmap>("DrawBitmap");
        draw->sourceRect = {0, 0, 64, 64};
        draw->destPoint = {x, y};
        draw->alpha = 0.5;
        document->commands->add(IPtr<Command>(draw));
        break;
      }
    }
  }
  return document;
}

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Does next to nothing for each element, so the time measured with it is the time of the reader
// itself. It still adds up what it was handed, which lets measure check that the whole document
// went by.
class CountingProcessor : public Xml::IProcessor {
 public:
  int32 startElement(Core::StringView, const Xml::Attributes& attributes) override {
    ++elements;
    for (const auto& a : attributes) attributeBytes += a.second.size();
    return 0;
  }
  int32 endElement(Core::StringView) override { return 0; }
  int32 comment(Core::StringView) override { return 0; }
  int32 characterData(Core::StringView) override { return 0; }
  uint64 elements = 0;
  uint64 attributeBytes = 0;
};

// The times are in seconds and start far above any real one, so the first std::min replaces them.
struct Timings {
  double save = 1e30;
  double load = 1e30;
  double raw = 1e30;
  size_t bytes = 0;
};

// Builds the document once, outside the timings, then saves it, loads it and parses it raw in
// every run. It returns false at the first step that fails or gives a wrong count, and out then
// holds only what was measured up to there.
bool measure(int commands, Timings& out) {
  IPtr<Document> document = makeDocument(commands);
  IPtr<Xml::IParser> parser;
  Xml::createParser(parser);
  for (int run = 0; run < kRuns; ++run) {
    // A new stream for each run makes every save start empty, so bytes is the size of one document
    // and not of several.
    IPtr<Core::MemoryStreamBase<>> stream(new Core::MemoryStreamBase<>);
    auto t0 = std::chrono::steady_clock::now();
    if (!saveDocument(stream.get(), *document)) return false;
    out.save = std::min(out.save, seconds(t0));
    out.bytes = size_t(stream->size());

    // The save has moved the stream's position, and the load must begin at the first byte. The raw
    // parse below rewinds for the same reason.
    stream->seek(0, IBStream::kSeekSet, nullptr);
    auto t1 = std::chrono::steady_clock::now();
    IPtr<Document> loaded = loadDocument(stream.get());
    out.load = std::min(out.load, seconds(t1));
    // The clock has already stopped, so this check is not part of the load time.
    if (!loaded || loaded->commands->getCount() != uint32(commands)) return false;

    CountingProcessor processor;
    parser->setProcessor(&processor);
    stream->seek(0, IBStream::kSeekSet, nullptr);
    auto t2 = std::chrono::steady_clock::now();
    Xml::ParseResult result;
    parser->parse(result, IPtr<IBStream>::share(stream.get()), 0);
    out.raw = std::min(out.raw, seconds(t2));
    // The parser outlives this run's processor, so it must let go of it before the processor goes
    // out of scope.
    parser->setProcessor(nullptr);
    // One element is expected for each command and a fixed 11 for the rest of the document: 100011
    // for 100000 commands.
    if (!result.ok || processor.elements != uint64(commands) + 11) return false;
  }
  return true;
}

}  // namespace

int main() {
  Timings full;
  if (!measure(kCommands, full)) {
    std::printf("the document did not survive a save and a load\n");
    return 1;
  }
  const double megabytes = double(full.bytes) / (1 << 20);
  std::printf("document: %d commands, one %zu MB bitmap, %.1f MB of XML\n", kCommands, kBitmapBytes >> 20, megabytes);
  std::printf("XML reader alone: %.1f ms\n", full.raw * 1e3);
  std::printf("loadDocument:     %.1f ms  (ratio to the reader alone: %.2f)\n", full.load * 1e3, full.load / full.raw);
  std::printf("saveDocument:     %.1f ms  (ratio to the reader alone: %.2f)\n", full.save * 1e3, full.save / full.raw);

  // The bitmap costs the same at every size, so the cost of the added
  // commands between two sizes shows how loading grows.
  std::printf("load time by size, and per added command:\n");
  // Each size doubles the one before, which makes the steps between them comparable.
  const int sizes[] = {25000, 50000, 100000, 200000};
  double previousLoad = 0, firstMarginal = 0, lastMarginal = 0;
  int previousCommands = 0;
  for (int commands : sizes) {
    Timings t;
    if (!measure(commands, t)) return 1;
    if (previousCommands) {
      // Seconds per command times 1e6 are microseconds: going from 50 ms at 25000 commands to 75
      // ms at 50000 costs 0.025 / 25000, or 1 us per added command.
      lastMarginal = (t.load - previousLoad) / (commands - previousCommands) * 1e6;
      // The first step is kept and the last one overwritten each time, so the final ratio sets the
      // largest step against the smallest.
      if (!firstMarginal) firstMarginal = lastMarginal;
      std::printf("  %6d commands: %.1f ms, %.3f us per added command\n", commands, t.load * 1e3, lastMarginal);
    } else {
      std::printf("  %6d commands: %.1f ms\n", commands, t.load * 1e3);
    }
    previousLoad = t.load;
    previousCommands = commands;
  }
  // If load time grew with the square of the count, the last step would cost four times the first
  // per command, and this would print about 4.
  std::printf("cost per added command, 100000 to 200000 against 25000 to 50000: %.2f (linear growth keeps it "
              "near 1)\n", lastMarginal / firstMarginal);
  return 0;
}
