/*
 * Plays altered recordings in child processes, so that a crash, a hang or runaway memory ends a
 * child and not the test. runGuarded starts this same program under a job object, passing the
 * first mutant's index and a progress file's path in environment variables. In the child,
 * runAsGuardedChild writes each index to that file before it plays the mutant. When a child dies,
 * the parent reads the last index, saves that mutant's text and starts another child at the next
 * one. The text functions supply the material: a recording with its default values written out,
 * the places of its numbers, and copies with numbers replaced.
 */
#include "tests/graphics/recorder/hostile_number_mutants.h"

#include "foundation/istring.h"
#include "graphics/interfaces/recorder.h"
#include "graphics/recorder/document_xml.h"
#include "graphics/recorder/domain.h"
#include "tests/graphics/recorder/fake_target_device.h"
#include "tests/graphics/recorder/recorder_support.h"
#include "tests/graphics/recorder/sample_scene.h"

#include <psapi.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

namespace Malvor {
namespace TestSupport {

using namespace Graphics;

namespace {

constexpr const wchar_t* kChildVariable = L"DRAWLITH_HOSTILE_CHILD_FIRST";
// This variable alone marks a process as a child; without a first index, playing starts at 0.
constexpr const wchar_t* kProgressVariable = L"DRAWLITH_HOSTILE_CHILD_PROGRESS";
// The job refuses memory past the limit; the watch ends a child a little
// before, so that the mutant it was playing is known.
constexpr SIZE_T kJobMemoryLimit = SIZE_T(1) << 30;
// 256 MB under the job's limit, which is the room a child has to grow between two looks.
constexpr SIZE_T kWatchedMemoryLimit = SIZE_T(768) << 20;
// Counted from the last change of the progress text, so it bounds one mutant and not the whole
// child.
constexpr DWORD kMutantTimeLimitMs = 20000;
constexpr DWORD kWatchIntervalMs = 20;
// Wide enough for a 64-bit index of 20 digits.
constexpr size_t kProgressWidth = 24;

// Looks at the first characters only: "-inf" passes by its sign and ".5" by its point, while
// "true" and an empty part do not pass.
bool isNumberStart(std::string_view part) {
  if (part.empty()) return false;
  const char c = part[0];
  if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.') return true;
  return part.rfind("nan", 0) == 0 || part.rfind("inf", 0) == 0;
}

// The result has no separator at its end, so callers add their own.
std::wstring programDirectory() {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring p(path, n);
  return p.substr(0, p.find_last_of(L"\\/"));
}

// For failure messages only, since each character is cut to a char; files are opened by their wide
// path.
std::string narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// For example, "GDI+" becomes "GDI_".
std::wstring fileSafe(const std::string& text) {
  std::wstring safe;
  for (char c : text) safe.push_back((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ? c : L'_');
  return safe;
}

// Covers the same 24 bytes each time, since the file is never shortened: without the padding,
// "end" written over "1200" would read "end0". The write goes straight to the system, so it
// outlives a child that dies right after it.
void writeProgress(HANDLE file, const std::string& text) {
  std::string padded = text;
  padded.resize(kProgressWidth, ' ');
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  DWORD written = 0;
  WriteFile(file, padded.data(), DWORD(padded.size()), &written, nullptr);
}

// The progress a child left: the index of the mutant it was playing, "end"
// when it got through, empty when it wrote nothing.
std::string readProgress(const std::wstring& path) {
  // The child still has the file open for writing, so this open fails unless it shares write
  // access.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  char buffer[kProgressWidth] = {};
  DWORD read = 0;
  ReadFile(file, buffer, DWORD(kProgressWidth), &read, nullptr);
  CloseHandle(file);
  std::string text(buffer, read);
  text.erase(std::find(text.begin(), text.end(), ' '), text.end());
  return text;
}

// The exception's code becomes the exit code, so an access violation shows up in the parent's
// message as 0xC0000005.
LONG WINAPI endAtOnce(EXCEPTION_POINTERS* exception) {
  // No debugger, no dialog: the runner reads the exit code.
  TerminateProcess(GetCurrentProcess(), exception ? exception->ExceptionRecord->ExceptionCode : 3);
  return EXCEPTION_EXECUTE_HANDLER;
}

// When started is false, the other two fields say nothing about a child.
struct ChildEnd {
  std::string reason;  // empty when the child ended by itself
  DWORD exitCode = 0;
  bool started = false;
};

// Returns only once the child has ended, so the caller can read the progress file as final.
ChildEnd runChild(const std::wstring& commandLine, const std::wstring& progressPath) {
  ChildEnd end;
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (!job) return end;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  // Kill-on-close ties the child to the job handle held here: if the test process itself dies, the
  // handle closes and the child goes with it.
  limits.BasicLimitInformation.LimitFlags =
      JOB_OBJECT_LIMIT_PROCESS_MEMORY | JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
  limits.ProcessMemoryLimit = kJobMemoryLimit;
  SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof(limits));

  // CreateProcessW may write into the command line it is given, so it gets a copy of its own.
  std::wstring command = commandLine;
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  // Started suspended, so that the child is in the job before it runs and no early allocation
  // escapes the limit. It inherits this process's environment, where runGuarded has just set the
  // two variables.
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr, &startup,
                      &process)) {
    CloseHandle(job);
    return end;
  }
  end.started = true;
  AssignProcessToJobObject(job, process.hProcess);
  ResumeThread(process.hThread);

