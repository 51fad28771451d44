/*
 * Builds a scalar function of time from segments with strictly increasing begin offsets and
 * evaluates it at a given second. The add methods check their own numbers and then go through
 * append, which guards the order and refuses additions once the function is closed. Evaluation
 * picks the last segment already begun and computes from the time local to it. AnimatedValue
 * shares a stored function and fixes its start on the first read, while the COM class forwards its
 * calls to the function it owns.
 */
#include "platform/dcomp/animation_function.h"

#include <cmath>
#include <new>

namespace Malvor {
namespace Platform {

namespace {

constexpr double kPi = 3.14159265358979323846;

bool finite(double v) { return std::isfinite(v); }

}  // namespace

// After a successful end, each addition fails with E_UNEXPECTED until reset. An equal begin is
// refused like an earlier one, because valueIn stops its search at the first segment that begins
// later than t.
HRESULT AnimationFunction::append(const Segment& segment) {
  if (ended_) return E_UNEXPECTED;
  if (!finite(segment.begin) || segment.begin < 0) return E_INVALIDARG;
  if (!segments_.empty() && segment.begin <= segments_.back().begin) return E_INVALIDARG;
  try {
    segments_.push_back(segment);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT AnimationFunction::addCubic(double beginOffset, float constant, float linear, float quadratic, float cubic) {
  if (!finite(constant) || !finite(linear) || !finite(quadratic) || !finite(cubic)) return E_INVALIDARG;
  return append({Kind::cubic, beginOffset, constant, linear, quadratic, cubic, 0});
}

HRESULT AnimationFunction::addSinusoidal(double beginOffset, float bias, float amplitude, float frequency,
                                         float phaseDegrees) {
  if (!finite(bias) || !finite(amplitude) || !finite(frequency) || !finite(phaseDegrees)) return E_INVALIDARG;
  return append({Kind::sinusoidal, beginOffset, bias, amplitude, frequency, phaseDegrees, 0});
}

HRESULT AnimationFunction::addRepeat(double beginOffset, double durationToRepeat) {
  if (!finite(durationToRepeat) || durationToRepeat <= 0 || segments_.empty()) return E_INVALIDARG;
  // The replayed stretch may not reach back before offset 0. A NaN beginOffset slips through this
  // comparison and is refused by append.
  if (durationToRepeat > beginOffset) return E_INVALIDARG;
  return append({Kind::repeat, beginOffset, 0, 0, 0, 0, durationToRepeat});
}

HRESULT AnimationFunction::end(double endOffset, float endValue) {
  if (segments_.empty()) return E_INVALIDARG;
  if (!finite(endValue)) return E_INVALIDARG;
  HRESULT hr = append({Kind::end, endOffset, endValue, 0, 0, 0, 0});
  if (SUCCEEDED(hr)) ended_ = true;
  return hr;
}

void AnimationFunction::reset() {
  segments_.clear();
  ended_ = false;
  absoluteBegin_.reset();
}

float AnimationFunction::valueAt(double t) const { return float(valueIn(t, segments_.size(), 0)); }

// Looks only at the first count segments. A repeat passes its own index as count, so it replays
// what came before it and never itself. With a repeat at 2 of duration 1, t = 3.25 gives local
// 1.25, remainder 0.25, and reads the earlier segments at 1.25.
double AnimationFunction::valueIn(double t, size_t count, int depth) const {
  if (count == 0) return 0;
  size_t index = 0;
  while (index + 1 < count && segments_[index + 1].begin <= t) ++index;
  const Segment& s = segments_[index];
  double local = t < s.begin ? 0 : t - s.begin;
  switch (s.kind) {
    case Kind::cubic:
      return s.a + local * (s.b + local * (s.c + local * s.d));
    case Kind::sinusoidal:
      // Frequency counts cycles per second and phase is in degrees: frequency 0.5 and phase 90 at
      // local 1 give sin(270 degrees) = -1, so bias minus amplitude.
      return s.a + s.b * std::sin(2 * kPi * s.c * local + s.d * kPi / 180);
    case Kind::end:
      return s.a;
    case Kind::repeat:
      // Repeats the stretch just before it; bounded so that a chain of
      // repeats cannot recurse without end.
      if (depth > 32) return 0;
      return valueIn(s.begin - s.repeatDuration + std::fmod(local, s.repeatDuration), index, depth + 1);
  }
  return 0;
}

float AnimatedValue::at(double now) const {
  if (!function_) return value_;
  // An absolute begin time wins over now, so the first read may already land in the middle of the
  // function. Later reads keep this start.
  if (!start_) start_ = function_->absoluteBeginTime().value_or(now);
  // A polynomial far past its begin may leave the range of float.
  float value = function_->valueAt(now - *start_);
  return std::isfinite(value) ? value : 0;
}

HRESULT StandInAnimation::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // IUnknown is answered through one fixed base, since COM identity requires the same pointer for
  // every such query.
  if (iid == __uuidof(IUnknown) || iid == __uuidof(IDCompositionAnimation))
    return answerInterface(static_cast<IDCompositionAnimation*>(this), out);
  if (iid == __uuidof(IStandInObject)) return answerInterface(static_cast<IStandInObject*>(this), out);
  return E_NOINTERFACE;
}

ULONG StandInAnimation::Release() {
  // The count is kept in a local because count_ is destroyed together with the object.
  ULONG left = count_.release();
  if (left == 0) delete this;
  return left;
}

HRESULT StandInAnimation::Reset() {
  function_.reset();
  return S_OK;
}

HRESULT StandInAnimation::SetAbsoluteBeginTime(LARGE_INTEGER beginTime) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  // Turns counter ticks into seconds, the unit of the segment offsets: 25000000 ticks at a
  // frequency of 10000000 give 2.5.
  function_.setAbsoluteBeginTime(double(beginTime.QuadPart) / double(frequency.QuadPart));
  return S_OK;
}

HRESULT StandInAnimation::AddCubic(double beginOffset, float constant, float linear, float quadratic, float cubic) {
  return function_.addCubic(beginOffset, constant, linear, quadratic, cubic);
}

HRESULT StandInAnimation::AddSinusoidal(double beginOffset, float bias, float amplitude, float frequency,
                                        float phase) {
  return function_.addSinusoidal(beginOffset, bias, amplitude, frequency, phase);
}

HRESULT StandInAnimation::AddRepeat(double beginOffset, double durationToRepeat) {
  return function_.addRepeat(beginOffset, durationToRepeat);
}

HRESULT StandInAnimation::End(double endOffset, float endValue) { return function_.end(endOffset, endValue); }

const AnimationFunction* animationFunctionOf(IDCompositionAnimation* animation) {
  StandInAnimation* own = standInCast<StandInAnimation>(animation);
  // The result points into the animation object, so it must not be used after that object is
  // released.
  return own ? &own->function() : nullptr;
}

}  // namespace Platform
}  // namespace Malvor
