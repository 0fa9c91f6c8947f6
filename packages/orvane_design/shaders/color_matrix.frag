#version 440
// A 4 x 5 colour matrix over straight (not premultiplied) colour: out = matrix * in + offset.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    mat4 matrix;
    vec4 offset;
};

layout(binding = 1) uniform sampler2D source;

void main()
{
    vec4 c = texture(source, qt_TexCoord0);
    vec4 straight = c.a > 0.0 ? vec4(c.rgb / c.a, c.a) : vec4(0.0);
    vec4 outColor = clamp(matrix * straight + offset, 0.0, 1.0);
    fragColor = vec4(outColor.rgb * outColor.a, outColor.a) * qt_Opacity;
}