  std::string lastProgress;
  ULONGLONG lastChange = GetTickCount64();
  // The wait is also the pause between looks, and it returns at once when the child ends by
  // itself.
  while (WaitForSingleObject(process.hProcess, kWatchIntervalMs) == WAIT_TIMEOUT) {
    const std::string progress = readProgress(progressPath);
    if (progress != lastProgress) {
      lastProgress = progress;
      lastChange = GetTickCount64();
    }
    // Private usage counts memory that is committed but not yet touched, the working set what is
    // resident; either one past the limit ends the child.
    PROCESS_MEMORY_COUNTERS_EX memory = {};
    memory.cb = sizeof(memory);
    if (K32GetProcessMemoryInfo(process.hProcess, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof(memory)) &&
        (memory.PrivateUsage > kWatchedMemoryLimit || memory.WorkingSetSize > kWatchedMemoryLimit)) {
      end.reason = "grew past " + std::to_string(kWatchedMemoryLimit >> 20) + " MB";
      TerminateProcess(process.hProcess, 1);
      break;
    }
    if (GetTickCount64() - lastChange > kMutantTimeLimitMs) {
      end.reason = "took longer than " + std::to_string(kMutantTimeLimitMs / 1000) + " s on one mutant";
      TerminateProcess(process.hProcess, 1);
      break;
    }
  }
  // TerminateProcess only asks for the end. Without this wait the exit code could still read as
  // that of a running process.
  WaitForSingleObject(process.hProcess, INFINITE);
  GetExitCodeProcess(process.hProcess, &end.exitCode);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION used = {};
  // A child the watch did not stop may have failed because the job refused it memory; the job's
  // recorded peak tells that apart from other ends.
  if (end.reason.empty() &&
      QueryInformationJobObject(job, JobObjectExtendedLimitInformation, &used, sizeof(used), nullptr) &&
      used.PeakProcessMemoryUsed >= kJobMemoryLimit)
    end.reason = "reached the job's memory limit";
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseHandle(job);
  return end;
}

// Replaces a file of the same name left by an earlier run.
void saveText(const std::wstring& path, const std::string& text) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr);
  CloseHandle(file);
}

std::string hex(DWORD value) {
  char text[16];
  snprintf(text, sizeof(text), "0x%08lX", static_cast<unsigned long>(value));
  return text;
}

// The text of every field of entity's class as its prototype holds it, for
// the fields that a saved recording leaves out because they hold just that.
std::vector<std::pair<std::string, std::string>> prototypeAttributes(const Nev::ReflectedEntity& entity) {
  // Stays empty when the entity has no type, no field serializers or no prototype, so its tags
  // gain nothing.
  std::vector<std::pair<std::string, std::string>> attributes;
  const Recorder::XML& format = Recorder::XML::get();
  Nev::IReflectedType* type = entity.getReflectedType();
  const auto* fieldMap = format.getFieldSerializers(entity.getId());
  if (!type || !fieldMap || !entity.getPrototype()) return attributes;
  const void* prototype = entity.toRootAddress(entity.getPrototype());
  for (Nev::IField* field : type->getFields()) {
    // A field whose name leads to another field is passed over; otherwise one tag could get the
    // same attribute twice.
    if (type->findField(field->getName()) != field) continue;
    auto found = fieldMap->find(field->getName());
    if (found == fieldMap->end() || !found->second) continue;
    Core::String text;
    found->second->toString(field->getAddress(prototype), text);
    if (!text.empty()) attributes.emplace_back(field->getName(), text);
  }
  return attributes;
}

}  // namespace

