// The XML writer behind IWriter: keeps only the stack of open element names,
// so a document of any size is written in one pass.
#pragma once

#include "xml/iwriter.h"

#include <deque>

namespace Malvor {
namespace Xml {

class Writer : public Core::ReferenceImpl<IWriter, Core::PlainCounter> {
 public:
  enum State : int32 { kIdle = 0, kInContent = 1, kStartTagOpen = 2, kFailed = 3 };


  int32 start(IPtr<IBStream> stream, uint32 flags, const Core::String& doctype) override;
  int32 end() override;
  int32 startElement(Core::StringView name) override;
  int32 addAttribute(Core::StringView name, Core::StringView value) override;
  int32 endElement() override;
  int32 comment(Core::StringView text) override;
  int32 text(Core::StringView text, bool escape) override;

  State getState() const { return state; }

 private:
  static constexpr size_t kTextLineLength = 80;

  bool indenting() const { return (flags & kWriterIndent) != 0; }
  int32 fail();
  // Writes line to the stream; a failed or short write fails the writer.
  bool writeLine();
  // Closes an open start tag with ">".
  bool closeStartTag();
  // Starts line with the line break (unless at the document start) and the
  // TABs of an indented piece at the given depth.
  void beginIndentedLine(size_t depth);
  static bool isAcceptableName(Core::StringView name);
  static bool isAcceptableComment(Core::StringView text);

  IPtr<IBStream> stream;
  std::deque<Core::String> openElements;
  State state = kIdle;
  uint32 flags = 0;
  bool atDocumentStart = false;
  Core::String line;
};

}  // namespace Xml
}  // namespace Malvor
