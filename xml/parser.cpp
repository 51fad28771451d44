#include "xml/parser.h"

#include <expat.h>

#include <cstring>

namespace Malvor {
namespace Xml {

namespace {

// What the expat handlers work with during one parse.
struct ParseContext {
  IProcessor* processor;
  XML_Parser parser;
  // Set once the processor asked to stop: expat may still deliver an event
  // from the same buffer, which must not reach the processor.
  bool stopped = false;
  // Reused for every start tag, so that attributes cost no allocation.
  Attributes attributes;

  void answer(int32 result) {
    if (result == IProcessor::kStop) {
      stopped = true;
      XML_StopParser(parser, XML_FALSE);
    }
  }
};

Core::StringView viewOf(const XML_Char* text) { return Core::StringView(text, std::strlen(text)); }

void XMLCALL onStartElement(void* userData, const XML_Char* name, const XML_Char** atts) {
  ParseContext& context = *static_cast<ParseContext*>(userData);
  if (context.stopped) return;
  context.attributes.clear();
  for (const XML_Char** a = atts; a[0] && a[1]; a += 2) context.attributes.emplace_back(viewOf(a[0]), viewOf(a[1]));
  context.answer(context.processor->startElement(viewOf(name), context.attributes));
}

void XMLCALL onEndElement(void* userData, const XML_Char* name) {
  ParseContext& context = *static_cast<ParseContext*>(userData);
  if (context.stopped) return;
  context.answer(context.processor->endElement(viewOf(name)));
}

void XMLCALL onCharacterData(void* userData, const XML_Char* text, int length) {
  ParseContext& context = *static_cast<ParseContext*>(userData);
  if (context.stopped) return;
  context.answer(context.processor->characterData(Core::StringView(text, size_t(length))));
}

void XMLCALL onComment(void* userData, const XML_Char* text) {
  ParseContext& context = *static_cast<ParseContext*>(userData);
  if (context.stopped) return;
  context.answer(context.processor->comment(viewOf(text)));
}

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

  // expat keeps its safe defaults: no external entities are loaded and no
  // parameter entities parsed.
  XML_Parser parser = XML_ParserCreate(encodingName(encoding));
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

  bool readFailed = false;
  void* buffer = XML_GetBuffer(parser, kBlockSize);
  while (buffer) {
    int32 count = readBlock(stream.get(), buffer, readFailed);
    if (XML_ParseBuffer(parser, count, count == 0) != XML_STATUS_OK) {
      out.message = XML_ErrorString(XML_GetErrorCode(parser));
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
  XML_ParserFree(parser);
  return out;
}

}  // namespace Xml
}  // namespace Malvor
