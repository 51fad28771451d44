// What the tests' filter plug-in module records of its calls.
#pragma once

#include "foundation/ftypes.h"

struct PluginRecord {
  int entryCalls = 0;
  int exitCalls = 0;
  void* entryFactory = nullptr;
  void* exitFactory = nullptr;
  HMODULE entryModule = nullptr;
  Malvor::ResultCode registerResults[2] = {};
  char lastName[64] = {};
  const char* lastNamePointer = nullptr;
  void* lastContext = nullptr;
  int liveFilters = 0;
};

// Input parameter counts of the module's filters, telling them apart.
constexpr int kTintMarker = 1001;
constexpr int kFastInvertMarker = 1002;

// The module counts the times its start-up code ran in this environment
// variable of the process, which outlives the module being unloaded.
constexpr const wchar_t* kPluginAttachesVariable = L"DRAWLITH_FILTER_PLUGIN_ATTACHES";

using PluginRecordFunc = PluginRecord* (*)();
