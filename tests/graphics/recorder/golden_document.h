// The document of data/golden_document.xml, built in code: every class of
// the recording with values that survive a save and a load exactly.
#pragma once

#include "graphics/recorder/document.h"

namespace Malvor {
namespace TestSupport {

IPtr<Graphics::Recorder::Document> buildGoldenDocument();

}  // namespace TestSupport
}  // namespace Malvor
