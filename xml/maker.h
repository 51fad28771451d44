// Makers and providers: how the toolkits obtain new instances of a service
// without knowing its class.
#pragma once

#include <memory>
#include <mutex>

namespace Malvor {
namespace Core {

// Makes new objects into out (an owning pointer).
template <class Out>
class IMaker {
 public:
  virtual void make(Out& out) = 0;
  virtual ~IMaker() {}
};

// Hands out the maker of one service.
template <class MakerInterface>
class ITProvider {
 public:
  virtual ~ITProvider() {}
  virtual MakerInterface* getMaker() = 0;
};

// Makes a new Impl into an IPtr<I>.
template <class Impl, class Out>
class Maker : public IMaker<Out> {
 public:
  void make(Out& out) override { out = new Impl; }
};

// A provider that creates its maker on first use and owns it.
template <class MakerInterface, class MakerImpl>
class DefaultProvider : public ITProvider<MakerInterface> {
 public:
  MakerInterface* getMaker() override {
    std::call_once(made, [this] { maker = std::make_unique<MakerImpl>(); });
    return maker.get();
  }

 private:
  std::once_flag made;
  std::unique_ptr<MakerImpl> maker;
};

}  // namespace Core
}  // namespace Malvor
