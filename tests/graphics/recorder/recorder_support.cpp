/*
 * Turns text into a readable stream and back, loads data files for the recorder tests, and
 * compares two object trees through reflection. The comparison goes depth first: the classes, then
 * the fields, then the children pair by pair in order. It stops at the first difference and puts a
 * description of it into the caller's string.
 */
#include "tests/graphics/recorder/recorder_support.h"

#include "toolkits/reflection/aggregateprovider.h"
#include "toolkits/reflection/traversal.h"
#include "tests/support/source_data.h"

#include <cstdio>
#include <vector>

namespace Malvor {
namespace TestSupport {

using Graphics::Recorder::Object;

IPtr<Core::MemoryStreamBase<>> streamOf(const std::string& text) {
  IPtr<Core::MemoryStreamBase<>> stream(new Core::MemoryStreamBase<>);
  stream->write(const_cast<char*>(text.data()), int32(text.size()), nullptr);
  // Writing leaves the position at the end, so without the seek a reader would find nothing.
  stream->seek(0, IBStream::kSeekSet, nullptr);
  return stream;
}

std::string textOf(Core::MemoryStreamBase<>& stream) {
  return stream.size() ? std::string(stream.data(), size_t(stream.size())) : std::string();
}

namespace {
std::vector<const Object*> childrenOf(const Object& object, const Nev::IAggregate<Object>& aggregate) {
  std::vector<const Object*> children;
  aggregate.forEach(&object, std::function<bool(const Object&)>([&children](const Object& child) {
                      children.push_back(&child);
                      return true;
                    }));
  return children;
}
}  // namespace

// The text in why is written only when the result is false. An object without a reflected entity
// is unequal even to itself.
bool treesEqual(const Object& a, const Object& b, std::string& why) {
  const Nev::ReflectedEntity* entity = a.getReflectedEntity();
  if (!entity || entity != b.getReflectedEntity()) {
    why = "classes differ";
    return false;
  }
  const Nev::IReflectedType* type = entity->getReflectedType();
  for (Nev::IField* field : type->getFields()) {
    if (!field->isEqual(&a, &b)) {
      why = entity->getName() + "." + field->getName() + " differs";
      return false;
    }
  }
  // Both objects have the same class by now, so the aggregates found for a can read the children
  // of b too.
  Nev::AggregateList<Object> aggregates = Nev::Detail::aggregatesOf(a);
  for (uint32 i = 0; i < aggregates.getCount(); ++i) {
    const std::vector<const Object*> left = childrenOf(a, *aggregates.getAggregate(i));
    const std::vector<const Object*> right = childrenOf(b, *aggregates.getAggregate(i));
    if (left.size() != right.size()) {
      why = entity->getName() + ": child counts differ in aggregate " + std::to_string(i);
      return false;
    }
    for (size_t c = 0; c < left.size(); ++c)
      if (!treesEqual(*left[c], *right[c], why)) return false;
  }
  return true;
}

std::string dataFile(const std::string& name) {
  return ::Malvor::TestSupport::readDataFile("tests/graphics/recorder/data/" + name);
}

}  // namespace TestSupport
}  // namespace Malvor