// Each value sits at or past an edge: 1e308 fits a double but no float, 1e-39 is below the
// smallest normal float, 2147483648 is one past int32, -2147483648 is the int32 with no positive
// counterpart, 4294967295.5 is just over uint32, and the last exceeds 64 bits.
const std::vector<std::string>& breakingNumbers() {
  static const std::vector<std::string> numbers = {
      "nan", "inf", "-inf", "1e308", "-1e308", "1e-39", "0", "-0", "2147483648", "-2147483648",
      "4294967295.5", "99999999999999999999"};
  return numbers;
}

// Built on the first call and kept. The saved text is copied through, and right after each known
// element's name come the prototype's values for attributes its tag lacks.
const std::string& recordingWithEveryField() {
  static const std::string text = [] {
    const std::string saved = recordSampleScene("D2D", true);
    Nev::ReflectedEntities& entities = Recorder::XML::get().getOwner()->getEntities();
    std::string every;
    // Everything before this offset has been copied; each turn moves it to the end of a tag's
    // name, where attributes may be inserted.
    size_t at = 0;
    for (size_t open; (open = saved.find('<', at)) != std::string::npos;) {
      const size_t nameEnd = saved.find_first_of(" \t\n/>", open + 1);
      const size_t tagEnd = saved.find('>', open);
      if (nameEnd == std::string::npos || tagEnd == std::string::npos) break;
      every.append(saved, at, nameEnd - at);
      at = nameEnd;
      const std::string tag = saved.substr(open, tagEnd - open);
      const Nev::ReflectedEntity* entity = entities.findByName(saved.substr(open + 1, nameEnd - open - 1));
      if (!entity) continue;
      // The search text begins with a space and ends with =" so that a field "x" is not taken as
      // present because of max="1".
      for (const auto& [name, value] : prototypeAttributes(*entity))
        if (tag.find(" " + name + "=\"") == std::string::npos) every += " " + name + "=\"" + value + "\"";
    }
    every.append(saved, at, std::string::npos);
    return every;
  }();
  return text;
}

// A plain scan for double-quoted attributes, not an XML parser. Offsets count from the start of
// this text and fit no other. Text that breaks off inside an attribute gives the places found up
// to there.
std::vector<NumberPlace> numberPlaces(const std::string& text) {
  std::vector<NumberPlace> places;
  size_t at = 0;
  while ((at = text.find('<', at)) != std::string::npos) {
    ++at;
    // Declarations, comments and closing tags hold no attributes to change.
    if (at >= text.size() || text[at] == '?' || text[at] == '!' || text[at] == '/') continue;
    const size_t nameEnd = text.find_first_of(" \t\n/>", at);
    if (nameEnd == std::string::npos) break;
    const std::string element = text.substr(at, nameEnd - at);
    at = nameEnd;
    for (;;) {
      const size_t attribute = text.find_first_not_of(" \t\n", at);
      if (attribute == std::string::npos || text[attribute] == '/' || text[attribute] == '>') break;
      const size_t equals = text.find("=\"", attribute);
      if (equals == std::string::npos) return places;
      const size_t valueStart = equals + 2;
      const size_t valueEnd = text.find('"', valueStart);
      if (valueEnd == std::string::npos) return places;
      const std::string name = text.substr(attribute, equals - attribute);
      at = valueEnd + 1;
      // Base64 data or a name may begin with a digit without being a number.
      if (name == "data" || name == "name") continue;
      // Parts are counted whether or not they are numbers: "k=1.5;x;2" gives "1.5" as part 0 and
      // "2" as part 2, and "0,0,8,8" gives parts 0 to 3.
      uint32 part = 0;
      for (size_t partStart = valueStart;; ++part) {
        size_t partEnd = text.find_first_of(",;", partStart);
        if (partEnd == std::string::npos || partEnd > valueEnd) partEnd = valueEnd;
        std::string_view piece(text.data() + partStart, partEnd - partStart);
        size_t numberStart = partStart;
        // In a "key=number" part only the number is replaced, so the key stays readable.
        if (const size_t key = piece.find('='); key != std::string_view::npos) numberStart += key + 1;
        if (isNumberStart(std::string_view(text.data() + numberStart, partEnd - numberStart)))
          places.push_back({element, name, part, numberStart, partEnd - numberStart});
        if (partEnd == valueEnd) break;
        partStart = partEnd + 1;
      }
    }
  }
  return places;
}

