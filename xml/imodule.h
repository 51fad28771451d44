// The common base of the XML reader and writer objects.
#pragma once

#include "foundation/ireference.h"

namespace Malvor {
namespace Xml {

// A counted XML service object (parser or writer).
class IModule : public Core::IReference {};

}  // namespace Xml
}  // namespace Malvor
