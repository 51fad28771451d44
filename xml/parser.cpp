#include "xml/parser.h"

#include <expat.h>

#include <cstring>
#include <memory>
#include <type_traits>

// The expat library is built with large sizes; its header must say the same,
// or line and column numbers cross the call as another type.
static_assert(std::is_same_v<XML_Size, unsigned long long>, "expat.h must be included with XML_LARGE_SIZE");

namespace Malvor {
namespace Xml {

namespace {

// Why a parse was ended from inside a handler.
enum class Ending { kNone, kProcessor, kOutOfMemory, kDocumentType };

// What the expat handlers work with during one parse.
struct ParseContext {
  IProcessor* processor;
  XML_Parser parser;
  // Set once a handler ended the parse: expat may still deliver an event
  // from the same buffer, which must not reach the processor.
  Ending ending = Ending::kNone;
  // Reused for every start tag, so that attributes cost no allocation.
  Attributes attributes;

  void end(Ending why) {
    ending = why;
    XML_StopParser(parser, XML_FALSE);
  }

  // Runs one event for the processor. Nothing may unwind through expat's
  // frames: memory running out there ends the parse instead, as does any
  // other throw, which the processor's contract does not allow.
  template <class Event>
  void deliver(Event&& event) {
    if (ending != Ending::kNone) return;
    try {
      if (event() == IProcessor::kStop) end(Ending::kProcessor);
    } catch (...) {
      end(Ending::kOutOfMemory);
    }
  }
};

Core::StringView viewOf(const XML_Char* text) { return Core::StringView(text, std::strlen(text)); }

void XMLCALL onStartElement(void* userData, const XML_Char* name, const XML_Char** atts) {
  ParseContext& context = *static_cast<ParseContext*>(userData);
  context.deliver([&] {
    context.attributes.clear();
    for (const XML_Char** a = atts; a[0] && a[1]; a += 2) context.attributes.emplace_back(viewOf(a[0]), viewOf(a[1]));
    return context.processor->startElement(viewOf(name), context.attributes);
  });
}

void XMLCALL onEndElement(void* userData, const XML_Char* name) {
  ParseContext& context = *static_cast<ParseContext*>(userData);
  context.deliver([&] { return context.processor->endElement(viewOf(name)); });
}

void XMLCALL onCharacterData(void* userData, const XML_Char* text, int length) {
  ParseContext& context = *static_cast<ParseContext*>(userData);
  context.deliver([&] { return context.processor->characterData(Core::StringView(text, size_t(length))); });
}

void XMLCALL onComment(void* userData, const XML_Char* text) {
  ParseContext& context = *static_cast<ParseContext*>(userData);
  context.deliver([&] { return context.processor->comment(viewOf(text)); });
}

void XMLCALL onDocumentType(void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  ParseContext& context = *static_cast<ParseContext*>(userData);
  if (context.ending == Ending::kNone) context.end(Ending::kDocumentType);
}

// Frees the expat parser however the parse ends.
struct ParserFree {
  void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

// Reads the next block. A read that fails ends the document where it is;
// bytes delivered with S_FALSE (the stream's end) still count.
int32 readBlock(IBStream* stream, void* buffer, bool& readFailed) {
  int32 count = 0;
  ResultCode result = stream->read(buffer, Parser::kBlockSize, &count);
  if ((result != S_OK && result != S_FALSE) || count < 0 || count > Parser::kBlockSize) {
    readFailed = true;
    return 0;
  }
  return count;
}

const char* errorText(Ending ending, const char* expatText) {
  switch (ending) {
    case Ending::kOutOfMemory: return "Out of memory";
    case Ending::kDocumentType: return "Document type declarations are refused";
    default: return expatText;
  }
}

}  // namespace

const char* Parser::encodingName(uint32 encoding) {
  switch (encoding) {
    case kEncodingUtf8: return "UTF-8";
    case kEncodingUtf16: return "UTF-16";
    case kEncodingUtf16BE: return "UTF-16BE";
    case kEncodingUtf16LE: return "UTF-16LE";
    case kEncodingUsAscii: return "US-ASCII";
    case kEncodingIso8859_1: return "ISO-8859-1";
    default: return nullptr;
  }
}

ParseResult& Parser::parse(ParseResult& out, IPtr<IBStream> stream, uint32 encoding) {
  out.ok = false;
  out.message.clear();
  out.line = 0;
  out.column = 0;
  if (!stream) {
    out.message = "No stream to read from";
    return out;
  }

  // expat keeps its safe defaults: no external entities are loaded, no
  // parameter entities parsed and entity expansion is bounded.
  std::unique_ptr<XML_ParserStruct, ParserFree> owned(XML_ParserCreate(encodingName(encoding)));
  XML_Parser parser = owned.get();
  if (!parser) {
    out.message = "Could not create expat parser";
    return out;
  }
  ParseContext context{&myProcessor, parser};
  XML_SetUserData(parser, &context);
  XML_SetStartElementHandler(parser, onStartElement);
  XML_SetEndElementHandler(parser, onEndElement);
  XML_SetCharacterDataHandler(parser, onCharacterData);
  XML_SetCommentHandler(parser, onComment);
  if (documentTypeRefused) XML_SetStartDoctypeDeclHandler(parser, onDocumentType);

  bool readFailed = false;
  void* buffer = XML_GetBuffer(parser, kBlockSize);
  while (buffer) {
    int32 count = readBlock(stream.get(), buffer, readFailed);
    if (XML_ParseBuffer(parser, count, count == 0) != XML_STATUS_OK) {
      out.message = errorText(context.ending, XML_ErrorString(XML_GetErrorCode(parser)));
      if (readFailed) out.message.append(" (reading the stream failed)");
      out.line = XML_GetCurrentLineNumber(parser);
      out.column = XML_GetCurrentColumnNumber(parser);
      break;
    }
    if (count == 0) {
      out.ok = true;
      break;
    }
    buffer = XML_GetBuffer(parser, kBlockSize);
  }
  if (!buffer) out.message = "XML_GetBuffer returned nullptr";
  return out;
}

}  // namespace Xml
}  // namespace Malvor
