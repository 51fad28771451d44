// A host's font-file list as a host would write it, over files of the
// machine, with entries that can misbehave on purpose.
#pragma once

#include "graphics/interfaces/font.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace Malvor {
namespace TestSupport {

// The answers come from public fields, so a test can change an entry after adding it to the list.
class FakeFontFileEntry
    : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<Graphics::IFontFileEntry>> {
 public:
  FakeFontFileEntry(std::string extension, std::wstring path)
      : extension(std::move(extension)), path(std::move(path)) {}

  std::string extension;
  std::wstring path;
  // The two results are returned after the buffer has been filled, so even a failing call leaves
  // text behind.
  int32 infoResult = 0;
  int32 pathResult = 0;
  // Fills the whole buffer or record without a terminating zero.
  bool unterminatedPath = false;
  bool unterminatedExtension = false;
  int infoCalls = 0;

  int32 getPath(char16* buffer) override {
    if (unterminatedPath) {
      for (int32 i = 0; i < kPathCapacity; ++i) buffer[i] = L'a';
      return pathResult;
    }
    // At most kPathCapacity - 1 characters are written, with zeros after a shorter path. The last
    // element stays as the caller left it.
    std::wcsncpy(buffer, path.c_str(), kPathCapacity - 1);
    return pathResult;
  }
  int32 getFileInfo(Graphics::FontFileInfo* info) override {
    ++infoCalls;
    // The reserved field comes back non-zero, so a reader that relies on it being 0 shows up.
    info->reserved = 0xDEADBEEF;
    if (unterminatedExtension)
      std::memset(info->extension, 'f', sizeof(info->extension));
    else
      std::strncpy(info->extension, extension.c_str(), sizeof(info->extension) - 1);
    return infoResult;
  }
  void reservedSlot4() override {}
  void reservedSlot5() override {}
  void reservedSlot6() override {}
  void reservedSlot7() override {}
  void reservedSlot8() override {}
  void reservedSlot9() override {}
  void reservedSlot10() override {}
};

class FakeFontFileList
    : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<Graphics::IFontFileList>> {
 public:
  std::vector<IPtr<FakeFontFileEntry>> entries;
  size_t next = 0;

  // The list keeps the reference; the returned pointer is borrowed and serves to set up
  // misbehaviour.
  FakeFontFileEntry* add(const std::string& extension, const std::wstring& path) {
    entries.emplace_back(new FakeFontFileEntry(extension, path));
    return entries.back().get();
  }

  void reservedSlot3() override {}
  // Lends the entry without adding a reference and gives null once the entries run out, until
  // restart goes back to the first.
  Graphics::IFontFileEntry* nextEntry() override { return next < entries.size() ? entries[next++].get() : nullptr; }
  void restart() override { next = 0; }
};

}  // namespace TestSupport
}  // namespace Malvor
