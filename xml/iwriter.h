// Streaming XML writer: declaration, optional document type, nested
// elements with attributes, text and comments, optionally indented.
#pragma once

#include "foundation/funknown.h"
#include "foundation/ibstream.h"
#include "foundation/corestring.h"
#include "xml/imodule.h"

namespace Malvor {
namespace Xml {

// Flags of IWriter::start.
enum WriterFlags : uint32 {
  // Every tag and text piece on a line of its own, indented with one TAB per
  // open element; text cut into lines of at most 80 bytes; a final line
  // break.
  kWriterIndent = 1,
  // Refuse element names that XML cannot take (leading digit, '-' or '.',
  // blanks and punctuation other than '-', '.', ':' and '_').
  kWriterCheckNames = 2,
  // Refuse comments containing "--" or ending in '-'.
  kWriterCheckComments = 4,
  // Leave out the XML declaration.
  kWriterNoDeclaration = 8,
};

// Results are 0 on success and 1 on failure; every call but start and end
// answers E_UNEXPECTED when no document is open. After a failure the writer
// refuses everything until end; the bytes written so far stay in the stream.
//
// Escaped text and attribute values are always readable XML: markup
// characters become entities, TAB, LF and CR character references, and what
// XML cannot carry (control bytes, invalid UTF-8, U+FFFE, U+FFFF) becomes
// U+FFFD. Comments, unescaped text and names are written as given: keeping
// them well-formed is the caller's responsibility (kWriterCheckNames and
// kWriterCheckComments refuse the commonest mistakes).
class IWriter : public IModule {
 public:
  // Opens a document on stream (one reference is held until end). Fails (1)
  // when a document is open or the writer failed; E_INVALIDARG for a null
  // stream.
  virtual int32 start(IPtr<IBStream> stream, uint32 flags, const Core::String& doctype) = 0;
  // Closes every open element and releases the stream. 0 when the document
  // was complete and every write succeeded, else 1.
  virtual int32 end() = 0;
  // Opens an element; the name must not be empty.
  virtual int32 startElement(Core::StringView name) = 0;
  // Adds an attribute to the element just opened; name and value must not be
  // empty.
  virtual int32 addAttribute(Core::StringView name, Core::StringView value) = 0;
  // Closes the innermost element (" />" when it has no content).
  virtual int32 endElement() = 0;
  // Writes a comment between elements; not allowed inside a start tag.
  virtual int32 comment(Core::StringView text) = 0;
  // Writes character data, escaped when escape is true.
  virtual int32 text(Core::StringView text, bool escape) = 0;
};

}  // namespace Xml
}  // namespace Malvor
