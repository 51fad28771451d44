// The toolkit's diagnostic output. It discards its arguments unless a sink
// is installed (tests install one to observe the reports).
#pragma once

#include <string>

namespace Malvor {
namespace Nev {

class IDiagnosticSink {
 public:
  virtual ~IDiagnosticSink() {}
  virtual void report(const std::string& text) = 0;
};

// Installs sink (null removes it) and returns the previous one.
IDiagnosticSink* installDiagnosticSink(IDiagnosticSink* sink);

// printf-style.
void diagnosticOutput(const char* format, ...);

}  // namespace Nev
}  // namespace Malvor
