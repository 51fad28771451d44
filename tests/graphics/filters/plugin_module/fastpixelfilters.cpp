// A filter plug-in module for the tests: adds "FastInvert", replaces "Tint"
// and records what the filter factory handed it, for the tests to read
// through pluginRecord.
#include "plugin_record.h"

#include "graphics/interfaces/filter.h"

#include <cstdlib>
#include <cstring>
#include <string>

using namespace Malvor;
using namespace Malvor::Graphics;

namespace {

// Starts from its defaults whenever the module is loaded afresh; only the attach count, kept in
// the process environment, carries over.
PluginRecord record;

// A filter that only tells which creation made it (its input count).
class PluginFilter : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IBitmapFilter>> {
 public:
  explicit PluginFilter(int32 marker) : marker(marker) { ++record.liveFilters; }
  ~PluginFilter() override { --record.liveFilters; }
  int32 getParameterCount(int32 output) override { return output ? 0 : marker; }
  const char8* getParameterName(int32, int32) override { return ""; }
  int32 getParameterType(int32, int32) override { return kFilterParamInvalid; }
  ResultCode setParameter(const char8*, const FVariant&) override { return E_NOTIMPL; }
  ResultCode getParameter(const char8*, FVariant&, int32) override { return E_NOTIMPL; }

 private:
  int32 marker;
};

IBitmapFilter* createPluginFilter(const char8* name, FUnknown* context) {
  // Copies at most 63 characters and leaves the last byte at its initial zero, so a longer name is
  // cut but still terminated. strncpy also zero-fills behind a shorter name, so nothing of the
  // previous one remains.
  std::strncpy(record.lastName, name, sizeof(record.lastName) - 1);
  record.lastNamePointer = name;
  record.lastContext = context;
  // Any name other than "Tint" gets the FastInvert marker. The caller receives the new filter, and
  // liveFilters drops again only when it is destroyed.
  return new PluginFilter(std::strcmp(name, "Tint") == 0 ? kTintMarker : kFastInvertMarker);
}

}  // namespace

extern "C" __declspec(dllexport) void BitmapFilterEntry(IBitmapFilterFactory* factory, HMODULE module) {
  ++record.entryCalls;
  record.entryFactory = factory;
  record.entryModule = module;
  record.registerResults[0] = factory->registerFilter(createPluginFilter, "FastInvert");
  record.registerResults[1] = factory->registerFilter(createPluginFilter, "Tint");
}

extern "C" __declspec(dllexport) void BitmapFilterExit(IBitmapFilterFactory* factory) {
  ++record.exitCalls;
  record.exitFactory = factory;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    wchar_t count[16] = {};
    // n is 0 when the variable is missing and at least 16 when its value does not fit; in both
    // cases counting starts over and this load is stored as 1.
    const DWORD n = GetEnvironmentVariableW(kPluginAttachesVariable, count, 16);
    const long attaches = n > 0 && n < 16 ? wcstol(count, nullptr, 10) : 0;
    SetEnvironmentVariableW(kPluginAttachesVariable, std::to_wstring(attaches + 1).c_str());
  }
  return TRUE;
}

// Points into the module's own data, so the pointer must not be used once the module is unloaded.
extern "C" __declspec(dllexport) PluginRecord* pluginRecord() { return &record; }
