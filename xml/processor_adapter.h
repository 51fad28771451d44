// Forwards the parser's events to a processor that the caller may set and
// change; without one every event asks to stop.
#pragma once

#include "xml/iprocessor.h"

namespace Malvor {
namespace Xml {
namespace Reader {

class ProcessorAdapter : public IProcessor {
 public:
  void setProcessor(IProcessor* p) { processor = p; }
  IProcessor* getProcessor() const { return processor; }

  int32 startElement(Core::StringView name, const Attributes& attributes) override {
    return processor ? processor->startElement(name, attributes) : kStop;
  }
  int32 endElement(Core::StringView name) override { return processor ? processor->endElement(name) : kStop; }
  int32 comment(Core::StringView text) override { return processor ? processor->comment(text) : kStop; }
  int32 characterData(Core::StringView text) override {
    return processor ? processor->characterData(text) : kStop;
  }

 private:
  IProcessor* processor = nullptr;  // borrowed
};

}  // namespace Reader
}  // namespace Xml
}  // namespace Malvor
