// The XML parser: reads a document from a stream and reports its elements,
// character data and comments to an IProcessor.
#pragma once

#include "foundation/funknown.h"
#include "foundation/ibstream.h"
#include "foundation/corestring.h"
#include "xml/imodule.h"
#include "xml/iprocessor.h"

namespace Malvor {
namespace Xml {

// The document encodings parse may impose (overriding the declaration).
enum ParseEncoding : uint32 {
  kEncodingFromDocument = 0,  // the declaration or byte-order mark decides, UTF-8 by default
  kEncodingUtf8 = 1,
  kEncodingUtf16 = 2,
  kEncodingUtf16BE = 3,
  kEncodingUtf16LE = 4,
  kEncodingUsAscii = 5,
  kEncodingIso8859_1 = 6,
};

struct ParseResult {
  bool ok = false;
  Core::String message;  // empty unless the parse failed
  uint64 line = 0;       // of the error, counted from 1
  uint64 column = 0;     // of the error, counted from 0
};

class IParser : public IModule {
 public:
  // Parses the whole stream with the processor last set; fills and returns
  // out. Fails (ok false, with the parser's message and position) on
  // malformed XML, on a stop asked by the processor ("parsing aborted"), on
  // memory running out ("Out of memory") and when the stream ends or fails
  // to read before the document is complete.
  virtual ParseResult& parse(ParseResult& out, IPtr<IBStream> stream, uint32 encoding) = 0;
  // The processor of later parses; borrowed, not counted. Without one the
  // parse stops at the first event.
  virtual void setProcessor(IProcessor* processor) = 0;
  // With refused true, later parses fail ("Document type declarations are
  // refused") at a document type declaration, before any entity it declares
  // is read; for documents that never have one. False (the default) leaves
  // them to the parser's own limits on entity expansion.
  virtual void setDocumentTypeRefused(bool refused) = 0;
};

}  // namespace Xml
}  // namespace Malvor