// A kind is element, attribute and part together, such as DrawBitmap.sourceRect#2. The result
// keeps the text's order and grows with the variety of fields, not with the recording's length.
std::vector<NumberPlace> firstPlaceOfEachKind(const std::vector<NumberPlace>& places) {
  std::vector<NumberPlace> first;
  std::set<std::string> seen;
  for (const NumberPlace& place : places)
    if (seen.insert(place.element + "." + place.attribute + "#" + std::to_string(place.part)).second)
      first.push_back(place);
  return first;
}

// The places must come from numberPlaces on this very text. Putting "nan" for "8" at offset 20
// moves all that follows by two, but the edits still to come lie before 20.
std::string withNumbers(const std::string& recording, std::vector<std::pair<NumberPlace, std::string>> edits) {
  // From the end backwards, so that earlier spans stay where they were.
  std::sort(edits.begin(), edits.end(), [](const auto& a, const auto& b) { return a.first.offset > b.first.offset; });
  std::string text = recording;
  size_t previous = std::string::npos;
  for (const auto& [place, number] : edits) {
    // Two edits of one place would overwrite each other with a stale length, so just one is
    // applied; the sort does not promise which.
    if (place.offset == previous) continue;
    text.replace(place.offset, place.length, number);
    previous = place.offset;
  }
  return text;
}

// Returns no verdict: a mutant passes when the process gets through it within the limits.
void loadAndPlayOnce(const char* backEnd, const std::string& recording) {
  // A child plays on one back end only: its factory is made once.
  static IPtr<IFactory2> factory = factoryNamed(backEnd);
  static IPtr<ResourceFactory> resources(new ResourceFactory());
  if (!factory) return;
  IDrawRecorderFactory* recorders = factory->getDrawRecorderFactory();
  IPtr<IDrawPlayer> player(recorders->createPlayer());
  IPtr<Core::MemoryStreamBase<>> stream = streamOf(recording);
  IPtr<IDrawData> data(recorders->loadDrawData(stream.get(), factory.get(), resources.get()));
  // Refusing the recording is an acceptable outcome, and there is nothing to play then.
  if (!data || !player) return;
  // Each item's text is made and released at once, so the formatting of the numbers is exercised
  // too.
  for (uint32 item = 0; item < data->getItemCount(); ++item) IPtr<IString> line(data->getItemText(item));
  IPtr<FakeTargetDevice> logging(new FakeTargetDevice());
  // Played twice, first into the fake device with clip rectangles shown, then through the back
  // end's own drawing.
  player->play(logging.get(), data.get(), 0xFFFFFFFFu, kPlayShowClipRects);
  drawnPixels(factory.get(), [&](IDrawDevice* device) { player->play(device, data.get(), 0xFFFFFFFFu, 0); });
}

uint64 environmentNumber(const wchar_t* name, uint64 fallback) {
  wchar_t text[32] = {};
  const DWORD n = GetEnvironmentVariableW(name, text, 32);
  // A result of 32 or more is the size the value would need, in which case the buffer holds no
  // usable text.
  if (n == 0 || n >= 32) return fallback;
  return std::wcstoull(text, nullptr, 10);
}

