// Pixel shaders of the YCbCr effect: Y'CbCr (or R'G'B') samples to
// premultiplied RGBA with range expansion, the source matrix and colour
// management between a source and a target colour space. The constant
// buffer is the effect's, value for value; the inputs follow the Direct2D
// effect convention (one texture and sampler per input, texel coordinates per
// input), which the Direct3D stand-in feeds too.
//
// Compiled once per variant: YCBCR_INPUTS 1 (one packed input) or 2 (a luma
// and an interleaved chroma plane), YCBCR_MODE 1 (SDR curves, or none when
// the buffer's mode is 0), 2 (HLG source) or 3 (PQ source). Every variant
// encodes for the target's transfer: its curve record, or PQ or HLG.
// Written for the plainest HLSL compilers: no helper functions, no
// ternaries, only the intrinsics every compiler has.

cbuffer YCbCrConstants : register(b0)
{
    float4 yColumn;       // Y contribution to R, G, B
    float4 cbColumn;      // Cb contribution to R, G, B
    float4 crColumn;      // Cr contribution to R, G, B
    float4 inputOffsets;  // added to Y, Cb, Cr before the matrix
    float4 gamutRows[3];  // row i holds column i of the primaries matrix
    float4 decodeCurve;   // scale, offset, slope, threshold
    float4 decodeExtra;   // exponent
    float4 encodeCurve;   // scale, offset, slope, threshold
    float4 encodeExtra;   // exponent
    float targetAlpha;
    uint mode;            // 0 no colour management, 1 SDR, 2 HLG source, 3 PQ source
    float contextDpi;
    uint targetTransfer;  // 16 PQ and 18 HLG are encoded here, others by encodeCurve
};

Texture2D InputTexture0 : register(t0);
SamplerState InputSampler0 : register(s0);
#if YCBCR_INPUTS == 2
Texture2D InputTexture1 : register(t1);
SamplerState InputSampler1 : register(s1);
#endif

static const float3 kBt2020Luma = float3(0.2627, 0.678, 0.0593);
static const float kEuler = 2.7182817;

// hi where x >= edge, else lo, per component.
#define SELECT_AT_LEAST(lo, hi, edge, x) lerp((lo), (hi), (float3)((x) >= (edge)))

float4 main(float4 position : SV_POSITION, float4 scene : SCENE_POSITION, float4 uv0 : TEXCOORD0
#if YCBCR_INPUTS == 2
            , float4 uv1 : TEXCOORD1
#endif
            ) : SV_TARGET
{
#if YCBCR_INPUTS == 2
    float3 ycc = float3(InputTexture0.Sample(InputSampler0, uv0.xy).r,
                        InputTexture1.Sample(InputSampler1, uv1.xy).rg);
#else
    float3 ycc = InputTexture0.Sample(InputSampler0, uv0.xy).rgb;
#endif
    ycc += inputOffsets.xyz;
    float3 rgb = ycc.x * yColumn.xyz + ycc.y * cbColumn.xyz + ycc.z * crColumn.xyz;
    bool hdrTarget = targetTransfer == 16 || targetTransfer == 18;

#if YCBCR_MODE == 1
    if (mode != 0)
    {
        rgb = SELECT_AT_LEAST(rgb * decodeCurve.z, pow(abs(rgb * decodeCurve.x + decodeCurve.y), decodeExtra.x),
                              decodeCurve.w, rgb);
        float hdrSourceGain = 0.0;  // an SDR source
#elif YCBCR_MODE == 2
    {
        // ARIB STD-B67 inverse OETF, then the scene light mapped for the target.
        float3 hlg = max(rgb, 0.0);
        float3 light = SELECT_AT_LEAST(hlg * hlg / 3.0,
                                       (pow(kEuler, (hlg - 0.5599107) / 0.17883277) + 0.28466892) / 12.0,
                                       0.50000006, hlg);
        if (hdrTarget)
        {
            rgb = pow(light, 1.2) * 10.0;
        }
        else
        {
            float luma = dot(light, kBt2020Luma);
            float x = saturate(luma);
            float mapped = 1.077 * x;
            if (x > 0.7399)
                mapped = 2.7811 * x - 1.151 * x * x - 0.6302;
            if (x >= 0.9909)
                mapped = 0.5 * x + 0.5;
            float gain = 0.0;
            if (luma > 0.0)
                gain = mapped * 1.1 / luma;
            rgb = light * gain;
        }
        float hdrSourceGain = 1.0;
#else
    {
        // SMPTE ST 2084 EOTF, then the display light scaled for an HDR target
        // or compressed for an SDR one.
        float3 p = pow(max(rgb, 1e-7), 0.012683313);
        float3 ratio = max(p - 0.8359375, 0.0) / max(18.8515625 - 18.6875 * p, 1.1754944e-38);
        float3 light = pow(ratio, 6.277395) * (float3)(rgb > 0.0);
        if (hdrTarget)
        {
            rgb = light * 100.0;
        }
        else
        {
            light = light * 50.0;
            rgb = light / (dot(light, kBt2020Luma) + 1.0) / 1.1;
        }
        float hdrSourceGain = 1.0;
#endif
        rgb = gamutRows[0].xyz * rgb.r + gamutRows[1].xyz * rgb.g + gamutRows[2].xyz * rgb.b;
        if (targetTransfer == 16)
        {
            // SMPTE ST 2084 inverse EOTF of the light in units of 10000 cd/m2.
            float3 level = max(rgb * lerp(0.0203, 0.01, hdrSourceGain), 0.0);
            float3 p = pow(level, 0.15930176);
            rgb = pow((p * 0.1640625 - 0.1640625) / (p * 18.6875 + 1.0) + 1.0, 78.84375);
        }
        else if (targetTransfer == 18)
        {
            // ARIB STD-B67 OETF of the scene light (display light for an SDR source).
            float luma = dot(rgb, kBt2020Luma);
            float gain = 0.1;
            if (hdrSourceGain == 0.0 && luma > 0.0)
                gain = 0.203 * pow(luma, 0.16);
            float3 e = pow(max(rgb * gain, 0.0), 0.8333333);
            // ln(a) without a logarithm intrinsic: a = 2^k m with m within
            // [1/sqrt 2, sqrt 2], then ln m = 2 atanh((m - 1) / (m + 1)) as a series.
            float3 a = max(12.0 * e - 0.28466892, 1e-6);
            float3 k = (float3)(a > 5.656854) * 2.0;
            a = a * lerp(1.0, 0.25, (float3)(a > 5.656854));
            float3 halve = (float3)(a > 2.828427);
            k += halve;
            a = a * lerp(1.0, 0.5, halve);
            halve = (float3)(a > 1.4142135);
            k += halve;
            a = a * lerp(1.0, 0.5, halve);
            float3 z = (a - 1.0) / (a + 1.0);
            float3 z2 = z * z;
            float3 ln = k * 0.6931472 +
                        2.0 * z * (1.0 + z2 * (1.0 / 3.0 + z2 * (0.2 + z2 * (1.0 / 7.0 + z2 / 9.0))));
            float3 logBranch = 0.17883277 * ln + 0.5599107;
            rgb = lerp(pow(3.0 * e, 0.5), logBranch, (float3)(e > 0.083333336));
        }
        else
        {
            rgb = SELECT_AT_LEAST(rgb * encodeCurve.z,
                                  (pow(abs(rgb), encodeExtra.x) - encodeCurve.y) * encodeCurve.x, encodeCurve.w, rgb);
        }
    }
    return float4(saturate(rgb) * targetAlpha, targetAlpha);
}
