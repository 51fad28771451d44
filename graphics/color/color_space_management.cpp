/*
 * Converts RGB colours between colour spaces given as packed descriptors of primaries, transfer
 * and range. convertColor() and convertColor8() read the descriptors from two colour space objects
 * and pass them to convert(), which expands limited range, decodes to linear light, applies a 3 x
 * 3 primaries matrix, encodes for the target and compresses the range again. PQ and HLG have their
 * own formulas and scale factors there; the other transfers share one parametric curve. Apart from
 * the descriptor in each ColorSpace object, no state is kept between calls.
 */
#include "graphics/color/color_space_management.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace Malvor {
namespace Graphics {
namespace ColorSpaceManagement {

namespace {

constexpr uint8 kTransferPq = 16;
constexpr uint8 kTransferHlg = 18;

// The same five fields serve both directions but are applied in opposite order: applyDecoding()
// scales and offsets before the power, applyEncoding() after it.
TransferParameters curve(float scale, float offset, float slope, float threshold, float exponent) {
  TransferParameters result;
  result.scale = scale;
  result.offset = offset;
  result.slope = slope;
  result.threshold = threshold;
  result.exponent = exponent;
  return result;
}

// With threshold 0 and slope 1, negative input passes through unchanged and the rest is raised to
// the exponent.
TransferParameters power(float exponent) { return curve(1.0f, 0.0f, 1.0f, 0.0f, exponent); }

bool isHdr(uint8 transferCode) { return transferCode == kTransferPq || transferCode == kTransferHlg; }

// Primaries codes that share one matrix.
enum class Gamut { bt709, bt2020, p3, bt470bg, bt470m, smpte170m, other };

Gamut gamutOf(uint8 code) {
  switch (code) {
    case 1: return Gamut::bt709;
    case 9: return Gamut::bt2020;
    case 11:
    case 12: return Gamut::p3;
    case 5: return Gamut::bt470bg;
    case 4: return Gamut::bt470m;
    case 6: return Gamut::smpte170m;
    // No table row uses other, so unknown primaries end up with the identity matrix.
    default: return Gamut::other;
  }
}

struct GamutConversion {
  Gamut to;
  Gamut from;
  PrimariesMatrix matrix;
};

constexpr GamutConversion kGamutConversions[] = {
    {Gamut::bt709, Gamut::bt2020,
     {{{1.660491f, -0.587641f, -0.072850f}, {-0.124550f, 1.132900f, -0.008349f}, {-0.018151f, -0.100579f, 1.118730f}}}},
    {Gamut::bt709, Gamut::p3,
     {{{1.224940f, -0.224940f, 0.0f}, {-0.042057f, 1.042057f, 0.0f}, {-0.019638f, -0.078636f, 1.098274f}}}},
    {Gamut::bt709, Gamut::bt470bg,
     {{{1.044043f, -0.044043f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.011793f, 0.988207f}}}},
    {Gamut::bt709, Gamut::bt470m,
     {{{1.485962f, -0.403434f, -0.082527f}, {-0.025114f, 0.954166f, 0.070948f}, {-0.027216f, -0.044063f, 1.071279f}}}},
    {Gamut::bt2020, Gamut::bt709,
     {{{0.627404f, 0.329283f, 0.043313f}, {0.069097f, 0.919540f, 0.011362f}, {0.016391f, 0.088013f, 0.895595f}}}},
    {Gamut::bt2020, Gamut::p3,
     {{{0.753833f, 0.198597f, 0.047570f}, {0.045744f, 0.941777f, 0.012479f}, {-0.001210f, 0.017602f, 0.983609f}}}},
    {Gamut::bt2020, Gamut::bt470bg,
     {{{0.655037f, 0.302161f, 0.042802f}, {0.072141f, 0.916631f, 0.011228f}, {0.017113f, 0.097853f, 0.885033f}}}},
    {Gamut::bt2020, Gamut::bt470m,
     {{{0.922850f, 0.059166f, 0.017985f}, {0.079274f, 0.849017f, 0.071709f}, {-0.002228f, 0.037904f, 0.964324f}}}},
    {Gamut::p3, Gamut::bt709,
     {{{0.822462f, 0.177538f, 0.0f}, {0.033194f, 0.966806f, 0.0f}, {0.017083f, 0.072397f, 0.910520f}}}},
    {Gamut::p3, Gamut::bt2020,
     {{{1.343578f, -0.282180f, -0.061399f}, {-0.065297f, 1.075788f, -0.010490f}, {0.002822f, -0.019598f, 1.016777f}}}},
    {Gamut::p3, Gamut::bt470bg,
     {{{0.858686f, 0.141314f, 0.0f}, {0.034656f, 0.965344f, 0.0f}, {0.017835f, 0.082383f, 0.899782f}}}},
    {Gamut::p3, Gamut::bt470m,
     {{{1.217688f, -0.162409f, -0.055279f}, {0.025045f, 0.909101f, 0.065854f}, {-0.001215f, 0.022067f, 0.979147f}}}},
    // SMPTE 170M keeps the SMPTE C primaries (D65), not those of System M.
    {Gamut::bt709, Gamut::smpte170m,
     {{{0.939542f, 0.050181f, 0.010277f}, {0.017772f, 0.965793f, 0.016435f}, {-0.001622f, -0.004370f, 1.005991f}}}},
    {Gamut::bt2020, Gamut::smpte170m,
     {{{0.595254f, 0.349314f, 0.055432f}, {0.081244f, 0.891503f, 0.027253f}, {0.015512f, 0.081912f, 0.902576f}}}},
    {Gamut::p3, Gamut::smpte170m,
     {{{0.775893f, 0.212737f, 0.011370f}, {0.048370f, 0.935400f, 0.016230f}, {0.015860f, 0.066799f, 0.917341f}}}},
};

constexpr PrimariesMatrix kIdentity = {{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};

constexpr float kLimitedOffset = 0.0627451f;  // 16 / 255
constexpr float kLimitedScale = 1.1643835f;   // 255 / 219

// The weights add up to 1, so a grey has its own value as luma.
float bt2020Luma(const float rgb[3]) { return 0.2627f * rgb[0] + 0.678f * rgb[1] + 0.0593f * rgb[2]; }

// The PQ encoding (0.8359375 + 18.8515625 p) / (1 + 18.6875 p), rewritten as 1 plus a small
// fraction. Input must not be negative; convert() clamps it first.
float pqInverseEotf(float c) {
  // Without this, zero would come out as a tiny positive value, since the base is then 0.8359375
  // and not 0.
  if (c == 0.0f)
    return 0.0f;
  float p = std::pow(c, 0.15930176f);
  return std::pow((p * 0.1640625f - 0.1640625f) / (p * 18.6875f + 1.0f) + 1.0f, 78.84375f);
}

}  // namespace

TransferParameters getTransferParameters(ColorSpaceDescriptor descriptor, bool encode) {
  uint8 code = transfer(descriptor);
  uint8 rangeCode = range(descriptor);
  // Range codes 4 and 5 give the transfer codes other curves: code 1 is piecewise here but a plain
  // 2.4 power in the table below.
  if (rangeCode == 4 || rangeCode == 5) {
    switch (code) {
      // The two directions meet at the threshold: encoding 0.018 by the slope 4.5 gives 0.081,
      // where decoding leaves its linear part.
      case 1:
        return encode ? curve(1.099f, 0.09008187f, 4.5f, 0.018000001f, 0.45f)
                      : curve(0.9099181f, 0.09008187f, 0.2222222f, 0.081f, 2.2222223f);
      case 6: return power(encode ? 0.51063836f : 1.9583331f);
      case 4: return power(encode ? 0.75f : 1.3333334f);
      default: return power(1.0f);
    }
  }
  // convert() handles 16 and 18 on its own paths and does not ask for their curves here.
  switch (code) {
    case 1:
    case 6:
    case 7:
    case 14:
    case 15:
    case 18: return power(encode ? 0.41666666f : 2.4f);
    case 13:
      return encode ? curve(1.0548522f, 0.051999986f, 12.92f, 0.003130805f, 0.41666666f)
                    : curve(0.948f, 0.051999986f, 0.07739938f, 0.04045f, 2.4f);
    case 4: return power(encode ? 0.45454544f : 2.2f);
    case 5: return power(encode ? 0.35714287f : 2.8f);
    case 17: return power(encode ? 0.3846154f : 2.6f);
    default: return power(1.0f);
  }
}

PrimariesMatrix getPrimariesMatrix(ColorSpaceDescriptor from, ColorSpaceDescriptor to) {
  // Compares the raw codes, so equal codes that gamutOf() does not know also count as the same
  // primaries.
  if (primaries(from) == primaries(to))
    return kIdentity;
  Gamut source = gamutOf(primaries(from));
  Gamut target = gamutOf(primaries(to));
  for (const GamutConversion& conversion : kGamutConversions) {
    if (conversion.to == target && conversion.from == source)
      return conversion.matrix;
  }
  // Reached for pairs without a row, such as a target of code 5, and for codes 11 and 12, which
  // share one gamut; the colour then keeps its components.
  return kIdentity;
}

float applyDecoding(const TransferParameters& curve, float c) {
  if (c < curve.threshold)
    return c * curve.slope;
  // fabs keeps the base from going negative, where a fractional exponent would give NaN.
  return std::pow(std::fabs(c * curve.scale + curve.offset), curve.exponent);
}

float applyEncoding(const TransferParameters& curve, float c) {
  if (c < curve.threshold)
    return c * curve.slope;
  return (std::pow(std::fabs(c), curve.exponent) - curve.offset) * curve.scale;
}

float pqEotf(float c) {
  if (c <= 0.0f)
    return 0.0f;
  // The floor on c and the two limits below keep the base non-negative and the divisor above zero.
  // For c = 1, p is 1 and the quotient is 0.1640625 / 0.1640625 = 1.
  float p = std::pow(std::max(c, 1e-7f), 0.012683313f);
  return std::pow(std::max(p - 0.8359375f, 0.0f) / std::max(18.8515625f - 18.6875f * p, 1.1754944e-38f), 6.277395f);
}

float hlgInverseOetf(float c) {
  c = std::max(c, 0.0f);
  // Both branches meet at 0.5, which gives 0.25 / 3 = 1/12; a signal of 1 gives about 1.
  if (c > 0.5f)
    return (std::exp((c - 0.5599107f) / 0.17883277f) + 0.28466892f) / 12.0f;
  return c * c / 3.0f;
}

float hlgOetf(float c) {
  // The exponent 1 / 1.2 undoes the 1.2 power that toneMap() applies for HDR targets, so this is
  // more than the bare HLG curve.
  float e = c >= 0.0f ? std::pow(c, 0.8333333f) : c;
  e = std::max(e, 0.0f);
  if (e > 0.083333336f)
    return 0.17883277f * std::log(12.0f * e - 0.28466892f) + 0.5599107f;
  return std::sqrt(3.0f * e);
}

// Replaces an HLG signal in place by linear light scaled for the target. The primaries are still
// the source's; convert() applies the matrix afterwards.
void toneMap(uint8 targetTransfer, float rgb[3]) {
  float light[3];
  for (int i = 0; i < 3; ++i)
    light[i] = hlgInverseOetf(rgb[i]);
  // HDR targets share a scale on which HLG's peak is 10 and PQ's is 100. HLG 1.0 becomes 10, which
  // convert() multiplies by 0.1 for HLG or by 0.01 for PQ.
  if (isHdr(targetTransfer)) {
    for (int i = 0; i < 3; ++i)
      rgb[i] = (light[i] < 0.0f ? light[i] : std::pow(light[i], 1.2f)) * 10.0f;
    return;
  }
  float luma = bt2020Luma(light);
  // Clamped because the three pieces below are meant for 0 to 1; they nearly meet at their joints
  // and map 1 to 1.
  double x = std::clamp(double(luma), 0.0, 1.0);
  double mapped;
  if (x <= 0.7399)
    mapped = 1.077 * x;
  else if (x < 0.9909)
    mapped = 2.7811 * x - 1.151 * x * x - 0.6302;
  else
    mapped = 0.5 * x + 0.5;
  // One common factor for the three channels keeps their ratios. A grey of 0.5 maps to 0.5385 and
  // comes out as about 0.592; luma of zero or less gives black instead of a division by zero.
  for (int i = 0; i < 3; ++i)
    rgb[i] = luma > 0.0f ? float(mapped) * 1.1f * light[i] / luma : 0.0f;
}

ResultCode convert(ColorSpaceDescriptor from, ColorSpaceDescriptor to, const float in[4], float out[4]) {
  // Masks out bits 16 to 23, so spaces that differ just there copy the colour exactly, without
  // rounding from a round trip.
  constexpr ColorSpaceDescriptor kWithoutMatrix = 0xFF00FFFFu;
  if ((from & kWithoutMatrix) == (to & kWithoutMatrix)) {
    std::copy(in, in + 4, out);
    return S_OK;
  }
  uint8 sourceTransfer = transfer(from);
  uint8 targetTransfer = transfer(to);
  float rgb[3] = {in[0], in[1], in[2]};
  // Maps 16/255 to 0 and 235/255 to 1; codes below 16 become negative and are not clamped here.
  if (isLimitedRange(from)) {
    for (float& c : rgb)
      c = (c - kLimitedOffset) * kLimitedScale;
  }

  if (sourceTransfer == kTransferPq) {
    for (float& c : rgb)
      c = pqEotf(c);
    if (isHdr(targetTransfer)) {
      for (float& c : rgb)
        c *= 100.0f;
    } else {
      for (float& c : rgb)
        c *= 50.0f;
      // Taken before the loop changes rgb. The added 1 keeps the divisor at 1 or more and
      // compresses highlights: a grey of linear 0.01 becomes 0.5, then 0.5 / 1.5 / 1.1, about
      // 0.303.
      float luma = bt2020Luma(rgb) + 1.0f;
      for (float& c : rgb)
        c = c / luma / 1.1f;
    }
  } else if (sourceTransfer == kTransferHlg) {
    toneMap(targetTransfer, rgb);
  } else {
    TransferParameters decoding = getTransferParameters(from, false);
    for (float& c : rgb)
      c = applyDecoding(decoding, c);
  }

  // The matrix holds for linear light only, so it comes after decoding and before encoding.
  PrimariesMatrix matrix = getPrimariesMatrix(from, to);
  float mapped[3];
  for (int row = 0; row < 3; ++row)
    mapped[row] = matrix.m[row][0] * rgb[0] + matrix.m[row][1] * rgb[1] + matrix.m[row][2] * rgb[2];

  if (targetTransfer == kTransferPq) {
    // 0.01 undoes the HDR scale; 0.0203 places SDR white at 203 of PQ's 10000 cd/m². The matrix
    // can produce negative components, which the clamp below keeps out of pow.
    float k = isHdr(sourceTransfer) ? 0.01f : 0.0203f;
    for (float& c : mapped)
      c = pqInverseEotf(std::max(c * k, 0.0f));
  } else if (targetTransfer == kTransferHlg) {
    float k = 0.1f;
    if (!isHdr(sourceTransfer)) {
      // The factor depends on luma but is common to the channels, so hue is kept. SDR white gets k
      // = 0.203, which hlgOetf() turns into a signal of about 0.75.
      float luma = bt2020Luma(mapped);
      k = luma > 0.0f ? float(0.203 * std::pow(double(luma), 1.16) / double(luma)) : 0.1f;
    }
    for (float& c : mapped)
      c = hlgOetf(c * k);
  } else {
    TransferParameters encoding = getTransferParameters(to, true);
    for (float& c : mapped)
      c = applyEncoding(encoding, c);
  }

  if (isLimitedRange(to)) {
    for (float& c : mapped)
      c = c / kLimitedScale + kLimitedOffset;
  }
  out[0] = mapped[0];
  out[1] = mapped[1];
  out[2] = mapped[2];
  // Alpha skips the curves, the matrix and the range conversion.
  out[3] = in[3];
  return S_OK;
}

IColorspace* createColorSpace(const ColorSpaceDescriptor* descriptor) {
  if (!descriptor)
    return nullptr;
  return new (std::nothrow) ColorSpace(*descriptor);
}

namespace {

// False for a null object or a failed read; the callers then answer S_FALSE and leave their output
// unwritten.
bool readDescriptors(IColorspace* from, IColorspace* to, ColorSpaceDescriptor& source,
                     ColorSpaceDescriptor& target) {
  return from && to && from->getColorspace(&source) == S_OK && to->getColorspace(&target) == S_OK;
}

}  // namespace

ResultCode convertColor(IColorspace* from, IColorspace* to, const float in[4], float out[4]) {
  if (!in || !out)
    return E_INVALIDARG;
  ColorSpaceDescriptor source = 0;
  ColorSpaceDescriptor target = 0;
  if (!readDescriptors(from, to, source, target))
    return S_FALSE;
  return convert(source, target, in, out);
}

ResultCode convertColor8(IColorspace* from, IColorspace* to, const uint32* in, uint32* out) {
  if (!in || !out)
    return E_INVALIDARG;
  ColorSpaceDescriptor source = 0;
  ColorSpaceDescriptor target = 0;
  if (!readDescriptors(from, to, source, target))
    return S_FALSE;
  uint32 packed = *in;
  // Red is in bits 16 to 23, green in 8 to 15, blue in 0 to 7 and alpha on top. The result takes
  // alpha from the packed input, so it cannot be changed by rounding.
  float color[4] = {float((packed >> 16) & 0xFF) / 255.0f, float((packed >> 8) & 0xFF) / 255.0f,
                    float(packed & 0xFF) / 255.0f, float(packed >> 24) / 255.0f};
  float converted[4];
  convert(source, target, color, converted);
  uint32 result = packed & 0xFF000000u;
  for (int i = 0; i < 3; ++i) {
    float scaled = std::round(converted[i] * 255.0f);
    // The limits are tested before the cast because converting an out-of-range float to uint32 is
    // undefined. 0.5 scales to 127.5 and rounds to 128.
    uint32 channel = scaled >= 255.0f ? 255u : scaled > 0.0f ? uint32(scaled) : 0u;  // NaN gives 0
    result |= channel << (16 - 8 * i);
  }
  *out = result;
  return S_OK;
}

ResultCode ColorSpace::getColorspace(ColorSpaceDescriptor* out) {
  if (!out)
    return E_INVALIDARG;
  *out = descriptor;
  return S_OK;
}

ResultCode ColorSpace::setColorspace(const ColorSpaceDescriptor* in) {
  if (!in)
    return E_INVALIDARG;
  // Later conversions use the new value at once, since they read the descriptor on each call.
  descriptor = *in;
  return S_OK;
}

}  // namespace ColorSpaceManagement
}  // namespace Graphics
}  // namespace Malvor
