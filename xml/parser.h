// The XML parser behind IParser, over the expat stream parser.
#pragma once

#include "xml/iparser.h"
#include "xml/processor_adapter.h"

namespace Malvor {
namespace Xml {

class Parser : public Core::ReferenceImpl<IParser, Core::PlainCounter> {
 public:
  // The size of each block read from the stream and handed to expat.
  static constexpr int32 kBlockSize = 32768;

  ParseResult& parse(ParseResult& out, IPtr<IBStream> stream, uint32 encoding) override;
  void setProcessor(IProcessor* processor) override { myProcessor.setProcessor(processor); }
  void setDocumentTypeRefused(bool refused) override { documentTypeRefused = refused; }

  // The expat name of an encoding value; null lets the document decide.
  static const char* encodingName(uint32 encoding);

 private:
  class MyProcessor : public Reader::ProcessorAdapter {};

  MyProcessor myProcessor;
  bool documentTypeRefused = false;
};

}  // namespace Xml
}  // namespace Malvor
