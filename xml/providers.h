// The process-wide providers of XML parsers and writers, installed while
// the library loads.
#pragma once

#include "xml/iparser.h"
#include "xml/iwriter.h"
#include "xml/maker.h"

namespace Malvor {
namespace Xml {

using ParserProvider = Core::ITProvider<Core::IMaker<IPtr<IParser>>>;
using WriterProvider = Core::ITProvider<Core::IMaker<IPtr<IWriter>>>;

// Installs each provider that is not installed yet and registers its
// destruction (with its maker) for unload. Runs once while the library
// loads; later calls change nothing.
void initProviders();

// The installed providers (null before initProviders and after unload).
ParserProvider* parserProvider();
WriterProvider* writerProvider();

// A new parser or writer (one reference, the caller's) into out.
void createParser(IPtr<IParser>& out);
void createWriter(IPtr<IWriter>& out);

}  // namespace Xml
}  // namespace Malvor
