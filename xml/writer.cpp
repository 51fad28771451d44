/*
 * Turns a sequence of calls into XML text on a stream, one small piece at a time. Each call checks
 * the state, builds its piece in the shared buffer line and sends it through writeLine. A start
 * tag stays open after startElement so that attributes can follow; the next child or text closes
 * it with ">", and endElement with " />". A failed write moves the writer to kFailed, which only
 * end leaves.
 */
#include "xml/writer.h"

#include "xml/escape_table.h"
#include "xml/utf8.h"

#include <climits>
#include <cstring>

namespace Malvor {
namespace Xml {

namespace {
constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// IBStream counts in int32: larger pieces go out in several writes.
constexpr size_t kLargestWrite = size_t(1) << 30;

// A short write counts as a failure and is not resumed. A size of 2^30 + 5 goes out as one write
// of 2^30 bytes and one of 5; size 0 succeeds without touching the stream.
bool writeAll(IBStream* stream, const char* data, size_t size) {
  while (size > 0) {
    int32 chunk = static_cast<int32>(size < kLargestWrite ? size : kLargestWrite);
    int32 written = 0;
    if (stream->write(const_cast<char*>(data), chunk, &written) != S_OK || written != chunk) return false;
    data += chunk;
    size -= size_t(chunk);
  }
  return true;
}

void append(Core::String& out, Core::StringView text) { out.append(text.data(), text.size()); }
}  // namespace

// Emptying the stack also ends the closing loop in end. The stream is kept, so later calls answer
// 1 rather than E_UNEXPECTED. The return value lets callers write "return fail()".
int32 Writer::fail() {
  openElements.clear();
  state = kFailed;
  return 1;
}

bool Writer::writeLine() {
  if (writeAll(stream.get(), line.data(), line.size())) return true;
  fail();
  return false;
}

// Overwrites line, so callers run it before they build their own piece. The state is set before
// the write because a failing write sets kFailed, which must remain.
bool Writer::closeStartTag() {
  line.clear();
  line.push_back('>');
  state = kInContent;
  atDocumentStart = false;
  return writeLine();
}

void Writer::beginIndentedLine(size_t depth) {
  if (!atDocumentStart) line.push_back('\n');
  line.append(depth, '\t');
}

int32 Writer::start(IPtr<IBStream> newStream, uint32 newFlags, const Core::String& doctype) {
  if (state != kIdle) return 1;
  if (!newStream) return E_INVALIDARG;
  stream = newStream;
  if (!(newFlags & kWriterNoDeclaration)) {
    line.assign(kDeclaration, sizeof(kDeclaration) - 1);
    if (!writeLine()) {
      // The state stays kFailed here, so end must still be called before another start is
      // accepted.
      stream.reset();
      return 1;
    }
  }
  if (!doctype.empty()) {
    line.clear();
    // The 12 extra bytes are "<!DOCTYPE " (10) and ">" with its line break (2).
    line.reserve(doctype.size() + 12);
    line.append("<!DOCTYPE ");
    line.append(doctype.data(), doctype.size());
    line.append(">\n");
    if (!writeLine()) return 1;
  }
  flags = newFlags;
  state = kInContent;
  // The declaration and the document type end with their own line breaks, so the first indented
  // piece must not add another.
  atDocumentStart = true;
  return 0;
}

int32 Writer::end() {
  // Closing elements can itself fail, so the state is looked at again before the final line break
  // and for the result.
  if (stream && (state == kInContent || state == kStartTagOpen)) {
    while (!openElements.empty() && state != kFailed) endElement();
    if (state == kInContent && indenting()) {
      line.assign(1, '\n');
      writeLine();
    }
  }
  int32 result = stream && state == kInContent ? 0 : 1;
  state = kIdle;
  openElements.clear();
  stream.reset();
  atDocumentStart = false;
  return result;
}

int32 Writer::startElement(Core::StringView name) {
  if (!stream) return E_UNEXPECTED;
  if ((state != kInContent && state != kStartTagOpen) || name.size() == 0) return fail();
  if (state == kStartTagOpen && !closeStartTag()) return 1;
  if ((flags & kWriterCheckNames) && !isAcceptableName(name)) return fail();
  line.clear();
  // One TAB per open element, the name, and 2 bytes for the line break and '<'.
  line.reserve(openElements.size() + name.size() + 2);
  if (indenting()) beginIndentedLine(openElements.size());
  line.push_back('<');
  append(line, name);
  if (!writeLine()) return 1;
  // Pushed only after the tag is written, so the indentation above counted just the ancestors: a
  // root gets no TAB, its child one.
  openElements.emplace_back(name.data(), name.size());
  state = kStartTagOpen;
  atDocumentStart = false;
  return 0;
}

int32 Writer::addAttribute(Core::StringView name, Core::StringView value) {
  if (!stream) return E_UNEXPECTED;
  if (state != kStartTagOpen || name.size() == 0 || value.size() == 0) return fail();
  const EscapeTable& table = EscapeTable::instance();
  line.clear();
  // The 4 extra bytes are the blank, the equals sign and the two quotes.
  line.reserve(name.size() + table.escapedSize(value) + 4);
  line.push_back(' ');
  append(line, name);
  line.append("=\"");
  table.appendEscaped(line, value);
  line.push_back('"');
  if (!writeLine()) return 1;
  atDocumentStart = false;
  return 0;
}

int32 Writer::endElement() {
  if (!stream) return E_UNEXPECTED;
  if (state == kIdle || state == kFailed) return 1;
  // Nothing to close is a caller error like any other misuse.
  if (openElements.empty()) return fail();
  line.clear();
  // Text or a child would have closed the start tag, so a tag still open means the element has no
  // content.
  if (state == kStartTagOpen) {
    line.append(" />");
  } else {
    const Core::String& name = openElements.back();
    line.reserve(openElements.size() + name.size() + 3);
    // The element is still on the stack, so one less gives the depth its start tag had.
    if (indenting()) beginIndentedLine(openElements.size() - 1);
    line.append("</");
    line.append(name.data(), name.size());
    line.push_back('>');
  }
  if (!writeLine()) return 1;
  // A failed write has already emptied the stack, so popping must come after the check above.
  openElements.pop_back();
  state = kInContent;
  atDocumentStart = false;
  return 0;
}

int32 Writer::comment(Core::StringView text) {
  if (!stream) return E_UNEXPECTED;
  if (state != kInContent || text.size() == 0) return fail();
  if ((flags & kWriterCheckComments) && !isAcceptableComment(text)) return 1;
  line.clear();
  line.reserve(text.size() + 8);
  line.append("<!--");
  append(line, text);
  line.append("-->");
  // With indentation the next piece brings its own leading line break.
  if (!indenting()) line.push_back('\n');
  if (!writeLine()) return 1;
  atDocumentStart = false;
  return 0;
}

int32 Writer::text(Core::StringView text, bool escape) {
  if (!stream) return E_UNEXPECTED;
  if (state == kStartTagOpen && !closeStartTag()) return 1;
  if (state != kInContent || text.size() == 0) return fail();
  const EscapeTable& table = EscapeTable::instance();
  // Without indentation the text goes out in one piece with no white space added.
  if (!indenting()) {
    line.clear();
    if (escape) {
      line.reserve(table.escapedSize(text));
      table.appendEscaped(line, text);
    } else {
      line.reserve(text.size());
      append(line, text);
    }
    if (!writeLine()) return 1;
    atDocumentStart = false;
    return 0;
  }
  size_t depth = openElements.size();
  line.clear();
  beginIndentedLine(depth);
  const char* rest = text.data();
  size_t restSize = text.size();
  // The limit counts bytes before escaping and without TABs: 200 ASCII bytes give pieces of 80, 80
  // and 40. A limit of 80 never yields an empty piece, so the loop ends.
  while (restSize > 0) {
    // Cut only between characters, so that each line holds whole UTF-8
    // sequences and escaping never sees half of one.
    size_t pieceSize = utf8CutPosition(rest, restSize, kTextLineLength);
    Core::StringView piece(rest, pieceSize);
    if (escape) {
      table.appendEscaped(line, piece);
    } else {
      append(line, piece);
    }
    // The last piece gets no break, since whatever follows starts with its own.
    if (pieceSize < restSize) {
      line.push_back('\n');
      line.append(depth, '\t');
    }
    if (!writeLine()) return 1;
    rest += pieceSize;
    restSize -= pieceSize;
    line.clear();
  }
  atDocumentStart = false;
  return 0;
}

// Needs a non-empty name, which startElement ensures. Only the listed bytes are refused, so the
// bytes of non-ASCII letters pass: "a-1" is accepted, "1a" is not.
bool Writer::isAcceptableName(Core::StringView name) {
  static constexpr char kBadFirst[] = "-.0123456789";
  static constexpr char kBadAnywhere[] = " !\"#$%&'()*+,/;<=>?@[\\]^`{|}~";
  if (std::memchr(kBadFirst, name.data()[0], sizeof(kBadFirst) - 1)) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (std::memchr(kBadAnywhere, name.data()[i], sizeof(kBadAnywhere) - 1)) return false;
  return true;
}

// Needs a non-empty text, which comment ensures. A final '-' would run into the closing "-->";
// "a-b" passes, "a--b" does not.
bool Writer::isAcceptableComment(Core::StringView text) {
  if (text.data()[text.size() - 1] == '-') return false;
  for (size_t i = 0; i + 1 < text.size(); ++i)
    if (text.data()[i] == '-' && text.data()[i + 1] == '-') return false;
  return true;
}

}  // namespace Xml
}  // namespace Malvor
