// A scalar animation as DirectComposition defines it: segments (cubic
// polynomials, sinusoids, repeats) at increasing offsets in seconds, closed
// by an optional end value; and the stand-in's IDCompositionAnimation that
// builds one.
#pragma once

#include "platform/dcomp/standin_object.h"

#include "platform/dcomp/dcomp_declarations.h"

#include <memory>
#include <optional>
#include <vector>

namespace Malvor {
namespace Platform {

class AnimationFunction {
 public:
  HRESULT addCubic(double beginOffset, float constant, float linear, float quadratic, float cubic);
  HRESULT addSinusoidal(double beginOffset, float bias, float amplitude, float frequency, float phaseDegrees);
  HRESULT addRepeat(double beginOffset, double durationToRepeat);
  HRESULT end(double endOffset, float endValue);
  void reset();
  void setAbsoluteBeginTime(double seconds) { absoluteBegin_ = seconds; }

  // The begin time set by SetAbsoluteBeginTime, if any.
  std::optional<double> absoluteBeginTime() const { return absoluteBegin_; }

  // The value `t` seconds after the function began (before the first
  // segment: that segment's first value; no segment at all: 0).
  float valueAt(double t) const;

 private:
  enum class Kind { cubic, sinusoidal, repeat, end };
  struct Segment {
    Kind kind;
    double begin;
    float a, b, c, d;  // cubic: coefficients; sinusoidal: bias, amplitude, frequency, phase; end: a
    double repeatDuration;
  };
  HRESULT append(const Segment& segment);
  double valueIn(double t, size_t count, int depth) const;

  std::vector<Segment> segments_;
  bool ended_ = false;
  std::optional<double> absoluteBegin_;
};

// A property that holds either a value or an animation (copied when it is
// set, started at the first composition that sees it).
class AnimatedValue {
 public:
  explicit AnimatedValue(float value = 0) : value_(value) {}
  void set(float value) {
    value_ = value;
    function_.reset();
  }
  void set(const AnimationFunction& function) {
    function_ = std::make_shared<AnimationFunction>(function);
    start_.reset();
  }
  float at(double now) const;
  bool animated() const { return function_ != nullptr; }

 private:
  float value_;
  std::shared_ptr<const AnimationFunction> function_;
  mutable std::optional<double> start_;
};

class StandInAnimation final : public IDCompositionAnimation, public IStandInObject {
 public:
  static constexpr StandInKind kKind = StandInKind::animation;

  const AnimationFunction& function() const { return function_; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return count_.addRef(); }
  ULONG STDMETHODCALLTYPE Release() override;
  StandInKind STDMETHODCALLTYPE standInKind() override { return kKind; }

  HRESULT STDMETHODCALLTYPE Reset() override;
  HRESULT STDMETHODCALLTYPE SetAbsoluteBeginTime(LARGE_INTEGER beginTime) override;
  HRESULT STDMETHODCALLTYPE AddCubic(double beginOffset, float constant, float linear, float quadratic,
                                     float cubic) override;
  HRESULT STDMETHODCALLTYPE AddSinusoidal(double beginOffset, float bias, float amplitude, float frequency,
                                          float phase) override;
  HRESULT STDMETHODCALLTYPE AddRepeat(double beginOffset, double durationToRepeat) override;
  HRESULT STDMETHODCALLTYPE End(double endOffset, float endValue) override;

 private:
  ComReferenceCount count_;
  AnimationFunction function_;
};

// The function of a stand-in animation, or null for anything else.
const AnimationFunction* animationFunctionOf(IDCompositionAnimation* animation);

}  // namespace Platform
}  // namespace Malvor
