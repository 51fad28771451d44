// Vertex shader of the YCbCr stand-in: one quad over the whole target, drawn
// as a four-vertex strip without vertex buffer, handing the effect's pixel
// shaders the inputs Direct2D would: texel coordinates per input plane.

cbuffer StandInGeometry : register(b0)
{
    float4 lumaRect;    // left, top, right, bottom in normalised texture coordinates
    float4 chromaRect;
};

struct StandInVertex
{
    float4 position : SV_POSITION;
    float4 scene : SCENE_POSITION;
    float4 uv0 : TEXCOORD0;
    float4 uv1 : TEXCOORD1;
};

StandInVertex main(uint id : SV_VertexID)
{
    StandInVertex vertex;
    float2 corner = float2(id & 1, id >> 1);
    vertex.position = float4(corner.x * 2.0 - 1.0, 1.0 - corner.y * 2.0, 0.0, 1.0);
    vertex.scene = float4(corner, 0.0, 1.0);
    vertex.uv0 = float4(lerp(lumaRect.xy, lumaRect.zw, corner), 0.0, 0.0);
    vertex.uv1 = float4(lerp(chromaRect.xy, chromaRect.zw, corner), 0.0, 0.0);
    return vertex;
}
