// The recorder's process-wide domain: the reflected types, entities,
// prototypes and creators of every class of the recording document, built
// while the library loads and only read afterwards.
#pragma once

#include "graphics/recorder/document.h"
#include "toolkits/domain/domainmodel.h"

#include <functional>
#include <string>

namespace Malvor {
namespace Graphics {
namespace Recorder {

class Domain : public Pol::DomainModel<Object> {
 public:
  // The domain. The first call builds it (types, entities in registration
  // order from Object 0 to FillMesh 48, the recorder's XML format), calls
  // init with it and publishes it; later calls only answer it.
  static Domain& instance(const std::function<void(Domain&)>& init);
  // The domain built at load.
  static Domain& get();

  void initialize() override;
};

// The domain's object creator (creation by entity), set when the domain is
// built.
Nev::IObjectCreator<Object>* objectCreator();

// A new Document (one reference, the caller's) with its eight lists, empty,
// and size (0, 0).
IPtr<Document> createDocument();

// Gives the document an empty list, with the document as its parent, for
// each of the eight lists it lacks.
void completeLists(Document& document);

// One line describing an object: its reflected name, then every reflected
// field as name=text in field order, as it is stored in XML:
// "DrawLine [id=0, start=1,2, end=3.5,4]".
std::string describeObject(const Object& object);

}  // namespace Recorder
}  // namespace Graphics
}  // namespace Malvor
