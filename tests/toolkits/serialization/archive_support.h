// Helpers of the archive tests: the fixture domain's format, streams over
// text, a stream whose writes fail, tree comparison and the data files.
#pragma once

#include "foundation/memorystream.h"
#include "tests/support/fixture_domain.h"
#include "toolkits/serialization/default_serialization.h"
#include "toolkits/serialization/xml_archive.h"

#include <string>

namespace Malvor {
namespace TestSupport {

class FixtureFormat : public Wex::XML::DefaultSerialization<Fx::Node> {
 public:
  // Built once over the fixture domain, like a library's process-wide format.
  static FixtureFormat& instance();

 private:
  FixtureFormat();
};

using FixtureArchive = Wex::XML::Archive<FixtureFormat>;
using FixtureReader = Wex::XML::Reader<FixtureFormat>;

// A memory stream holding text, positioned at its start.
IPtr<Core::MemoryStreamBase<>> streamOf(const std::string& text);
std::string textOf(Core::MemoryStreamBase<>& stream);

// A new archive over stream for the fixture domain.
IPtr<FixtureArchive> archiveOver(IBStream* stream);

// The root read from text, or null.
IPtr<Fx::Node> readText(const std::string& text);

// A stream that stores writes until limit bytes are held; the write that
// would pass it stores nothing and fails.
class LimitedStream : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IBStream>> {
 public:
  explicit LimitedStream(size_t limit) : limit(limit) {}
  ResultCode read(void*, int32, int32* numBytesRead) override;
  ResultCode write(void* buffer, int32 numBytes, int32* numBytesWritten) override;
  ResultCode seek(int64, int32, int64*) override { return E_NOTIMPL; }
  ResultCode tell(int64*) override { return E_NOTIMPL; }

  std::string bytes;

 private:
  size_t limit;
};

// Same classes, fields equal by their rules, and equal children in every
// aggregate; false with a description of the first difference in why.
bool treesEqual(const Fx::Node& a, const Fx::Node& b, std::string& why);

// A file of tests/toolkits/serialization/data, whole; empty when missing.
std::string dataFile(const std::string& name);

}  // namespace TestSupport
}  // namespace Malvor
