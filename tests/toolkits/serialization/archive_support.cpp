/*
 * Gives the archive tests their common ground: one format bound to the fixture domain, memory
 * streams and archives over text, and a field-by-field comparison of node trees. Text to be read
 * goes through streamOf, which rewinds it, into an archive built by archiveOver; written bytes
 * come back through textOf. Archives made here share the single format and domain, so a test that
 * altered either would affect the ones after it.
 */
#include "tests/toolkits/serialization/archive_support.h"

#include "toolkits/reflection/traversal.h"
#include "tests/support/source_data.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Malvor {
namespace TestSupport {

FixtureFormat& FixtureFormat::instance() {
  static FixtureFormat format;
  return format;
}

// The serializers are registered and the owner is set before init, because init pairs the domain's
// fields with the serializers known by then.
FixtureFormat::FixtureFormat() {
  registerValueSerializers();
  setOwner(&Fx::Domain::instance());
  init();
  initModules();
}

IPtr<Core::MemoryStreamBase<>> streamOf(const std::string& text) {
  IPtr<Core::MemoryStreamBase<>> stream(new Core::MemoryStreamBase<>);
  stream->write(const_cast<char*>(text.data()), int32(text.size()), nullptr);
  // The write leaves the position at the end, where a reader would find nothing.
  stream->seek(0, IBStream::kSeekSet, nullptr);
  return stream;
}

std::string textOf(Core::MemoryStreamBase<>& stream) {
  return stream.size() ? std::string(stream.data(), size_t(stream.size())) : std::string();
}

IPtr<FixtureArchive> archiveOver(IBStream* stream) {
  return IPtr<FixtureArchive>(new FixtureArchive(stream, &Fx::Domain::instance(), &FixtureFormat::instance()));
}

IPtr<Fx::Node> readText(const std::string& text) {
  IPtr<Core::MemoryStreamBase<>> stream = streamOf(text);
  return archiveOver(stream.get())->read();
}

ResultCode LimitedStream::read(void*, int32, int32* numBytesRead) {
  if (numBytesRead) *numBytesRead = 0;
  return S_FALSE;
}

ResultCode LimitedStream::write(void* buffer, int32 numBytes, int32* numBytesWritten) {
  if (numBytesWritten) *numBytesWritten = 0;
  // With limit 10 and 8 bytes held, a write of 2 is stored and a write of 3 is refused whole. The
  // negative test comes first, since size_t would turn -1 into a huge count.
  if (numBytes < 0 || bytes.size() + size_t(numBytes) > limit) return E_FAIL;
  bytes.append(static_cast<const char*>(buffer), size_t(numBytes));
  if (numBytesWritten) *numBytesWritten = numBytes;
  return S_OK;
}

namespace {
std::vector<const Fx::Node*> childrenOf(const Fx::Node& node, const Nev::IAggregate<Fx::Node>& aggregate) {
  std::vector<const Fx::Node*> children;
  aggregate.forEach(&node, std::function<bool(const Fx::Node&)>([&children](const Fx::Node& child) {
                      children.push_back(&child);
                      return true;
                    }));
  return children;
}
}  // namespace

bool treesEqual(const Fx::Node& a, const Fx::Node& b, std::string& why) {
  Nev::ReflectedEntity* entity = a.getReflectedEntity();
  // Two nodes without an entity also count as different, because there would be no field list to
  // compare them by.
  if (a.getTypeId() != b.getTypeId() || !entity || entity != b.getReflectedEntity()) {
    why = "classes differ";
    return false;
  }
  for (Nev::IField* field : entity->getReflectedType()->getFields()) {
    if (!field->isEqual(&a, &b)) {
      why = entity->getName() + "." + field->getName() + " differs";
      return false;
    }
  }
  Nev::AggregateList<Fx::Node> aggregates = Nev::Detail::aggregatesOf(a);
  for (uint32 i = 0; i < aggregates.getCount(); ++i) {
    // The aggregates taken from a also walk b, which holds because both have the same entity by
    // now. Children are paired by position, so the same children in another order differ.
    std::vector<const Fx::Node*> left = childrenOf(a, *aggregates.getAggregate(i));
    std::vector<const Fx::Node*> right = childrenOf(b, *aggregates.getAggregate(i));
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
  return ::Malvor::TestSupport::readDataFile("tests/toolkits/serialization/data/" + name);
}

}  // namespace TestSupport
}  // namespace Malvor