// False means that this process is no child. True means the child's work is over, also when the
// progress file could not be opened; the parent then finds that file empty and reports it.
bool runAsGuardedChild(const char* backEnd, const MutantSet& set) {
  wchar_t progressPath[MAX_PATH] = {};
  const DWORD n = GetEnvironmentVariableW(kProgressVariable, progressPath, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return false;
  const size_t first = size_t(environmentNumber(kChildVariable, 0));
  // An error dialog would hold the child until the time limit and hide its exit code.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(endAtOnce);
  HANDLE progress = CreateFileW(progressPath, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
  if (progress == INVALID_HANDLE_VALUE) return true;
  for (size_t i = first; i < set.count; ++i) {
    // Must come before the playing, so that a child that dies leaves the index of the mutant that
    // ended it.
    writeProgress(progress, std::to_string(i));
    loadAndPlayOnce(backEnd, set.text(i));
  }
  writeProgress(progress, "end");
  CloseHandle(progress);
  return true;
}

// Each round either stops or moves first past the failed mutant, so the loop ends. A mutant that
// ends its child is listed as a failure and not counted as played.
GuardedRun runGuarded(const char* backEnd, const std::string& name, const MutantSet& set,
                      const std::string& childArguments, size_t maxFailures) {
  GuardedRun run;
  const std::wstring directory = programDirectory() + L"\\hostile_mutants";
  CreateDirectoryW(directory.c_str(), nullptr);
  const std::wstring tag = fileSafe(name) + L"_" + fileSafe(backEnd);
  // The process id keeps test programs running side by side from sharing a progress file.
  const std::wstring progressPath =
      directory + L"\\progress_" + tag + L"_" + std::to_wstring(GetCurrentProcessId()) + L".txt";
  wchar_t program[MAX_PATH];
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  const std::wstring commandLine =
      L"\"" + std::wstring(program) + L"\" " + std::wstring(childArguments.begin(), childArguments.end());

  size_t first = 0;
  while (first < set.count && run.failures.size() < maxFailures) {
    // Emptied for every child, or the index left by the previous one could be taken for this
    // one's. The child opens only an existing file, so it must be made here.
    HANDLE created = CreateFileW(progressPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 CREATE_ALWAYS, 0, nullptr);
    if (created == INVALID_HANDLE_VALUE) {
      run.failures.push_back("cannot write " + narrow(progressPath));
      break;
    }
    CloseHandle(created);
    SetEnvironmentVariableW(kChildVariable, std::to_wstring(first).c_str());
    SetEnvironmentVariableW(kProgressVariable, progressPath.c_str());
    const ChildEnd end = runChild(commandLine, progressPath);
    // Cleared again, so that this process is not itself taken for a child later.
    SetEnvironmentVariableW(kChildVariable, nullptr);
    SetEnvironmentVariableW(kProgressVariable, nullptr);
    if (!end.started) {
      run.failures.push_back("the child process did not start");
      break;
    }
    const std::string progress = readProgress(progressPath);
    // All mutants from first on went through: with 12 mutants and first at 5, that adds 7. A
    // nonzero exit code then comes from the rest of the child's run.
    if (progress == "end" && end.reason.empty()) {
      run.played += set.count - first;
      if (end.exitCode != 0) run.failures.push_back("the child reported failures, exit code " + hex(end.exitCode));
      break;
    }
    // There is no index to go on from, and another child would start at the same mutant again, so
    // the run stops.
    if (progress.empty() || progress == "end") {
      run.failures.push_back("the child ended before its first mutant: " +
                             (end.reason.empty() ? "exit code " + hex(end.exitCode) : end.reason));
      break;
    }
    // With first at 5 and progress "9", mutants 5 to 8 count as played, 9 is the failure and the
    // next child starts at 10.
    const size_t index = size_t(std::strtoull(progress.c_str(), nullptr, 10));
    run.played += index - first;
    const std::wstring saved = directory + L"\\" + tag + L"_" + std::to_wstring(index) + L".xml";
    // The text is made anew in this process, so set.text must give the same text for an index here
    // as in the child.
    saveText(saved, set.text(index));
    run.failures.push_back("mutant " + std::to_string(index) + " on " + backEnd + " " +
                           (end.reason.empty() ? "ended the process, exit code " + hex(end.exitCode) : end.reason) +
                           "; saved as " + narrow(saved));
    first = index + 1;
  }
  // Only the progress file goes; the saved mutants stay for replaying.
  DeleteFileW(progressPath.c_str());
  return run;
}

}  // namespace TestSupport
}  // namespace Malvor
