// Recordings with the numbers that break platforms put into their numeric
// attributes, and a guarded run of such recordings: each back end loads and
// plays them in a child process under a memory limit, so that a crash, a
// hang or an allocation blow-up ends only the child and names the recording.
#pragma once

#include "foundation/ftypes.h"

#include <functional>
#include <string>
#include <vector>

namespace Malvor {
namespace TestSupport {

// nan, the infinities, the ends of double, a denormal float, both zeros,
// the ends of int32, a half beyond uint32 and a number beyond uint64.
const std::vector<std::string>& breakingNumbers();

// Where one number of one attribute stands in a recording: the element, the
// attribute, which of its parts (cut at "," and ";"), and the text span of
// the number.
struct NumberPlace {
  std::string element;
  std::string attribute;
  uint32 part;
  size_t offset;
  size_t length;
};

// The sample scene's recording saved with every field of every object, so
// that every numeric attribute of every class in it is present.
const std::string& recordingWithEveryField();

// Every number in the recording, in text order (Base64 and names left out).
std::vector<NumberPlace> numberPlaces(const std::string& recording);

// The first place of each (element, attribute, part).
std::vector<NumberPlace> firstPlaceOfEachKind(const std::vector<NumberPlace>& places);

// The recording with the numbers at the given places replaced.
std::string withNumbers(const std::string& recording, std::vector<std::pair<NumberPlace, std::string>> edits);

// A numbered set of recordings, made again alike in the child process.
struct MutantSet {
  size_t count = 0;
  std::function<std::string(size_t index)> text;
};

// Loads recording onto the factory of backEnd and plays it onto a logging
// device and onto a device-context device of that back end.
void loadAndPlayOnce(const char* backEnd, const std::string& recording);

// What happened to the run of a set.
struct GuardedRun {
  std::vector<std::string> failures;  // one line per mutant that failed, with the saved file
  size_t played = 0;                  // mutants the children got through
};

// Runs every mutant of the set on backEnd in child processes of this test
// program (started with childArguments, which select the calling test),
// each under a job object that limits its memory. A child that crashes,
// hangs on one mutant or grows past the limit is ended; its mutant is saved beside the program as
// hostile_mutants/<name>_<back end>_<index>.xml and reported, and a new child
// goes on after it. At most maxFailures are reported.
GuardedRun runGuarded(const char* backEnd, const std::string& name, const MutantSet& set,
                      const std::string& childArguments, size_t maxFailures = 8);

// In a child started by runGuarded: plays its share of the set and answers
// true; in the test runner itself answers false and does nothing.
bool runAsGuardedChild(const char* backEnd, const MutantSet& set);

// A whole number from the environment, else fallback.
uint64 environmentNumber(const wchar_t* name, uint64 fallback);

}  // namespace TestSupport
}  // namespace Malvor
