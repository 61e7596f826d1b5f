#version 120
// Model colour with a headlight: 0.35 + 0.65 |N.V|, scaled by m (1.0 from the program).
uniform float m;
varying vec3 normal;
varying vec3 toEye;

void main()
{
    vec3 base = vec3(0.15, 0.38, 0.95);
    float light = 0.35 + 0.65 * abs(dot(normalize(normal), normalize(toEye)));
    gl_FragColor = vec4(base * light * m, 1.0);
}
