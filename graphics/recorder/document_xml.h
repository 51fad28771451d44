// Saving and loading recording documents as XML: root "DrawRecordingPol",
// its eight lists, one element per object named by its class, one attribute
// per field that differs from the class's prototype.
#pragma once

#include "foundation/ibstream.h"
#include "graphics/recorder/document.h"
#include "graphics/recorder/format.h"
#include "toolkits/serialization/xml_archive.h"

namespace Malvor {
namespace Graphics {
namespace Recorder {

using Archive = Wex::XML::Archive<XML>;

// A new archive over stream (one reference held) with the format's object
// creator and the format; fields skipped by default are not written.
IPtr<Archive> createArchive(IBStream* stream, XML& format);

// The root object of the archive's stream, read with the archive's object
// handler; null when the XML does not parse, holds a document type
// declaration or its document element names no class of the recorder's
// domain.
IPtr<Object> readRootObject(Archive& archive);

// The document read from stream, or null when the stream is null, the XML
// does not parse or its root is not a document. A document that lacks some
// of its lists gets empty ones, so that all eight always exist. Only the
// domain objects are made: no bitmap, font, path or gradient.
IPtr<Document> loadDocument(IBStream* stream);

// Writes the document and everything below it to stream. False when the
// stream is null or a write failed; the stream then holds the text up to
// the failure.
bool saveDocument(IBStream* stream, const Document& document);

}  // namespace Recorder
}  // namespace Graphics
}  // namespace Malvor
