/*
 * Keeps one process-wide sink in an atomic pointer and formats printf-style reports for it,
 * returning before any formatting when none is installed.
 */
#include "toolkits/reflection/diagnostics.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace Malvor {
namespace Nev {

namespace {
std::atomic<IDiagnosticSink*> installedSink{nullptr};
}

IDiagnosticSink* installDiagnosticSink(IDiagnosticSink* sink) { return installedSink.exchange(sink); }

void diagnosticOutput(const char* format, ...) {
  IDiagnosticSink* sink = installedSink.load();
  if (!sink) return;
  va_list args;
  va_start(args, format);
  // Measuring uses up its argument list, so it runs on a copy and args stays intact for the second
  // pass.
  va_list measure;
  va_copy(measure, args);
  int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  std::string text;
  if (length > 0) {
    std::vector<char> buffer(size_t(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    text.assign(buffer.data(), size_t(length));
  }
  va_end(args);
  sink->report(text);
}

}  // namespace Nev
}  // namespace Malvor
