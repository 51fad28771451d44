// Recordings with the numbers that break platforms (non-finite values, the
// ends of double, float and the integer types) in their numeric attributes:
// every back end loads and plays each one, in a child process under a memory
// limit, without a crash, a hang or an allocation blow-up. A mutant that
// fails is saved beside the test program and its path reported.
//
// tools/hostile-replay runs the random kind with far more mutants.
#include "tests/graphics/recorder/hostile_number_mutants.h"
#include "tests/graphics/recorder/recorder_support.h"

#include "tests/support/source_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>

using namespace Malvor;
using namespace Malvor::TestSupport;

namespace {

const char* const kBackEnds[] = {"DComp", "D2D", "GDI", "GDI+"};

std::string suffixOf(const char* backEnd) {
  std::string name;
  for (const char* c = backEnd; *c; ++c) name += *c == '+' ? std::string("Plus") : std::string(1, *c);
  return name;
}

class HostileNumberMutants : public ::testing::TestWithParam<const char*> {
 protected:
  // The arguments that run this very test in a child, where a crash must
  // end the process.
  static std::string thisTest() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name() +
           " --gtest_catch_exceptions=0";
  }

  void runSet(const std::string& name, const MutantSet& set) {
    if (runAsGuardedChild(GetParam(), set)) return;
    ASSERT_GT(set.count, 0u);
    const GuardedRun run = runGuarded(GetParam(), name, set, thisTest());
    for (const std::string& failure : run.failures) ADD_FAILURE() << failure;
    EXPECT_EQ(run.played + run.failures.size(), set.count);
  }
};

// Each number of the list in each numeric part of each attribute of each
// class. A mutant holds one number in a few parts far apart in the
// recording, which keeps the run short; a device refuses what it cannot draw
// and goes on, so each part is still tried.
constexpr size_t kPartsPerMutant = 4;

MutantSet everyNumberInEveryPart() {
  const std::string& recording = recordingWithEveryField();
  static const std::vector<NumberPlace> kinds = firstPlaceOfEachKind(numberPlaces(recording));
  const std::vector<std::string>& numbers = breakingNumbers();
  const size_t groups = (kinds.size() + kPartsPerMutant - 1) / kPartsPerMutant;
  MutantSet set;
  set.count = groups * numbers.size();
  set.text = [&recording, &numbers, groups](size_t i) {
    const size_t group = i / numbers.size();
    std::vector<std::pair<NumberPlace, std::string>> edits;
    for (size_t k = group; k < kinds.size(); k += groups) edits.emplace_back(kinds[k], numbers[i % numbers.size()]);
    return withNumbers(recording, std::move(edits));
  };
  return set;
}

// Several numbers at once, anywhere, each mutant from its own seed so that a
// child can make any one of them alone.
MutantSet randomNumbersAnywhere(uint64 seed, size_t count) {
  const std::string& recording = recordingWithEveryField();
  static const std::vector<NumberPlace> places = numberPlaces(recording);
  const std::vector<std::string>& numbers = breakingNumbers();
  MutantSet set;
  set.count = count;
  set.text = [&recording, &numbers, seed](size_t i) {
    std::seed_seq sequence{uint32(seed), uint32(seed >> 32), uint32(i), uint32(uint64(i) >> 32)};
    std::mt19937 random(sequence);
    std::vector<std::pair<NumberPlace, std::string>> edits;
    for (int n = 1 + int(random() % 4); n > 0; --n)
      edits.emplace_back(places[random() % places.size()], numbers[random() % numbers.size()]);
    return withNumbers(recording, std::move(edits));
  };
  return set;
}

// The names of the files in tests/graphics/recorder/data/hostile_mutants.
std::vector<std::string> savedMutants() {
  std::vector<std::string> names;
  const std::wstring directory = TestSupport::dataFilePath("tests/graphics/recorder/data/hostile_mutants/");
  if (directory.empty()) return names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((directory + L"*.xml").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    std::string name;
    for (const wchar_t* c = found.cFileName; *c; ++c) name += char(*c);  // the fixtures' names are ASCII
    names.push_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST(HostileNumberPlaces, EveryNumericPartOfTheRecordingIsFoundAndReplaced) {
  const std::string recording = "<?xml version=\"1.0\"?>\n<A size=\"1,2.5\" name=\"7\">\n\t<B style=\"cap=butt;join=miter;"
                                "miterLimit=4\" data=\"9AB=\" color=\"-1,0,nan,inf\" flag=\"true\" />\n</A>\n";
  const std::vector<NumberPlace> places = numberPlaces(recording);
  std::vector<std::string> found;
  for (const NumberPlace& p : places)
    found.push_back(p.element + "." + p.attribute + "#" + std::to_string(p.part) + "=" +
                    recording.substr(p.offset, p.length));
  EXPECT_EQ(found, (std::vector<std::string>{"A.size#0=1", "A.size#1=2.5", "B.style#2=4", "B.color#0=-1",
                                             "B.color#1=0", "B.color#2=nan", "B.color#3=inf"}));
  EXPECT_EQ(withNumbers(recording, {{places[1], "-inf"}, {places[0], "1e308"}, {places[2], "0"}}),
            "<?xml version=\"1.0\"?>\n<A size=\"1e308,-inf\" name=\"7\">\n\t<B style=\"cap=butt;join=miter;"
            "miterLimit=0\" data=\"9AB=\" color=\"-1,0,nan,inf\" flag=\"true\" />\n</A>\n");

  // The recording of the tests holds every field, defaults included: a
  // command's identity matrix and the first resource's index are there too.
  const std::vector<NumberPlace> kinds = firstPlaceOfEachKind(numberPlaces(recordingWithEveryField()));
  auto has = [&](const char* element, const char* attribute) {
    return std::any_of(kinds.begin(), kinds.end(),
                       [&](const NumberPlace& p) { return p.element == element && p.attribute == attribute; });
  };
  EXPECT_TRUE(has("ConcatTransformMatrix", "matrix"));
  EXPECT_TRUE(has("SetPenWidth", "width"));
  EXPECT_TRUE(has("DrawEllipse", "rect"));
  EXPECT_TRUE(has("DrawPath", "matrix"));
  EXPECT_TRUE(has("Font", "resID"));
  EXPECT_TRUE(has("GraphicsPathLine", "to"));
  EXPECT_TRUE(has("LineStyleDesc", "style"));
}

TEST_P(HostileNumberMutants, EveryBreakingNumberInEveryNumericPart) { runSet("every_part", everyNumberInEveryPart()); }

// A fixed seed here; the hand-started long run sets its own seed and count.
TEST_P(HostileNumberMutants, SeveralBreakingNumbersAnywhere) {
  const uint64 seed = environmentNumber(L"DRAWLITH_HOSTILE_SEED", 29);
  runSet("random_" + std::to_string(seed),
         randomNumbersAnywhere(seed, size_t(environmentNumber(L"DRAWLITH_HOSTILE_MUTANTS", 200))));
}

// Mutants that once took a back end down, kept as files: every back end
// plays each of them.
TEST_P(HostileNumberMutants, SavedMutantsPlayWithoutHarm) {
  static const std::vector<std::string> files = savedMutants();
  ASSERT_FALSE(files.empty());
  MutantSet set;
  set.count = files.size();
  set.text = [](size_t i) { return dataFile("hostile_mutants/" + files[i]); };
  runSet("saved", set);
}

INSTANTIATE_TEST_SUITE_P(BackEnds, HostileNumberMutants, ::testing::ValuesIn(kBackEnds),
                         [](const ::testing::TestParamInfo<const char*>& info) { return suffixOf(info.param); });
