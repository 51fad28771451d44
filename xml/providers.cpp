/*
 * Creates one parser provider and one writer provider on the heap and makes every new parser or
 * writer through them. A static object installs both while the library loads, and the create
 * functions install on demand when they run earlier than that. Exit handlers delete the providers
 * again.
 */
#include "xml/providers.h"

#include "xml/parser.h"
#include "xml/writer.h"

#include <cstdlib>

namespace Malvor {
namespace Xml {

namespace {
using DefaultParserProvider =
    Core::DefaultProvider<Core::IMaker<IPtr<IParser>>, Core::Maker<Parser, IPtr<IParser>>>;
using DefaultWriterProvider =
    Core::DefaultProvider<Core::IMaker<IPtr<IWriter>>, Core::Maker<Writer, IPtr<IWriter>>>;

ParserProvider* installedParserProvider = nullptr;
WriterProvider* installedWriterProvider = nullptr;

void destroyParserProvider() {
  delete installedParserProvider;
  installedParserProvider = nullptr;
}
void destroyWriterProvider() {
  delete installedWriterProvider;
  installedWriterProvider = nullptr;
}

// The two pointers start as constant null before any constructor runs, so code that runs earlier
// sees null and never an indeterminate value.
struct LoadTimeInstallation {
  LoadTimeInstallation() { initProviders(); }
} loadTimeInstallation;
}  // namespace

void initProviders() {
  // Each provider has its own check, so a repeated call neither replaces a provider nor registers
  // its exit handler twice.
  if (!installedWriterProvider) {
    installedWriterProvider = new DefaultWriterProvider;
    std::atexit(destroyWriterProvider);
  }
  if (!installedParserProvider) {
    installedParserProvider = new DefaultParserProvider;
    std::atexit(destroyParserProvider);
  }
}

ParserProvider* parserProvider() { return installedParserProvider; }
WriterProvider* writerProvider() { return installedWriterProvider; }

void createParser(IPtr<IParser>& out) {
  // Load-time code elsewhere may ask before this file's own installation
  // has run.
  if (!installedParserProvider) initProviders();
  installedParserProvider->getMaker()->make(out);
}

void createWriter(IPtr<IWriter>& out) {
  if (!installedWriterProvider) initProviders();
  installedWriterProvider->getMaker()->make(out);
}

}  // namespace Xml
}  // namespace Malvor
