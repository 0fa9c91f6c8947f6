#version 440
// The liquid/frost glass body: the blurred backdrop seen through a rounded slab of glass. Near
// the edge the backdrop is sampled towards the centre (refraction over `thickness` pixels), the
// glass colour is laid over it, and a rim catches light from the top left.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 size;
    float radius;
    float thickness;
    float lightIntensity;
    vec4 glassColor;
};

layout(binding = 1) uniform sampler2D source;

float roundedBoxDistance(vec2 p, vec2 halfSize, float r)
{
    vec2 q = abs(p) - halfSize + vec2(r);
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}

void main()
{
    vec2 p = qt_TexCoord0 * size - size * 0.5;
    float r = min(radius, min(size.x, size.y) * 0.5);
    float d = roundedBoxDistance(p, size * 0.5, r);
    float coverage = clamp(0.5 - d, 0.0, 1.0);

    float edge = clamp(1.0 + d / max(thickness, 1.0), 0.0, 1.0);
    vec2 dir = normalize(p + vec2(0.0001));
    vec2 offset = -dir * edge * edge * thickness * 0.35 / max(size, vec2(1.0));
    vec4 backdrop = texture(source, clamp(qt_TexCoord0 + offset, 0.0, 1.0));

    vec4 glass = vec4(glassColor.rgb * glassColor.a, glassColor.a);
    vec4 color = glass + backdrop * (1.0 - glass.a);

    float rim = 1.0 - smoothstep(0.0, 1.5, abs(d + 0.75));
    float facing = 0.6 + 0.4 * dot(-dir, normalize(vec2(-0.5, -1.0)));
    color.rgb += vec3(lightIntensity * rim * facing) * color.a;

    fragColor = color * coverage * qt_Opacity;
}
