#pragma once
// The software rasteriser behind the 3D device: screen-space triangles, lines
// and points drawn into a 16-bit colour buffer and a 16-bit Z-buffer with the
// device's per-pixel states. Knows nothing of COM interfaces or vertex formats.

#include <cstdint>
#include <memory>
#include <vector>

namespace plat::raster {

// Vertex attributes, in order: diffuse r, g, b, a, specular r, g, b, fog (all
// 0..255), texture u, v.
enum Attr { R, G, B, A, SR, SG, SB, FOG, U, V, kAttrs };

// A vertex in screen space: x, y in pixels, z in [0, 1], w the reciprocal of
// the homogeneous w (rhw). Before projection the same record holds clip space.
struct Vertex {
    float x, y, z, w;
    float a[kAttrs];
};

enum class TexelFormat { Rgb565, Xrgb1555, Argb1555, Argb4444, Xrgb8888, Argb8888 };

struct TextureLevel {
    const std::uint8_t* pixels = nullptr;
    int pitch = 0;  // bytes
    int width = 0, height = 0;
};

struct Texture {
    TexelFormat format = TexelFormat::Rgb565;
    bool keyed = false;                      // texels in [keyLow, keyHigh] are not drawn
    std::uint32_t keyLow = 0, keyHigh = 0;   // raw texel values
    std::vector<TextureLevel> levels;        // level 0 first
};

enum class Blend { Zero, One, SrcColor, InvSrcColor, SrcAlpha, InvSrcAlpha, DestColor, InvDestColor };
enum class Compare { Never, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };
enum class Op { Disable, Arg1, Arg2, Modulate };
enum class Arg { Diffuse, Texture };
enum class Cull { None, Clockwise, CounterClockwise };

struct State {
    int clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;  // viewport, right/bottom exclusive
    bool zEnable = true, zWrite = true;
    Compare zFunc = Compare::LessEqual;
    bool blend = false;
    Blend srcBlend = Blend::One, destBlend = Blend::Zero;
    bool alphaTest = false;
    Compare alphaFunc = Compare::Always;
    int alphaRef = 0;
    Op colourOp = Op::Modulate, alphaOp = Op::Arg2;
    Arg colourArg1 = Arg::Texture, colourArg2 = Arg::Diffuse, alphaArg1 = Arg::Texture, alphaArg2 = Arg::Diffuse;
    const Texture* texture = nullptr;  // null: texture arguments read opaque white
    bool magLinear = false, minLinear = false, mipmaps = false;
    bool clampAddress = false;
    bool colourKey = false;
    bool flat = false;
    bool fog = false;
    std::uint32_t fogColour = 0;  // 0x00RRGGBB
    bool specular = false;
    bool perspective = true;
    Cull cull = Cull::CounterClockwise;
    bool wireframe = false, pointFill = false;
};

struct Target {
    std::uint8_t* colour = nullptr;  // 16-bit pixels
    int colourPitch = 0;             // bytes
    bool rgb555 = false;
    std::uint8_t* depth = nullptr;   // 16-bit depth, null when there is no Z-buffer
    int depthPitch = 0;
    int width = 0, height = 0;       // of the colour buffer; the depth buffer is at least as large
};

// Draws a screen-space triangle (clipped here to z in [0, 1] and to the viewport).
void DrawTriangle(const State& state, const Target& target, const Vertex& v0, const Vertex& v1, const Vertex& v2);
// Draws a triangle given in clip space (clipped against the near, far and w planes first);
// the viewport maps it to the screen: x, y, width, height, min and max z.
struct ViewportMap { float x, y, width, height, minZ, maxZ; };
void DrawClipTriangle(const State& state, const Target& target, const ViewportMap& map, const Vertex& v0,
                      const Vertex& v1, const Vertex& v2);
// Projects one clip-space vertex to the screen (w must be above 0).
Vertex Project(const ViewportMap& map, const Vertex& v);
// Triangles of one draw call, drawn as DrawTriangle and DrawClipTriangle draw
// them; the states are resolved once for all of them. The state, its texture
// and the target must outlive the object.
class Triangles {
public:
    Triangles(const State& state, const Target& target);
    ~Triangles();
    Triangles(const Triangles&) = delete;
    Triangles& operator=(const Triangles&) = delete;
    void Draw(const Vertex& v0, const Vertex& v1, const Vertex& v2);
    void DrawClip(const ViewportMap& map, const Vertex& v0, const Vertex& v1, const Vertex& v2);

private:
    struct Resolved;
    std::unique_ptr<Resolved> r_;
};
void DrawLine(const State& state, const Target& target, const Vertex& v0, const Vertex& v1);
void DrawPoint(const State& state, const Target& target, const Vertex& v);

// Rows [top, bottom) that the raster functions of the calling thread write;
// every other pixel is left alone, and those inside come out exactly as
// without a band. A band is how the frame is split among threads.
void SetRowBand(int top, int bottom);
// Lifts the calling thread's band.
void ClearRowBand();

// Threads that draw a frame: 1 draws on the caller as each call comes; more
// split the frame into row bands. 0 asks for one a processor (the default,
// or BRENMOOR_RASTER_THREADS from the environment). A child made by fork()
// has one.
void SetThreads(int n);
int Threads();
// Whether the count was given (BRENMOOR_RASTER_THREADS, or SetThreads with 1
// or more): else it is the most threads, and how many of them draw follows
// the frames (thread_count.h).
bool ThreadsFixed();
// A short wait for another thread, inside a spin loop.
inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    for (int i = 0; i < 16; ++i) __builtin_ia32_pause();
#endif
}
// Runs work(context, task) once for each task in [0, tasks), on the drawing
// threads and the caller; returns when every task is done (without waiting
// for threads that have not woken by then).
void ForEachTask(int tasks, void (*work)(void* context, int task), void* context);
// Starts work(context, task) for each task in [0, tasks) on the drawing
// threads and returns at once; FinishTasks draws on the caller the tasks no
// thread has begun and returns when all are done.
// The next StartTasks or ForEachTask waits for them first, calling stop
// (when given) to ask them to end. With one thread the tasks run on the
// caller before StartTasks returns.
void StartTasks(int tasks, void (*work)(void* context, int task), void* context,
                void (*stop)(void* context) = nullptr);
void FinishTasks();
// Whether the tasks StartTasks started are all done (true when none are).
bool TasksFinished();

// Turns the eight-pixel loop on (the default) or off, so tests can compare its
// pixels with those of the pixel-by-pixel loop.
void UseVectorSpans(bool on);
// Turns the loops that draw eight pixels of a row in one step where the
// processor has AVX2 on (the default there) or off; true when they are on.
bool UseWideSpans(bool on);

// The mip level for a primitive covering pixelArea pixels with texelArea texels
// of level 0: the nearest integer to half the base-2 logarithm of their ratio,
// held to 0..last; -1 when the texture is magnified (ratio 1 or less, NaN).
// Taken from the float's exponent, so no library's log2 rounding decides it.
int MipLevel(float texelArea, float pixelArea, int last);

// 16-bit packing of a 0x00RRGGBB colour for the target's layout.
std::uint16_t PackColour(std::uint32_t rgb, bool rgb555);
// The stored depth of z in [0, 1].
inline std::uint16_t DepthValue(float z) {
    if (!(z > 0.0f)) return 0;
    if (z >= 1.0f) return 65535;
    return static_cast<std::uint16_t>(z * 65535.0f + 0.5f);
}

}  // namespace plat::raster
