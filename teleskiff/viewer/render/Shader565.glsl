#extension GL_ARB_texture_rectangle : enable
// 5-6-5 pixels uploaded as 1-5-5-5: the sampled red holds green's top bit under red's four low
// bits, alpha holds red's top bit, and green holds green's five low bits.
uniform sampler2DRect texture;
void main()
{
    vec4 pixel = texture2DRect(texture, gl_TexCoord[0].st);
    float r5 = floor(31.0 * pixel.r + 0.5);
    float g = floor(15.0 * pixel.g + 0.5);
    float a = floor(pixel.a + 0.5);
    gl_FragColor = vec4((floor(r5 / 2.0) + 16.0 * a) / 31.0, (g + 16.0 * mod(r5, 2.0)) / 31.0, pixel.b, 1.0);
}
