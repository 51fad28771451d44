/*
 * Tests LazyMember, which makes its object on the first get() and returns the same pointer
 * afterwards. The creator passed to get() counts its calls, and Member counts its living
 * instances, so a second creation or a lost reference shows up. The later tests call get() from
 * several threads at once.
 */
#include "graphics/common/lazy_member.h"

#include "foundation/funknown.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace Malvor;
using namespace Malvor::Graphics;

namespace {

// Atomic because members are made on different threads. The tests compare it with absolute
// numbers, so each must leave it at zero.
std::atomic<int> liveMembers{0};

class Member : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<FUnknown>> {
 public:
  Member() { ++liveMembers; }
  ~Member() override { --liveMembers; }
};

}  // namespace

TEST(LazyMember, FirstRequestMakesTheMemberLaterOnesReuseIt) {
  int made = 0;
  auto create = [&] {
    ++made;
    return new Member;
  };
  {
    LazyMember<FUnknown> lazy;
    FUnknown* first = lazy.get(create);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, lazy.get(create));
    EXPECT_EQ(1, made);
    EXPECT_EQ(1, liveMembers);
  }
  EXPECT_EQ(0, liveMembers);  // the holder's one reference went with it
}

TEST(LazyMember, NullFromTheCreatorIsKept) {
  int made = 0;
  LazyMember<FUnknown> lazy;
  EXPECT_EQ(nullptr, lazy.get([&] {
    ++made;
    return static_cast<FUnknown*>(nullptr);
  }));
  // A null result settles the matter: this creator could supply a member but must not be called.
  EXPECT_EQ(nullptr, lazy.get([&] {
    ++made;
    return static_cast<FUnknown*>(new Member);
  }));
  EXPECT_EQ(1, made);
  EXPECT_EQ(0, liveMembers);
}

TEST(LazyMember, TwoThreadsRacingGetOneObjectMadeOnce) {
  for (int round = 0; round < 20; ++round) {
    LazyMember<FUnknown> lazy;
    std::atomic<int> made{0};
    std::atomic<bool> creating{false};
    // made is raised before creating is set, so the waiting main thread starts the loser after the
    // first creation has begun. The sleep keeps that creation open long enough for the two calls
    // to overlap.
    auto slowCreate = [&] {
      ++made;
      creating = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      return static_cast<FUnknown*>(new Member);
    };

    FUnknown* fromWinner = nullptr;
    FUnknown* fromLoser = nullptr;
    std::thread winner([&] { fromWinner = lazy.get(slowCreate); });
    // The second caller arrives while the first is still making the member.
    while (!creating) std::this_thread::yield();
    std::thread loser([&] { fromLoser = lazy.get(slowCreate); });
    winner.join();
    loser.join();

    ASSERT_NE(nullptr, fromWinner);
    EXPECT_EQ(fromWinner, fromLoser);
    EXPECT_EQ(1, made);
    EXPECT_EQ(1, liveMembers);
  }
  EXPECT_EQ(0, liveMembers);
}

TEST(LazyMember, ManyThreadsStartingTogetherGetOneObject) {
  LazyMember<FUnknown> lazy;
  std::atomic<int> made{0};
  std::atomic<bool> go{false};
  FUnknown* seen[8] = {};
  std::thread threads[8];
  for (int i = 0; i < 8; ++i)
    threads[i] = std::thread([&, i] {
      while (!go) std::this_thread::yield();
      seen[i] = lazy.get([&] {
        ++made;
        return static_cast<FUnknown*>(new Member);
      });
    });
  go = true;
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(1, made);
  for (FUnknown* p : seen) EXPECT_EQ(seen[0], p);
}
