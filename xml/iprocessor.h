// The receiver of the XML parser's events.
#pragma once

#include "foundation/ftypes.h"
#include "foundation/corestring.h"

#include <utility>
#include <vector>

namespace Malvor {
namespace Xml {

// (name, value) pairs of a start tag in document order; entities and
// character references already replaced. The views live only during the
// call.
using Attributes = std::vector<std::pair<Core::StringView, Core::StringView>>;

// Every call answers kStop to end the parse there, anything else to go on.
// The views are UTF-8 and valid only during the call.
class IProcessor {
 public:
  static constexpr int32 kStop = 1;

  virtual ~IProcessor() {}
  virtual int32 startElement(Core::StringView name, const Attributes& attributes) = 0;
  virtual int32 endElement(Core::StringView name) = 0;
  virtual int32 comment(Core::StringView text) = 0;
  // A run of character data; one text node may arrive in several runs.
  virtual int32 characterData(Core::StringView text) = 0;
};

}  // namespace Xml
}  // namespace Malvor
