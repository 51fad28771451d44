// Helpers of the recorder tests: memory streams from and to text, tree
// comparison through reflection, test data files and a count of live heap
// blocks.
#pragma once

#include "foundation/memorystream.h"
#include "graphics/recorder/document.h"
#include "tests/support/heap_control.h"

#include <string>

namespace Malvor {
namespace TestSupport {

IPtr<Core::MemoryStreamBase<>> streamOf(const std::string& text);
std::string textOf(Core::MemoryStreamBase<>& stream);

// Same classes, every field equal by its rule, equal children in every
// aggregate; why says where the trees differ.
bool treesEqual(const Graphics::Recorder::Object& a, const Graphics::Recorder::Object& b, std::string& why);

// The bytes of tests/graphics/recorder/data/<name>; empty when missing.
std::string dataFile(const std::string& name);

}  // namespace TestSupport
}  // namespace Malvor
