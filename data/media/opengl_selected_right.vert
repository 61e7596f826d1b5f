#version 120
// Model vertex stage: eye-space normal and view direction for headlight shading.
varying vec3 normal;
varying vec3 toEye;

void main()
{
    gl_Position = ftransform();
    normal = gl_NormalMatrix * gl_Normal;
    toEye = -(gl_ModelViewMatrix * gl_Vertex).xyz;
}
