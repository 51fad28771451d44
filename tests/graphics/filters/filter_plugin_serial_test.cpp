// The plug-in module: where it is looked for and how the filter factory
// calls it. These tests change the process's DLL directories, current
// directory and PATH, and the module stays loaded once found, so they run in
// a program of their own; the ones that must not find it come first.
#include "filter_rig.h"

#include "graphics/filters/bitmap_filter_factory.h"
#include "graphics/filters/plugin_search.h"
#include "plugin_module/plugin_record.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace Malvor;
using namespace Malvor::Graphics;
using namespace Malvor::TestSupport;

namespace {

// A null module handle asks for the running executable's own path. The cut falls before the last
// separator, so the result has no trailing backslash and callers add their own: C:\t\a.exe gives
// C:\t.
std::wstring programDirectory() {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring p(path, n);
  return p.substr(0, p.find_last_of(L"\\/"));
}

std::wstring pluginDirectory() { return programDirectory() + L"\\filter_plugin"; }

// GetModuleHandleW looks among the modules already loaded and neither loads one nor adds a
// reference, so asking does not change what the tests measure.
bool pluginLoaded() { return GetModuleHandleW(L"fastpixelfilters.dll") != nullptr; }

// How often the module's start-up code ran in this process.
int pluginAttaches() {
  wchar_t count[16] = {};
  // Windows returns the length without the terminator when the value fits, the needed size when it
  // does not, and 0 when the variable is unset. A length of 1 to 15 is therefore a whole number to
  // parse; anything else counts as no start.
  const DWORD n = GetEnvironmentVariableW(kPluginAttachesVariable, count, 16);
  return n > 0 && n < 16 ? int(wcstol(count, nullptr, 10)) : 0;
}

std::wstring pluginPath() {
  wchar_t path[MAX_PATH] = {};
  // Call this once the module is known to be loaded. Otherwise the handle is null and Windows
  // answers with the path of the program itself.
  const DWORD n = GetModuleFileNameW(GetModuleHandleW(L"fastpixelfilters.dll"), path, MAX_PATH);
  return std::wstring(path, n);
}

PluginRecord* record() {
  HMODULE module = GetModuleHandleW(L"fastpixelfilters.dll");
  if (!module) return nullptr;
  FARPROC address = GetProcAddress(module, "pluginRecord");
  PluginRecordFunc get = nullptr;
  // The address is copied byte by byte because FARPROC and the real function type differ. A
  // missing export stays null through the copy and ends as a null record.
  std::memcpy(&get, &address, sizeof(get));
  return get ? get() : nullptr;
}

std::vector<std::string> namesOf(IBitmapFilterFactory* f) {
  std::vector<std::string> names;
  for (int32 i = 0; i < f->getFilterCount(); ++i) names.push_back(f->getFilterName(i));
  return names;
}

using FilterPluginTest = FilterRig;

TEST_F(FilterPluginTest, TheModuleIsBuiltWhereTheTestsExpectIt) {
  // The tests that expect the module not to be found would pass for the wrong reason if the file
  // did not exist, so its presence is checked by itself.
  EXPECT_NE(GetFileAttributesW((pluginDirectory() + L"\\fastpixelfilters.dll").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(FilterPluginTest, SearchesOnlyTheLibraryApplicationAndSystemDirectories) {
  // With the module's own directory as the current one, any use of the current directory would
  // show up as an extra entry in the list below.
  ASSERT_TRUE(SetCurrentDirectoryW(pluginDirectory().c_str()));
  wchar_t system[MAX_PATH], windows[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  GetWindowsDirectoryW(windows, MAX_PATH);
  // The library is linked into this program: its directory is the program's.
  EXPECT_EQ(filterPluginDirectories(),
            (std::vector<std::wstring>{programDirectory(), programDirectory(), system, windows}));
}

TEST_F(FilterPluginTest, NeverTakesTheModuleFromTheCurrentDirectoryOrPath) {
  // A module left loaded by an earlier test would void the checks at the end, so this stops the
  // test at once.
  ASSERT_FALSE(pluginLoaded());
  ASSERT_TRUE(SetCurrentDirectoryW(pluginDirectory().c_str()));
  wchar_t oldPath[32768];
  const DWORD n = GetEnvironmentVariableW(L"PATH", oldPath, 32768);
  // The directory goes in front of the old PATH, so a search that used PATH would meet the module
  // there first.
  const std::wstring path = pluginDirectory() + L";" + std::wstring(oldPath, n);
  ASSERT_TRUE(SetEnvironmentVariableW(L"PATH", path.c_str()));
  EXPECT_EQ(findFilterPlugin(L"fastpixelfilters.dll"), L"");
  {
    IPtr<IBitmapFilterFactory> factory(BitmapFilterFactory::create(graphics->asFactory()));
    // Creating the factory is the step that would load the module. Eight filters are the built-in
    // ones; with the module there are nine.
    EXPECT_EQ(factory->getFilterCount(), 8);
  }
  EXPECT_FALSE(pluginLoaded());
  EXPECT_EQ(pluginAttaches(), 0);
}

// Runs as a copy of this program placed beside a copy of the module: the
// copy finds the module in its application directory.
TEST_F(FilterPluginTest, FindsTheModuleBesideTheApplication) {
  wchar_t child[8];
  // One test body plays two parts. The variable is set just for the child process, which runs this
  // branch and returns before it could copy and start yet another child.
  if (GetEnvironmentVariableW(L"DRAWLITH_FILTER_PLUGIN_CHILD", child, 8) > 0) {
    IPtr<IBitmapFilterFactory> factory(BitmapFilterFactory::create(graphics->asFactory()));
    EXPECT_EQ(factory->getFilterCount(), 9);
    EXPECT_EQ(pluginAttaches(), 1);
    EXPECT_EQ(findFilterPlugin(L"fastpixelfilters.dll"), programDirectory() + L"\\fastpixelfilters.dll");
    return;
  }
  wchar_t temp[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  // The process id keeps the directories of test programs running at the same time apart.
  const std::wstring dir = std::wstring(temp) + L"drawlith_filter_plugin_" + std::to_wstring(GetCurrentProcessId());
  ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  const std::wstring program = dir + L"\\filters_plugin_child.exe";
  const std::wstring module = dir + L"\\fastpixelfilters.dll";
  ASSERT_TRUE(CopyFileW(self, program.c_str(), FALSE));
  ASSERT_TRUE(CopyFileW((pluginDirectory() + L"\\fastpixelfilters.dll").c_str(), module.c_str(), FALSE));
  // The child gets this variable by inheritance, as CreateProcessW is given no environment of its
  // own. It is removed right after the start so that this process does not take the child's branch
  // later.
  SetEnvironmentVariableW(L"DRAWLITH_FILTER_PLUGIN_CHILD", L"1");
  // The path is quoted because the temporary directory may contain spaces, and the filter limits
  // the child to this one test.
  std::wstring command = L"\"" + program + L"\" --gtest_filter=FilterPluginTest.FindsTheModuleBesideTheApplication";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
  // constant one.
  const BOOL started = CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                      nullptr, &startup, &process);
  SetEnvironmentVariableW(L"DRAWLITH_FILTER_PLUGIN_CHILD", nullptr);
  // Starting at 1 keeps a child that never ran from looking like a success. One still running
  // after the two minutes reports STILL_ACTIVE, which is not 0 either.
  DWORD exitCode = 1;
  if (started) {
    WaitForSingleObject(process.hProcess, 120000);
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  // The copies are deleted before the assertion on the start, because a failed ASSERT leaves the
  // test at once and would leave them behind.
  DeleteFileW(program.c_str());
  DeleteFileW(module.c_str());
  RemoveDirectoryW(dir.c_str());
  ASSERT_TRUE(started);
  EXPECT_EQ(exitCode, 0u);
  EXPECT_FALSE(pluginLoaded());  // only the copy loaded it
}

// The host's directories are searched by the one real load alone: looking
// for the file there runs none of the module's code.
TEST_F(FilterPluginTest, FindsTheModuleInADirectoryTheHostAddedOnlyByLoadingIt) {
  DLL_DIRECTORY_COOKIE cookie = AddDllDirectory(pluginDirectory().c_str());
  ASSERT_NE(cookie, nullptr);
  // The file is present in the added directory, yet the lookup answers with an empty path.
  EXPECT_EQ(findFilterPlugin(L"fastpixelfilters.dll"), L"");
  RemoveDllDirectory(cookie);
  EXPECT_FALSE(pluginLoaded());
  EXPECT_EQ(pluginAttaches(), 0);
}

TEST_F(FilterPluginTest, TheModuleAddsAFilterReplacesTintAndIsToldAtTheEnd) {
  DLL_DIRECTORY_COOKIE cookie = AddDllDirectory(pluginDirectory().c_str());
  ASSERT_NE(cookie, nullptr);
  IPtr<IBitmapFilterFactory> factory(BitmapFilterFactory::create(graphics->asFactory()));
  // The directory is needed just while the factory is being created. Taking it out here also keeps
  // it from later tests.
  RemoveDllDirectory(cookie);
  ASSERT_TRUE(pluginLoaded());
  // Loaded once, from the directory the host added.
  EXPECT_EQ(pluginAttaches(), 1);
  const std::wstring found = pluginPath();
  // Windows may report the path in another letter case, so the comparison ignores case. The
  // lengths of -1 mean that both strings end at their terminators.
  EXPECT_EQ(CompareStringOrdinal(found.c_str(), -1, (pluginDirectory() + L"\\fastpixelfilters.dll").c_str(), -1, TRUE),
            CSTR_EQUAL)
      << std::string(found.begin(), found.end());
  PluginRecord* seen = record();
  ASSERT_NE(seen, nullptr);
  // Exactly one call holds because the factories made by earlier tests in this process did not
  // find the module.
  EXPECT_EQ(seen->entryCalls, 1);
  EXPECT_EQ(seen->entryFactory, static_cast<void*>(factory.get()));
  EXPECT_EQ(seen->entryModule, GetModuleHandleW(L"fastpixelfilters.dll"));
  EXPECT_EQ(seen->registerResults[0], S_OK);
  EXPECT_EQ(seen->registerResults[1], S_OK);
  // Seven built-ins keep their places and the module's two follow, 7 + 2 = 9. The replaced Tint is
  // listed at the end, after FastInvert, and not where a built-in stood.
  EXPECT_EQ(namesOf(factory), (std::vector<std::string>{"AdjustHSL", "Desaturate", "ReplaceColor", "Mirror", "Rotate",
                                                        "PNMScale", "MeanColor", "FastInvert", "Tint"}));

  // The name is held in a variable because the check below compares addresses: the module must
  // receive the caller's own pointer, and two equal literals need not share one.
  const char* tintName = "Tint";
  IPtr<IBitmapFilter> tint(factory->createFilter(tintName));
  ASSERT_TRUE(tint);
  EXPECT_EQ(tint->getParameterCount(0), kTintMarker);
  EXPECT_EQ(seen->lastNamePointer, tintName);
  EXPECT_EQ(seen->lastContext, static_cast<void*>(graphics->asFactory()));
  IPtr<IBitmapFilter> invert(factory->createFilter("FastInvert"));
  ASSERT_TRUE(invert);
  EXPECT_EQ(invert->getParameterCount(0), kFastInvertMarker);
  IPtr<IBitmapFilter> mirror(factory->createFilter("Mirror"));
  EXPECT_STREQ(mirror->getParameterName(1, 0), "horizontal");  // still the built-in
  // The tint and invert filters come from the module; the built-in mirror does not count.
  EXPECT_EQ(seen->liveFilters, 2);

  // The address is kept because the smart pointer is null after the reset. It is compared and not
  // followed.
  void* factoryPointer = factory.get();
  factory.reset();
  EXPECT_EQ(seen->exitCalls, 1);
  EXPECT_EQ(seen->exitFactory, factoryPointer);
  // The module stays loaded: its filters still work after their factory.
  ASSERT_TRUE(pluginLoaded());
  EXPECT_EQ(tint->getParameterCount(0), kTintMarker);
  tint.reset();
  invert.reset();
  EXPECT_EQ(seen->liveFilters, 0);
  EXPECT_TRUE(pluginLoaded());
}

TEST_F(FilterPluginTest, EachFactoryCallsTheModuleOnce) {
  // This makes the test work when run alone too, where no earlier test has loaded the module.
  // Passing null afterwards restores the default search order.
  ASSERT_TRUE(SetDllDirectoryW(pluginDirectory().c_str()));
  IPtr<IBitmapFilterFactory> first(BitmapFilterFactory::create(graphics->asFactory()));
  IPtr<IBitmapFilterFactory> second(BitmapFilterFactory::create(graphics->asFactory()));
  SetDllDirectoryW(nullptr);
  PluginRecord* seen = record();
  ASSERT_NE(seen, nullptr);
  // The record lives as long as the module, so its counters carry over from earlier tests. After
  // the one factory of the test before, this reads 3 entries and 1 exit, and the two releases
  // below bring the exits to 3.
  const int entries = seen->entryCalls, exits = seen->exitCalls;
  EXPECT_GE(entries, 2);
  EXPECT_EQ(second->getFilterCount(), 9);
  first.reset();
  second.reset();
  EXPECT_EQ(seen->exitCalls, exits + 2);
}

}  // namespace
