// The software 3D device: keeps the device state the way the interface
// describes it, turns vertices of the flexible formats into screen or clip
// space, assembles primitives and hands them to the rasteriser. Surfaces are
// locked for the length of one draw call, so drawing does not depend on
// BeginScene/EndScene. With one drawing thread a call draws at once; with
// more, its primitives are recorded with their resolved state and drawn by
// every thread, each in its rows, when a surface is next touched.

#include "platform/d3d.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <climits>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "devices.h"
#include "raster.h"
#include "frames.h"
#include "thread_count.h"

namespace {

using plat::raster::Vertex;

template <class Interface>
class Counted : public Interface {
public:
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        const ULONG n = --refs_;
        if (n == 0) delete this;
        return n;
    }
    HRESULT QueryInterface(const GUID&, void** out) override {
        if (out) *out = nullptr;
        return E_NOINTERFACE;
    }
private:
    std::atomic<ULONG> refs_{1};
};

// ---- Vertex buffers ------------------------------------------------------------------

class VertexBuffer final : public Counted<IDirect3DVertexBuffer7> {
public:
    VertexBuffer(const D3DVERTEXBUFFERDESC& desc, DWORD stride)
        : desc_(desc), data_(static_cast<std::size_t>(stride) * desc.dwNumVertices) {}
    HRESULT Lock(DWORD, LPVOID* data, DWORD* size) override {
        if (!data) return DDERR_INVALIDPARAMS;
        *data = nullptr;
        if (optimised_) return D3DERR_VERTEXBUFFEROPTIMIZED;
        if (locked_) return D3DERR_VERTEXBUFFERLOCKED;
        locked_ = true;
        *data = data_.data();
        if (size) *size = static_cast<DWORD>(data_.size());
        return DD_OK;
    }
    HRESULT Unlock() override {
        if (!locked_) return DDERR_NOTLOCKED;
        locked_ = false;
        return DD_OK;
    }
    HRESULT Optimize(IDirect3DDevice7*, DWORD) override {
        if (locked_) return D3DERR_VERTEXBUFFERLOCKED;
        optimised_ = true;
        return DD_OK;
    }
    HRESULT GetVertexBufferDesc(D3DVERTEXBUFFERDESC* desc) override {
        if (!desc) return DDERR_INVALIDPARAMS;
        *desc = desc_;
        return DD_OK;
    }
    bool Locked() const { return locked_; }
    const BYTE* Data() const { return data_.data(); }
    DWORD Count() const { return desc_.dwNumVertices; }
    DWORD Fvf() const { return desc_.dwFVF; }
    static VertexBuffer* From(IDirect3DVertexBuffer7* b) { return static_cast<VertexBuffer*>(b); }

private:
    D3DVERTEXBUFFERDESC desc_;
    std::vector<BYTE> data_;
    bool locked_ = false, optimised_ = false;
};

// Byte offsets of the parts of a flexible vertex format; stride 0 when it is not one we draw.
struct Layout {
    DWORD stride = 0;
    bool transformed = false;
    int normal = -1, diffuse = -1, specular = -1, tex = -1;
};

Layout LayoutOf(DWORD fvf) {
    Layout l;
    DWORD at;
    switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ: at = 12; break;
    case D3DFVF_XYZRHW: at = 16; l.transformed = true; break;
    default: return l;
    }
    if (fvf & D3DFVF_NORMAL) l.normal = static_cast<int>(at), at += 12;
    if (fvf & D3DFVF_RESERVED1) at += 4;
    if (fvf & D3DFVF_DIFFUSE) l.diffuse = static_cast<int>(at), at += 4;
    if (fvf & D3DFVF_SPECULAR) l.specular = static_cast<int>(at), at += 4;
    const DWORD texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    if (texCount > 8) return l;
    if (texCount) l.tex = static_cast<int>(at);
    at += 8 * texCount;
    l.stride = at;
    return l;
}

HRESULT CreateVertexBuffer(D3DVERTEXBUFFERDESC* desc, IDirect3DVertexBuffer7** out) {
    const Layout l = LayoutOf(desc->dwFVF);
    if (!l.stride) return D3DERR_INVALIDVERTEXFORMAT;
    if (desc->dwNumVertices == 0 || desc->dwNumVertices > 0xFFFF) return D3DERR_VBUF_CREATE_FAILED;
    *out = new VertexBuffer(*desc, l.stride);
    return DD_OK;
}

// ---- Matrices and colours --------------------------------------------------------------

D3DMATRIX Identity() {
    D3DMATRIX m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
    return m;
}

D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
    D3DMATRIX r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}

void SetColour(D3DCOLOR c, float* out) {  // a[R..A] or a[SR..FOG]
    out[0] = static_cast<float>((c >> 16) & 255);
    out[1] = static_cast<float>((c >> 8) & 255);
    out[2] = static_cast<float>(c & 255);
    out[3] = static_cast<float>(c >> 24);
}

float ReadFloat(const BYTE* p) {
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

DWORD ReadDword(const BYTE* p) {
    DWORD d;
    std::memcpy(&d, p, 4);
    return d;
}

// A vertex given in screen space, as the rasteriser takes it.
// A drawing thread reads each vertex of a triangle in every band the triangle
// reaches: the two colours go from bytes to floats four channels at a time.
inline Vertex ReadTransformed(const Layout& l, const BYTE* p) {
    using namespace plat::raster;
    Vertex v;
    const DWORD diffuse = l.diffuse >= 0 ? ReadDword(p + l.diffuse) : 0xFFFFFFFFu;
    const DWORD specular = l.specular >= 0 ? ReadDword(p + l.specular) : 0xFF000000u;
#if defined(__SSE2__)
    static_assert(R + 4 == SR && SR + 4 == U && U + 1 == V, "the colours' channels lie in pairs of four");
    _mm_storeu_ps(&v.x, _mm_loadu_ps(reinterpret_cast<const float*>(p)));
    // Each colour's bytes b, g, r, a as 32-bit lanes, turned to r, g, b, a.
    const __m128i zero = _mm_setzero_si128();
    const __m128i bytes = _mm_unpacklo_epi8(_mm_set_epi32(0, 0, static_cast<int>(specular), static_cast<int>(diffuse)), zero);
    auto channels = [&](__m128i words) {
        return _mm_cvtepi32_ps(_mm_shuffle_epi32(_mm_unpacklo_epi16(words, zero), _MM_SHUFFLE(3, 0, 1, 2)));
    };
    _mm_storeu_ps(&v.a[R], channels(bytes));
    _mm_storeu_ps(&v.a[SR], channels(_mm_unpackhi_epi64(bytes, bytes)));
#else
    v.x = ReadFloat(p), v.y = ReadFloat(p + 4), v.z = ReadFloat(p + 8), v.w = ReadFloat(p + 12);
    SetColour(diffuse, &v.a[R]);
    SetColour(specular, &v.a[SR]);
#endif
    if (l.tex >= 0) v.a[U] = ReadFloat(p + l.tex), v.a[V] = ReadFloat(p + l.tex + 4);
    else v.a[U] = v.a[V] = 0.0f;
    return v;
}

// ---- Locked surfaces of one draw call -------------------------------------------------

class SurfaceLock {
public:
    SurfaceLock() = default;
    SurfaceLock(const SurfaceLock&) = delete;
    SurfaceLock& operator=(const SurfaceLock&) = delete;
    ~SurfaceLock() {
        if (locked_) surface_->Unlock(nullptr);
        if (surface_ && owned_) surface_->Release();
    }
    // Locks a surface; owned means this lock holds a reference to release.
    bool Lock(IDirectDrawSurface7* surface, bool owned) {
        surface_ = surface;
        owned_ = owned;
        desc_ = DDSURFACEDESC2{};
        desc_.dwSize = sizeof(desc_);
        locked_ = surface && SUCCEEDED(surface->Lock(nullptr, &desc_, DDLOCK_WAIT, nullptr));
        return locked_;
    }
    const DDSURFACEDESC2& Desc() const { return desc_; }
    BYTE* Pixels() const { return static_cast<BYTE*>(desc_.lpSurface); }

private:
    IDirectDrawSurface7* surface_ = nullptr;
    bool owned_ = false, locked_ = false;
    DDSURFACEDESC2 desc_{};
};

// ---- Recorded draw calls --------------------------------------------------------------

// One primitive of a draw call (the call's kind: a triangle, a line or a
// point) by its vertices' places in the call's vertex list, kNoVertex for an
// index out of range. A call has fewer than 65535 vertices, so the places fit
// 16 bits: a frame's primitives are written by the recording thread and read
// by the drawing threads, and small ones cost less to pass between them.
constexpr std::uint16_t kNoVertex = 0xFFFF;
struct Prim {
    std::uint16_t v[3];
    // The bands of rows (of the drawing threads) it may touch: all, unless its
    // screen-space vertices were looked at when recorded.
    std::uint8_t firstBand = 0, lastBand = 0xFF;
};
enum class PrimKind : std::uint8_t { Point, Line, Triangle };

// A draw call or a clear, with everything it needs to draw later: its state,
// texture levels and target as pointers into surface memory (surfaces are
// flushed before they change or go), its vertices and its primitives
// assembled. Vertices given in screen space are kept as they came (from the
// first one the call uses to the last) and read when drawn, by the thread
// that draws them; others are transformed and lit when recorded.
struct Recorded {
    plat::raster::State state{};
    plat::raster::Texture texture{};
    plat::raster::Target target{};
    bool clear = false;
    // A draw call.
    bool transformed = false;
    PrimKind kind = PrimKind::Triangle;
    plat::raster::ViewportMap map{};
    Layout layout{};
    std::vector<BYTE> raw;      // transformed: the vertices' bytes
    std::vector<Vertex> verts;  // untransformed: read, transformed and lit
    std::vector<Prim> prims;
    // A clear: rectangles already held to the viewport.
    std::vector<D3DRECT> rects;
    DWORD flags = 0;
    std::uint16_t pixel = 0, depth = 0;
};

// The i-th vertex the call keeps.
inline Vertex VertexOf(const Recorded& r, std::size_t i) {
    return r.transformed ? ReadTransformed(r.layout, r.raw.data() + static_cast<std::size_t>(i) * r.layout.stride) : r.verts[i];
}

// The least and greatest of the indices below vertexCount (*first > *last
// when there are none), eight indices a step: the caller records every draw
// call while the drawing threads wait for it.
void IndexRange(const WORD* indices, DWORD count, DWORD vertexCount, DWORD* first, DWORD* last) {
    DWORD lo = vertexCount, hi = 0;
    DWORD i = 0;
#if defined(__SSE2__)
    if (count >= 8) {
        // Signed compares of the indices less 0x8000 order them as unsigned values.
        const __m128i bias = _mm_set1_epi16(static_cast<short>(0x8000));
        const __m128i end = _mm_set1_epi16(static_cast<short>(vertexCount ^ 0x8000));
        __m128i least = end, most = bias;  // vertexCount and 0, less 0x8000
        for (; i + 8 <= count; i += 8) {
            const __m128i k = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + i)), bias);
            const __m128i in = _mm_cmplt_epi16(k, end);
            least = _mm_min_epi16(least, _mm_or_si128(_mm_and_si128(in, k), _mm_andnot_si128(in, end)));
            most = _mm_max_epi16(most, _mm_or_si128(_mm_and_si128(in, k), _mm_andnot_si128(in, bias)));
        }
        alignas(16) std::int16_t l[8], m[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(l), least);
        _mm_store_si128(reinterpret_cast<__m128i*>(m), most);
        for (int j = 0; j < 8; ++j) {
            lo = std::min<DWORD>(lo, static_cast<std::uint16_t>(l[j] ^ 0x8000));
            hi = std::max<DWORD>(hi, static_cast<std::uint16_t>(m[j] ^ 0x8000));
        }
    }
#endif
    for (; i < count; ++i)
        if (indices[i] < vertexCount) lo = std::min<DWORD>(lo, indices[i]), hi = std::max<DWORD>(hi, indices[i]);
    *first = lo, *last = hi;
}

// The primitives of a stream as the primitive type assembles them, of a call
// of vertexCount vertices that keeps those from `first` on.
void Assemble(Recorded& r, D3DPRIMITIVETYPE type, const WORD* indices, DWORD count, DWORD vertexCount, DWORD first) {
    auto at = [&](DWORD i) -> std::uint16_t {
        const DWORD k = indices ? indices[i] : i;
        return k < vertexCount ? static_cast<std::uint16_t>(k - first) : kNoVertex;
    };
    auto add = [&](DWORD a, DWORD b, DWORD c) { r.prims.push_back({{at(a), at(b), at(c)}}); };
    r.kind = type >= D3DPT_TRIANGLELIST ? PrimKind::Triangle : type == D3DPT_POINTLIST ? PrimKind::Point : PrimKind::Line;
    if (type == D3DPT_TRIANGLELIST) {
        // The usual call (a model's faces): written in place, without a push a triangle.
        const std::size_t before = r.prims.size(), n = count / 3;
        r.prims.resize(before + n);
        Prim* out = r.prims.data() + before;
        for (DWORD t = 0; t < n; ++t) out[t].v[0] = at(3 * t), out[t].v[1] = at(3 * t + 1), out[t].v[2] = at(3 * t + 2);
        return;
    }
    switch (type) {
    case D3DPT_POINTLIST:
        for (DWORD i = 0; i < count; ++i) add(i, i, i);
        break;
    case D3DPT_LINELIST:
        for (DWORD i = 0; i + 1 < count; i += 2) add(i, i + 1, i + 1);
        break;
    case D3DPT_LINESTRIP:
        for (DWORD i = 0; i + 1 < count; ++i) add(i, i + 1, i + 1);
        break;
    case D3DPT_TRIANGLELIST:
        break;  // above
    case D3DPT_TRIANGLESTRIP:
        // Every second triangle is turned round so that all keep the strip's winding.
        for (DWORD i = 0; i + 2 < count; ++i) {
            if (i & 1) add(i + 1, i, i + 2);
            else add(i, i + 1, i + 2);
        }
        break;
    case D3DPT_TRIANGLEFAN:
        for (DWORD i = 1; i + 1 < count; ++i) add(0, i, i + 1);
        break;
    }
}

// Clears the rows [top, bottom) of a recorded clear's rectangles.
void DrawClear(const Recorded& r, int top, int bottom) {
    for (const D3DRECT& q : r.rects) {
        const LONG y1 = std::max<LONG>(q.y1, top), y2 = std::min<LONG>(q.y2, bottom);
        for (LONG y = y1; y < y2; ++y) {
            if (r.flags & D3DCLEAR_TARGET) {
                auto* row = reinterpret_cast<std::uint16_t*>(r.target.colour + static_cast<std::size_t>(y) * r.target.colourPitch);
                std::fill(row + q.x1, row + q.x2, r.pixel);
            }
            if (r.flags & D3DCLEAR_ZBUFFER) {
                auto* row = reinterpret_cast<std::uint16_t*>(r.target.depth + static_cast<std::size_t>(y) * r.target.depthPitch);
                std::fill(row + q.x1, row + q.x2, r.depth);
            }
        }
    }
}

// Draws one primitive of a recorded call; triangles is the call's resolved state.
void DrawPrim(const Recorded& r, const Prim& p, plat::raster::Triangles* triangles) {
    for (std::uint16_t k : p.v)
        if (k == kNoVertex) return;
    const Vertex a = VertexOf(r, p.v[0]);
    auto visible = [&](const Vertex& v) { return r.transformed || (v.w > 0 && v.z >= 0 && v.z <= v.w); };
    auto screen = [&](const Vertex& v) { return r.transformed ? v : plat::raster::Project(r.map, v); };
    switch (r.kind) {
    case PrimKind::Point:
        if (visible(a)) plat::raster::DrawPoint(r.state, r.target, screen(a));
        break;
    case PrimKind::Line: {
        const Vertex b = VertexOf(r, p.v[1]);
        if (visible(a) && visible(b)) plat::raster::DrawLine(r.state, r.target, screen(a), screen(b));
        break;
    }
    case PrimKind::Triangle:
        if (r.transformed) triangles->Draw(a, VertexOf(r, p.v[1]), VertexOf(r, p.v[2]));
        else triangles->DrawClip(r.map, a, r.verts[p.v[1]], r.verts[p.v[2]]);
        break;
    }
}

void DrawRecorded(const Recorded& r) {
    if (r.clear) return DrawClear(r, INT_MIN, INT_MAX);
    std::optional<plat::raster::Triangles> triangles;
    if (r.kind == PrimKind::Triangle) triangles.emplace(r.state, r.target);
    for (const Prim& p : r.prims) DrawPrim(r, p, triangles ? &*triangles : nullptr);
}

// Draw calls waiting for the drawing threads. The target is cut into bands of
// rows of fixed height, and every draw call and clear is listed, in
// submission order, in each band whose rows it may touch. Calls are recorded
// into a batch; a batch of enough work is published to the drawing threads
// while the caller records the next. A band is drawn by one thread at a time,
// batch after batch in order, so every pixel sees the calls in submission
// order whatever the number of threads. Bands are not tied to threads: a
// thread takes any band with batches left to draw, so a thread that is slow
// (or not running, on a busy machine) holds up only the band it has, and the
// next batch is drawn in a band as soon as that band is done with the last.
std::atomic<bool> g_splitSmallScenes{false};  // SplitSmallScenes

// The threads of other programs runnable now, as the kernel counts the
// machine's runnable threads (the fourth field of /proc/loadavg, this thread
// among them; the drawing threads rest between frames); -1 when not known.
int OthersRunnable() {
    static const int fd = open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    char text[128];
    const ssize_t n = pread(fd, text, sizeof text - 1, 0);
    if (n <= 0) return -1;
    text[n] = 0;
    const char* p = text;
    for (int field = 0; field < 3 && p; ++field) p = std::strchr(p, ' '), p = p ? p + 1 : nullptr;
    if (!p) return -1;
    char* end = nullptr;
    const long running = std::strtol(p, &end, 10);
    if (end == p || *end != '/') return -1;
    return static_cast<int>(std::max(running - 1, 0L));
}

class Pending {
public:
    // Bands are as tall as gives each drawing thread two or three of a
    // 480-row target (12 rows on 16 threads): a triangle is set up again in
    // each band it reaches, and fewer threads need fewer bands to share it.
    static constexpr int kBandRowsByThreads = 192, kLeastBandRows = 12, kMostBandRows = 96;
    static int BandRowsFor(int threads) {
        return std::clamp(kBandRowsByThreads / std::max(threads, 1), kLeastBandRows, kMostBandRows);
    }
    static constexpr int kMaxBands = 256;  // rows past the last band's top are its own

    // An empty record, one drawn before where there is one: its lists keep
    // their memory, so a draw call does not allocate again (caller only).
    std::unique_ptr<Recorded> Take() {
        std::lock_guard<std::mutex> lock(caller_);
        ++taken_;
        if (spare_.empty()) return std::make_unique<Recorded>();
        std::unique_ptr<Recorded> r = std::move(spare_.back());
        spare_.pop_back();
        return r;
    }

    // Keeps r, or draws it at once when one thread draws. A long queue is drawn
    // before it grows further; a batch of enough work is published to the
    // drawing threads while the caller records the next.
    void Add(std::unique_ptr<Recorded> r) {
        if (Drawing() <= 1) {
            Flush();
            DrawRecorded(*r);
            std::lock_guard<std::mutex> lock(caller_);
            return Keep(std::move(r));
        }
        std::unique_lock<std::mutex> lock(caller_);
        const auto index = static_cast<std::uint32_t>(recording_.records.size());
        if (r->clear) {
            LONG top = INT_MAX, bottom = INT_MIN;
            float pixels = 0;
            for (const D3DRECT& q : r->rects) {
                top = std::min(top, q.y1);
                bottom = std::max(bottom, q.y2);
                pixels += static_cast<float>(q.x2 - q.x1) * static_cast<float>(q.y2 - q.y1);
            }
            if (!r->rects.empty()) List(index, static_cast<float>(top), static_cast<float>(bottom), pixels * kClearShare, *r);
        } else if (!r->prims.empty()) {
            ListDraw(index, *r);
        }
        size_ += r->raw.size() / 16 + r->verts.size() + r->prims.size() + r->rects.size();
        recording_.records.push_back(std::move(r));
        if (size_ > kMaxSize) {
            lock.unlock();
            return Flush();
        }
        if (recordingWork_ >= kBatchWork) Publish();
    }

    // Draws everything kept, on every thread, and returns when it is drawn.
    void Flush() {
        std::lock_guard<std::mutex> lock(caller_);
        if (!recording_.records.empty()) Publish(!Small());
        const std::uint64_t count = published_.load(std::memory_order_relaxed);
        if (count == drawnAll_) return;
        WaitUntil([&] { return AllDrawn(count); }, true);
        Recycle();
        drawnAll_ = count;
    }

    // A scene is whole: what it drew goes to the drawing threads, unless it is
    // too little to wake them for. Nothing waits for it here: whoever reads or
    // changes a surface (a lock, a blit, a flip) flushes first, so the caller
    // goes on with the next scene while the threads draw this one.
    void SceneEnded() {
        std::lock_guard<std::mutex> lock(caller_);
        if (!recording_.records.empty() && !Small()) Publish();
    }

    // Starts work(context, task) for each task in [0, tasks) on the drawing
    // threads, beside the drawing (nothing it draws reads what the tasks
    // write: the calls' vertices were copied when recorded), and returns;
    // with one thread they run here first. FinishTasks waits for them.
    void StartTasks(int tasks, void (*work)(void* context, int task), void* context) {
        std::lock_guard<std::mutex> lock(caller_);
        FinishSide();
        if (tasks <= 0) return;
        if (Drawing() <= 1) {
            for (int t = 0; t < tasks; ++t) work(context, t);
            return;
        }
        if (!JobAlive()) StartJob();
        int sleepers = 0;
        {
            std::lock_guard<std::mutex> s(sleep_);
            side_ = SideJob{work, context, tasks, side_.number + 1};
            sideDone_.store(0, std::memory_order_relaxed);
            sideTicket_.store(static_cast<std::uint64_t>(side_.number) << 32, std::memory_order_relaxed);
            sideNumber_.store(side_.number, std::memory_order_seq_cst);
            sleepers = sleepers_.load(std::memory_order_relaxed);
        }
        sideOpen_ = true;
        // Each woken thread wakes up to two more while tasks are left.
        for (int i = std::min({2, tasks, sleepers}); i > 0; --i) wake_.notify_one();
    }
    // Runs the started tasks no thread has begun, and returns when all are done.
    void FinishTasks() {
        std::lock_guard<std::mutex> lock(caller_);
        FinishSide();
    }

    // The threads that draw now: the chosen count, at most the drawing threads.
    int Drawing() const { return std::min(drawing_.load(std::memory_order_relaxed), plat::raster::Threads()); }

    // A frame was shown (everything drawn): its work took wallMs since the
    // last, the process cpuMs; paced when its present waited for the display.
    // Unless the count is fixed, the next frames are drawn with the count the
    // frames so far ask for.
    void FrameShown(double wallMs, double cpuMs, bool paced) {
        std::lock_guard<std::mutex> lock(caller_);
        // Spare records beyond what this frame took go: a crowd's go when it has left.
        if (spare_.size() > taken_) spare_.resize(taken_);
        taken_ = 0;
        const int most = plat::raster::Threads();
        int next = most;
        if (!plat::raster::ThreadsFixed() && most > 1) {
            if (!chooser_ || chooserMost_ != most) chooser_.emplace(most), chooserMost_ = most;
            chooser_->Frame(wallMs, cpuMs, paced, OthersRunnable());
            next = chooser_->Count();
        }
        if (next == drawing_.load(std::memory_order_relaxed) && bandRows_ == BandRowsFor(next)) return;
        // Bands change height only between frames, with nothing left to draw.
        if (!recording_.records.empty() || published_.load(std::memory_order_relaxed) != drawnAll_) return;
        {
            std::lock_guard<std::mutex> s(sleep_);
            drawing_.store(next, std::memory_order_seq_cst);
            SetBandRows(BandRowsFor(next));
        }
        parked_.notify_all();  // those asked for now
        wake_.notify_all();    // those no longer asked for go to rest
    }

    // Ends the drawing threads' job, drawing what is left first, so that the
    // thread count can change.
    void Stop() {
        std::lock_guard<std::mutex> lock(caller_);
        FinishSide();
        if (JobAlive()) EndJob();
    }
    // After a change of the thread count (all drawn): every thread draws, and
    // how many should is found anew.
    void Restart() {
        std::lock_guard<std::mutex> lock(caller_);
        drawing_.store(INT_MAX, std::memory_order_relaxed);
        SetBandRows(BandRowsFor(plat::raster::Threads()));
        chooser_.reset();
    }

private:
    // Whether nothing is published since the last flush and what is recorded
    // is a quiet frame's few calls: waking a thread costs more than drawing
    // them on the caller (caller_ held).
    bool Small() const {
        return published_.load(std::memory_order_relaxed) == drawnAll_ &&
               recordingWork_ < (g_splitSmallScenes.load(std::memory_order_relaxed) ? kSplitRunWork : 2 * kRunWork);
    }

    // Ends the drawing threads' job: they are told the caller is closing, the
    // caller draws what is left beside them, and all have stopped on return (caller_ held).
    void EndJob() {
        closing_.store(true, std::memory_order_seq_cst);
        Wake(true);
        parked_.notify_all();
        Drain(0, false);
        plat::raster::FinishTasks();
        jobRunning_ = false;
        closing_.store(false, std::memory_order_relaxed);
    }

    // The drawing threads stay in their job from the first large batch on,
    // asleep when there is nothing to draw, so that no frame pays for starting
    // them. Another user of the threads may end the job (caller_ held).
    void StartJob() {
        if (plat::raster::Threads() <= 1) return;
        plat::raster::StartTasks(plat::raster::Threads() - 1, DrainTask, this, StopTask);
        jobRunning_ = true;
    }
    bool JobAlive() {
        if (jobRunning_ && plat::raster::TasksFinished()) {  // ended by another user of the threads
            jobRunning_ = false;
            closing_.store(false, std::memory_order_relaxed);
        }
        return jobRunning_;
    }
    static void StopTask(void* self) {
        Pending& p = *static_cast<Pending*>(self);
        p.closing_.store(true, std::memory_order_seq_cst);
        p.Wake(true);
        p.parked_.notify_all();
    }

    // Whether every band has drawn the first count batches.
    bool AllDrawn(std::uint64_t count) const {
        const int used = bandsInUse_.load(std::memory_order_relaxed);
        for (int b = 0; b < used; ++b)
            if (drawn_[b].load(std::memory_order_seq_cst) < count) return false;
        return true;
    }
    bool AnyClaimable() const {
        const int used = bandsInUse_.load(std::memory_order_acquire);
        for (int b = 0; b < used; ++b)
            if (Claimable(b)) return true;
        return false;
    }

    // The caller waits until done(): with draw, it draws bands that no thread
    // has taken meanwhile. What is left is usually done within a few hundred
    // microseconds and being woken is slow, so it watches that long first,
    // then sleeps until a drawing thread tells it that it has finished
    // something (caller_ held).
    template <class Done>
    void WaitUntil(const Done& done, bool draw) {
        const auto until = std::chrono::steady_clock::now() + kCallerWatch;
        for (;;) {
            if (done()) return;
            if (draw) {
                Drain(0, false);
                if (done()) return;
            }
            if (std::chrono::steady_clock::now() < until) {
                plat::raster::Pause();
                continue;
            }
            std::unique_lock<std::mutex> lock(sleep_);
            callerWaiting_.store(true, std::memory_order_seq_cst);
            finished_.wait(lock, [&] { return done() || (draw && AnyClaimable()); });
            callerWaiting_.store(false, std::memory_order_relaxed);
        }
    }
    // Tells a sleeping caller that a band or the side tasks are done.
    void TellCaller() {
        if (!callerWaiting_.load(std::memory_order_seq_cst)) return;
        { std::lock_guard<std::mutex> lock(sleep_); }
        finished_.notify_all();
    }

    // The caller's half of FinishTasks (caller_ held).
    void FinishSide() {
        if (!sideOpen_) return;
        sideOpen_ = false;
        const SideJob job = side_;  // written by this thread alone
        RunSide(job);
        WaitUntil([&] { return sideDone_.load(std::memory_order_seq_cst) == job.tasks; }, false);
    }

    // Side tasks: the job of StartTasks, taken by number from a ticket that
    // holds the job's number beside its next task, so that a thread late to
    // a job can never run a task of the next one.
    struct SideJob {
        void (*work)(void* context, int task) = nullptr;
        void* context = nullptr;
        int tasks = 0;
        std::uint32_t number = 0;
    };
    // Runs tasks of job until none is left. A thread that finds more tasks
    // than threads awake wakes up to two sleepers.
    void RunSide(const SideJob& job) {
        bool ran = false;
        for (;;) {
            std::uint64_t t = sideTicket_.load(std::memory_order_acquire);
            int task = 0;
            do {
                task = static_cast<int>(t & 0xFFFFFFFFu);
                if ((t >> 32) != job.number || task >= job.tasks) return;
            } while (!sideTicket_.compare_exchange_weak(t, t + 1, std::memory_order_acq_rel, std::memory_order_acquire));
            job.work(job.context, task);
            if (sideDone_.fetch_add(1, std::memory_order_seq_cst) + 1 == job.tasks) TellCaller();
            // Waking is slow: only once the task is done, so that no one waits for it meanwhile.
            if (!ran && job.tasks - task > 2)
                for (int i = std::min(2, sleepers_.load(std::memory_order_relaxed)); i > 0; --i) Wake(false);
            ran = true;
        }
    }

    struct Batch {
        std::vector<std::unique_ptr<Recorded>> records;
        std::vector<std::uint32_t> bands[kMaxBands];  // each band's records, by their place in records
        int used = 0;  // bands that hold entries: 0 to used - 1
    };
    static constexpr std::size_t kMaxSize = std::size_t{1} << 20;
    static constexpr std::size_t kMaxSpare = 256;
    // Batches published and not yet drawn in every band.
    static constexpr int kSlots = 16;
    // The estimated work of a primitive, in pixels: its set-up, then half its
    // bounding box (a cleared pixel costs a quarter).
    static constexpr float kSetupWork = 24.0f, kClearShare = 0.25f;
    // About a third of a millisecond of drawing: less is not worth waking a thread for.
    static constexpr double kRunWork = 65536;
    static constexpr double kSplitRunWork = 8192;  // what SplitSmallScenes asks for
    // The work of a batch published while recording goes on.
    static constexpr double kBatchWork = 4 * kRunWork;
    static constexpr std::chrono::microseconds kCallerWatch{300};

    int BandOf(float row) const {
        if (!(row >= 0.0f)) return 0;
        // row / bandRows_ by its reciprocal, exact for rows below 2^24.
        const std::uint64_t r = static_cast<std::uint64_t>(std::min(row, 16777215.0f));
        return static_cast<int>(std::min<std::uint64_t>((r * bandInverse_) >> 32, kMaxBands - 1));
    }

    // The bands of rows [top - 1, bottom + 1] (the margin the rasteriser's
    // rounding needs) held to the target, or all the target's bands when its
    // rows are not known (NaN); false when the rows miss the target.
    bool BandsOf(float top, float bottom, const Recorded& r, int* first, int* last) const {
        return BandsIn(top, bottom, LastBand(r), static_cast<float>(r.target.height - 1), first, last);
    }
    // The band of the target's last row.
    int LastBand(const Recorded& r) const { return BandOf(static_cast<float>(std::max(r.target.height, 1) - 1)); }
    // BandsOf with the target's last band and last row given.
    bool BandsIn(float top, float bottom, int lastBand, float lastRow, int* first, int* last) const {
        *first = 0, *last = lastBand;
        if (!std::isfinite(top) || !std::isfinite(bottom)) return true;
        const float lo = std::max(top - 1.0f, 0.0f), hi = std::min(bottom + 1.0f, lastRow);
        if (lo > hi) return false;
        *first = BandOf(lo), *last = BandOf(hi);
        return true;
    }

    // Lists a record in the bands of rows [top, bottom], as BandsOf holds them.
    void List(std::uint32_t record, float top, float bottom, float work, const Recorded& r) {
        int first = 0, last = 0;
        if (BandsOf(top, bottom, r, &first, &last)) ListBands(record, first, last, work);
    }
    void ListBands(std::uint32_t record, int first, int last, float work) {
        for (int b = first; b <= last; ++b) recording_.bands[b].push_back(record);
        recording_.used = std::max(recording_.used, last + 1);
        recordingWork_ += work;
    }

    // Lists a draw call once, in the bands its primitives reach, and marks
    // each primitive with its own bands, read now while the call's vertices
    // are fresh in this thread's cache: a drawing thread then passes over the
    // primitives of other bands without reading their vertices. Vertices in
    // clip space, or not all finite, leave the rows to the rasteriser's
    // clipping: the primitive goes to every band.
    void ListDraw(std::uint32_t record, Recorded& r) {
        int first = INT_MAX, last = -1;
        float left = INFINITY, right = -INFINITY, top = INFINITY, bottom = -INFINITY;
        bool unknownRows = false;  // some primitive goes to every band
        if (r.transformed) {
            // What BandsOf reads of the record, taken once.
            const std::size_t stride = r.layout.stride;
            const BYTE* raw = r.raw.data();
            const int all = LastBand(r);
            const float lowest = static_cast<float>(r.target.height - 1);
            for (Prim& p : r.prims) {
                const std::uint16_t ia = p.v[0], ib = p.v[1], ic = p.v[2];
                if (ia == kNoVertex || ib == kNoVertex || ic == kNoVertex) {
                    p.firstBand = 1, p.lastBand = 0;  // drawn by no one
                    continue;
                }
                const BYTE* va = raw + static_cast<std::size_t>(ia) * stride;
                const BYTE* vb = raw + static_cast<std::size_t>(ib) * stride;
                const BYTE* vc = raw + static_cast<std::size_t>(ic) * stride;
                const float y0 = ReadFloat(va + 4), y1 = ReadFloat(vb + 4), y2 = ReadFloat(vc + 4);
                const float lo = std::min({y0, y1, y2}), hi = std::max({y0, y1, y2});
                int pf = 0, pl = 0;
                if (!BandsIn(lo, hi, all, lowest, &pf, &pl)) {
                    p.firstBand = 1, p.lastBand = 0;  // wholly above or below the target
                    continue;
                }
                p.firstBand = static_cast<std::uint8_t>(pf), p.lastBand = static_cast<std::uint8_t>(pl);
                first = std::min(first, pf), last = std::max(last, pl);
                if (!std::isfinite(lo) || !std::isfinite(hi)) {
                    unknownRows = true;
                    continue;
                }
                top = std::min(top, lo), bottom = std::max(bottom, hi);
                const float x0 = ReadFloat(va), x1 = ReadFloat(vb), x2 = ReadFloat(vc);
                left = std::min({left, x0, x1, x2}), right = std::max({right, x0, x1, x2});
            }
        } else {
            BandsOf(NAN, NAN, r, &first, &last);
            unknownRows = true;
        }
        if (last < first) return;  // no primitive reaches the target
        const bool known = !unknownRows && std::isfinite(left) && std::isfinite(right);
        const float width = known ? std::clamp(right - left, 1.0f, static_cast<float>(r.target.width))
                                  : static_cast<float>(r.target.width);
        const float rows = known ? std::min(bottom - top, static_cast<float>(r.target.height)) + 1.0f
                                 : static_cast<float>(r.target.height);
        // The estimate: each primitive's set-up, and a part of the call's box.
        const float work = kSetupWork * static_cast<float>(r.prims.size()) + 0.5f * width * rows;
        ListBands(record, first, last, work);
    }

    // Hands the batch recorded so far to the drawing threads (caller_ held);
    // with start, wakes them for it unless their job is still running.
    void Publish(bool start = true) {
        const std::uint64_t number = published_.load(std::memory_order_relaxed);
        // The slot's last batch must be drawn in every band before it is reused.
        if (number >= static_cast<std::uint64_t>(kSlots)) {
            const std::uint64_t count = number - kSlots + 1;
            WaitUntil([&] { return AllDrawn(count); }, true);
        }
        Batch& slot = slots_[number % kSlots];
        RecycleSlot(slot);
        std::swap(slot.records, recording_.records);
        for (int b = 0; b < recording_.used; ++b) slot.bands[b].swap(recording_.bands[b]);
        slot.used = recording_.used;
        recording_.used = 0;
        // A band new to the drawing starts at this batch: it has drawn none of the slots' older ones.
        for (int b = bandsInUse_.load(std::memory_order_relaxed); b < slot.used; ++b)
            drawn_[b].store(number, std::memory_order_relaxed);
        if (slot.used > bandsInUse_.load(std::memory_order_relaxed)) bandsInUse_.store(slot.used, std::memory_order_release);
        published_.store(number + 1, std::memory_order_seq_cst);
        recordingWork_ = 0;
        size_ = 0;
        if (!start) return;
        if (!JobAlive()) return StartJob();
        // Wake one only when all sleep: a thread still drawing takes the batch, and wakes more if it needs them.
        if (sleepers_.load(std::memory_order_seq_cst) >= Drawing() - 1) Wake(false);
    }

    // Moves the records of a drawn batch to the spares and empties its bands (caller_ held).
    void RecycleSlot(Batch& slot) {
        for (auto& r : slot.records) Keep(std::move(r));
        slot.records.clear();
        for (int b = 0; b < slot.used; ++b) slot.bands[b].clear();
        slot.used = 0;
    }
    // Recycles every slot, all drawn (caller_ held).
    void Recycle() {
        for (Batch& slot : slots_) RecycleSlot(slot);
    }

    // Empties a drawn record and keeps it for a later draw call (caller_ held).
    void Keep(std::unique_ptr<Recorded> r) {
        if (spare_.size() >= kMaxSpare) return;
        r->clear = r->transformed = false;
        r->texture.levels.clear();
        r->raw.clear();
        r->verts.clear();
        r->prims.clear();
        r->rects.clear();
        spare_.push_back(std::move(r));
    }

    static void DrainTask(void* self, int task) {
        Pending& p = *static_cast<Pending*>(self);
        p.Drain(task * 7, true, task);
    }

    // Draws bands with batches left, starting the search at band `start`,
    // until none is left. A drawing thread (wait) also runs side tasks, first,
    // and then sleeps until the next batch or side job comes or the job ends:
    // spinning would take the processor from the caller, which records the
    // calls everyone waits for. A thread that finds more bands to draw than
    // it can take wakes more sleepers, so the caller wakes a thread only when
    // none is awake.
    void Drain(int start, bool wait, int worker = 0) {
        std::uint32_t sideSeen = 0;  // the last side job this thread took tasks of
        std::uint32_t* side = wait ? &sideSeen : nullptr;
        for (;;) {
            // A worker beyond the count that draws now rests until more are asked for.
            if (wait && worker + 1 >= Drawing() && !Park(worker)) return;
            TakeSideTasks(side);
            const std::uint64_t seen = published_.load(std::memory_order_acquire);
            bool drew = false;
            const int used = bandsInUse_.load(std::memory_order_acquire);
            for (int i = 0; i < used; ++i) {
                const int b = (start + i) % used;
                if (!Claimable(b)) continue;
                // Before the band is taken, so that no one waits for it while this thread wakes others.
                if (wait && sleepers_.load(std::memory_order_relaxed) > 0) WakeIfMore(b, used, 2);
                if (busy_[b].exchange(true, std::memory_order_acquire)) continue;
                DrainBand(b, side);
                drew = true;
            }
            if (drew) continue;
            if (!wait || closing_.load(std::memory_order_acquire)) return;
            std::unique_lock<std::mutex> lock(sleep_);
            sleepers_.fetch_add(1, std::memory_order_seq_cst);
            wake_.wait(lock, [&] {
                return published_.load(std::memory_order_seq_cst) != seen || closing_.load(std::memory_order_seq_cst) ||
                       sideNumber_.load(std::memory_order_seq_cst) != sideSeen || worker + 1 >= Drawing();
            });
            sleepers_.fetch_sub(1, std::memory_order_relaxed);
        }
    }

    // A drawing thread runs the tasks of a side job it has not seen yet: the
    // caller waits for them, so they go before the next batch of its band.
    void TakeSideTasks(std::uint32_t* seen) {
        if (!seen || sideNumber_.load(std::memory_order_acquire) == *seen) return;
        SideJob job;
        {
            std::lock_guard<std::mutex> lock(sleep_);
            job = side_;
        }
        *seen = job.number;
        RunSide(job);
    }

    bool Claimable(int b) const {
        return drawn_[b].load(std::memory_order_acquire) < published_.load(std::memory_order_acquire) &&
               !busy_[b].load(std::memory_order_relaxed);
    }
    // Wakes a sleeper for each band other than `taken` left to draw, up to
    // most: the threads a batch needs wake in a few steps, each waking
    // thread paying for the wakes it makes.
    void WakeIfMore(int taken, int used, int most) {
        int left = 0;
        for (int b = 0; b < used && left < most; ++b)
            if (b != taken && Claimable(b)) ++left;
        for (int i = 0; i < left; ++i) Wake(false);
    }
    void Wake(bool all) {
        { std::lock_guard<std::mutex> lock(sleep_); }
        if (all) wake_.notify_all();
        else wake_.notify_one();
    }
    // A drawing thread beyond the count rests until it is asked to draw or the
    // job ends; false when it ends. It takes no wake meant for the others.
    bool Park(int worker) {
        std::unique_lock<std::mutex> lock(sleep_);
        parked_.wait(lock, [&] { return worker + 1 < Drawing() || closing_.load(std::memory_order_seq_cst); });
        return !closing_.load(std::memory_order_seq_cst);
    }

    // Draws band b's batches until none is left (busy_[b] held on entry; let go on return).
    // Side tasks are taken between batches, and sleepers woken for bands
    // left waiting (side: the drawing thread's last side job, null on the caller).
    void DrainBand(int b, std::uint32_t* side) {
        std::uint64_t d = drawn_[b].load(std::memory_order_relaxed);
        for (;;) {
            while (d < published_.load(std::memory_order_acquire)) {
                const Batch& batch = slots_[d % kSlots];
                if (b < batch.used) DrawBand(batch, b);
                drawn_[b].store(++d, std::memory_order_seq_cst);
                TakeSideTasks(side);
                // Batches came for other bands meanwhile: a sleeper takes them.
                if (side && sleepers_.load(std::memory_order_relaxed) > 0)
                    WakeIfMore(b, bandsInUse_.load(std::memory_order_acquire), 1);
            }
            busy_[b].store(false, std::memory_order_seq_cst);
            // A batch published after the last look, while no one held the band.
            if (published_.load(std::memory_order_seq_cst) <= d) return TellCaller();
            if (busy_[b].exchange(true, std::memory_order_acquire)) return;
            d = drawn_[b].load(std::memory_order_relaxed);
        }
    }

    void DrawBand(const Batch& batch, int b) {
        const int top = b * bandRows_, bottom = b == kMaxBands - 1 ? INT_MAX : top + bandRows_;
        plat::raster::SetRowBand(top, bottom);
        for (std::uint32_t record : batch.bands[b]) {
            const Recorded& r = *batch.records[record];
            if (r.clear) {
                DrawClear(r, top, bottom);
                continue;
            }
            std::optional<plat::raster::Triangles> triangles;
            for (const Prim& p : r.prims) {
                if (b < p.firstBand || b > p.lastBand) continue;
                if (r.kind == PrimKind::Triangle && !triangles) triangles.emplace(r.state, r.target);
                DrawPrim(r, p, triangles ? &*triangles : nullptr);
            }
        }
        plat::raster::ClearRowBand();
    }

    std::mutex caller_;  // the recording side: one caller at a time
    Batch recording_;
    std::vector<std::unique_ptr<Recorded>> spare_;
    std::size_t taken_ = 0;  // records taken since the last frame was shown
    std::size_t size_ = 0;
    double recordingWork_ = 0;  // the estimated work of the batch being recorded
    bool jobRunning_ = false;   // the drawing threads have a job of DrainTask (caller_ held)
    std::uint64_t drawnAll_ = 0;  // batches drawn in every band as of the last flush

    Batch slots_[kSlots];
    std::atomic<std::uint64_t> published_{0};
    std::atomic<int> bandsInUse_{0};
    std::atomic<bool> closing_{false};
    std::atomic<std::uint64_t> drawn_[kMaxBands] = {};
    std::atomic<bool> busy_[kMaxBands] = {};
    std::mutex sleep_;  // drawing threads sleep on wake_ for the next batch
    std::condition_variable wake_;
    std::atomic<int> sleepers_{0};
    std::condition_variable finished_;  // the caller sleeps on it (sleep_) for the threads to finish
    std::atomic<bool> callerWaiting_{false};
    SideJob side_;  // the latest job of StartTasks (sleep_ held)
    bool sideOpen_ = false;  // it is not finished yet (caller_ held)
    std::atomic<std::uint32_t> sideNumber_{0};  // its number, changed under sleep_
    std::atomic<int> drawing_{INT_MAX};  // the threads that draw now (changed under sleep_), at most Threads()
    int bandRows_ = kLeastBandRows;       // the bands' height (changed with nothing left to draw)
    std::uint64_t bandInverse_ = ((std::uint64_t{1} << 32) + kLeastBandRows - 1) / kLeastBandRows;  // 2^32 / bandRows_, rounded up
    void SetBandRows(int rows) {
        bandRows_ = rows;
        bandInverse_ = ((std::uint64_t{1} << 32) + static_cast<std::uint64_t>(rows) - 1) / static_cast<std::uint64_t>(rows);
    }
    std::condition_variable parked_;      // threads beyond the count rest on it (sleep_)
    std::optional<plat::detail::ThreadCountChooser> chooser_;  // the count's chooser (caller_ held)
    int chooserMost_ = 0;
    std::atomic<std::uint64_t> sideTicket_{0};  // its number << 32 | its next task
    std::atomic<int> sideDone_{0};
};

Pending& ThePending() {
    static Pending* pending = new Pending;  // outlives every static surface
    return *pending;
}

// Set while a device locks surfaces for itself, so the lock does not flush.
thread_local bool t_deviceLocking = false;

bool TexelFormatOf(const DDPIXELFORMAT& f, plat::raster::TexelFormat* out) {
    using plat::raster::TexelFormat;
    const bool alpha = (f.dwFlags & DDPF_ALPHAPIXELS) && f.dwRGBAlphaBitMask;
    if (!(f.dwFlags & DDPF_RGB)) return false;
    if (f.dwRGBBitCount == 16) {
        if (f.dwRBitMask == 0xF800 && f.dwGBitMask == 0x07E0 && f.dwBBitMask == 0x001F) *out = TexelFormat::Rgb565;
        else if (f.dwRBitMask == 0x7C00 && f.dwGBitMask == 0x03E0 && f.dwBBitMask == 0x001F)
            *out = alpha ? TexelFormat::Argb1555 : TexelFormat::Xrgb1555;
        else if (f.dwRBitMask == 0x0F00 && f.dwGBitMask == 0x00F0 && f.dwBBitMask == 0x000F && alpha)
            *out = TexelFormat::Argb4444;
        else return false;
        return true;
    }
    if (f.dwRGBBitCount == 32 && f.dwRBitMask == 0xFF0000 && f.dwGBitMask == 0xFF00 && f.dwBBitMask == 0xFF) {
        *out = alpha ? TexelFormat::Argb8888 : TexelFormat::Xrgb8888;
        return true;
    }
    return false;
}

constexpr DDPIXELFORMAT kTextureFormats[] = {
    {sizeof(DDPIXELFORMAT), DDPF_RGB, 0, {16}, {0xF800}, {0x07E0}, {0x001F}, 0},
    {sizeof(DDPIXELFORMAT), DDPF_RGB, 0, {16}, {0x7C00}, {0x03E0}, {0x001F}, 0},
    {sizeof(DDPIXELFORMAT), DDPF_RGB | DDPF_ALPHAPIXELS, 0, {16}, {0x7C00}, {0x03E0}, {0x001F}, 0x8000},
    {sizeof(DDPIXELFORMAT), DDPF_RGB | DDPF_ALPHAPIXELS, 0, {16}, {0x0F00}, {0x00F0}, {0x000F}, 0xF000},
    {sizeof(DDPIXELFORMAT), DDPF_RGB, 0, {32}, {0xFF0000}, {0xFF00}, {0xFF}, 0},
    {sizeof(DDPIXELFORMAT), DDPF_RGB | DDPF_ALPHAPIXELS, 0, {32}, {0xFF0000}, {0xFF00}, {0xFF}, 0xFF000000},
};

// ---- The device ---------------------------------------------------------------------------

class Device final : public Counted<IDirect3DDevice7> {
public:
    Device(const plat::Device3D& kind, IDirectDrawSurface7* target) : kind_(kind) {
        target->AddRef();
        target_ = target;
        std::fill(std::begin(rs_), std::end(rs_), 0u);
        std::fill(std::begin(tss_), std::end(tss_), 0u);
        rs_[D3DRENDERSTATE_TEXTUREPERSPECTIVE] = 1;
        rs_[D3DRENDERSTATE_ZENABLE] = HasZ() ? D3DZB_TRUE : D3DZB_FALSE;
        rs_[D3DRENDERSTATE_FILLMODE] = D3DFILL_SOLID;
        rs_[D3DRENDERSTATE_SHADEMODE] = D3DSHADE_GOURAUD;
        rs_[D3DRENDERSTATE_ZWRITEENABLE] = 1;
        rs_[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_ONE;
        rs_[D3DRENDERSTATE_DESTBLEND] = D3DBLEND_ZERO;
        rs_[D3DRENDERSTATE_CULLMODE] = D3DCULL_CCW;
        rs_[D3DRENDERSTATE_ZFUNC] = D3DCMP_LESSEQUAL;
        rs_[D3DRENDERSTATE_ALPHAFUNC] = D3DCMP_ALWAYS;
        rs_[D3DRENDERSTATE_LIGHTING] = 1;
        tss_[D3DTSS_COLOROP] = D3DTOP_MODULATE;
        tss_[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        tss_[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        tss_[D3DTSS_ALPHAOP] = D3DTOP_SELECTARG1;
        tss_[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        tss_[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        tss_[D3DTSS_ADDRESS] = D3DTADDRESS_WRAP;
        tss_[D3DTSS_MAGFILTER] = D3DTFG_POINT;
        tss_[D3DTSS_MINFILTER] = D3DTFN_POINT;
        tss_[D3DTSS_MIPFILTER] = D3DTFP_NONE;
        for (auto* m : {&world_, &view_, &projection_}) *m = Identity();
        FullViewport();
    }
    ~Device() override {
        if (texture_) texture_->Release();
        target_->Release();
    }

    HRESULT GetCaps(D3DDEVICEDESC7* desc) override {
        if (!desc) return DDERR_INVALIDPARAMS;
        *desc = plat::DeviceDesc(kind_);
        return DD_OK;
    }
    HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, LPVOID context) override {
        if (!callback) return DDERR_INVALIDPARAMS;
        for (DDPIXELFORMAT f : kTextureFormats)
            if (callback(&f, context) == D3DENUMRET_CANCEL) break;
        return DD_OK;
    }
    HRESULT BeginScene() override {
        ++scenes_;
        return DD_OK;
    }
    HRESULT EndScene() override {
        if (scenes_ > 0) --scenes_;
        if (scenes_ == 0) ThePending().SceneEnded();
        return DD_OK;
    }
    HRESULT GetDirect3D(IDirect3D7** out) override {
        if (out) *out = nullptr;
        return DDERR_UNSUPPORTED;
    }
    HRESULT SetRenderTarget(IDirectDrawSurface7* target, DWORD) override {
        if (!target) return DDERR_INVALIDPARAMS;
        DDSURFACEDESC2 d{};
        d.dwSize = sizeof(d);
        if (FAILED(target->GetSurfaceDesc(&d)) || d.ddpfPixelFormat.dwRGBBitCount != 16)
            return DDERR_INVALIDPIXELFORMAT;
        target->AddRef();
        target_->Release();
        target_ = target;
        FullViewport();
        return DD_OK;
    }
    HRESULT GetRenderTarget(IDirectDrawSurface7** out) override {
        if (!out) return DDERR_INVALIDPARAMS;
        target_->AddRef();
        *out = target_;
        return DD_OK;
    }
    HRESULT Clear(DWORD count, D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE which, D3DMATRIX* m) override {
        D3DMATRIX* slot = Transform(which);
        if (!slot || !m) return DDERR_INVALIDPARAMS;
        *slot = *m;
        return DD_OK;
    }
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE which, D3DMATRIX* m) override {
        D3DMATRIX* slot = Transform(which);
        if (!slot || !m) return DDERR_INVALIDPARAMS;
        *m = *slot;
        return DD_OK;
    }
    HRESULT SetViewport(D3DVIEWPORT7* v) override {
        int w = 0, h = 0;
        if (!v || !TargetSize(&w, &h)) return DDERR_INVALIDPARAMS;
        if (v->dwWidth == 0 || v->dwHeight == 0 || v->dwX + v->dwWidth > static_cast<DWORD>(w) ||
            v->dwY + v->dwHeight > static_cast<DWORD>(h) || v->dwX >= static_cast<DWORD>(w) ||
            v->dwY >= static_cast<DWORD>(h))
            return DDERR_INVALIDPARAMS;
        viewport_ = *v;
        return DD_OK;
    }
    HRESULT GetViewport(D3DVIEWPORT7* v) override {
        if (!v) return DDERR_INVALIDPARAMS;
        *v = viewport_;
        return DD_OK;
    }
    HRESULT SetMaterial(D3DMATERIAL7* m) override {
        if (!m) return DDERR_INVALIDPARAMS;
        material_ = *m;
        return DD_OK;
    }
    HRESULT GetMaterial(D3DMATERIAL7* m) override {
        if (!m) return DDERR_INVALIDPARAMS;
        *m = material_;
        return DD_OK;
    }
    HRESULT SetLight(DWORD index, D3DLIGHT7* light) override {
        if (!light || light->dltType < D3DLIGHT_POINT || light->dltType > D3DLIGHT_DIRECTIONAL)
            return DDERR_INVALIDPARAMS;
        lights_[index].light = *light;
        return DD_OK;
    }
    HRESULT GetLight(DWORD index, D3DLIGHT7* light) override {
        auto it = lights_.find(index);
        if (!light || it == lights_.end()) return DDERR_INVALIDPARAMS;
        *light = it->second.light;
        return DD_OK;
    }
    HRESULT LightEnable(DWORD index, BOOL enable) override {
        auto it = lights_.find(index);
        if (it == lights_.end()) {
            // Enabling a light that was never set gives it the default light, as the interface does.
            D3DLIGHT7 def{};
            def.dltType = D3DLIGHT_DIRECTIONAL;
            def.dcvDiffuse = {1, 1, 1, 0};
            def.dvDirection = {0, 0, 1};
            it = lights_.emplace(index, Light{def, false}).first;
        }
        it->second.enabled = enable != 0;
        return DD_OK;
    }
    HRESULT GetLightEnable(DWORD index, BOOL* enable) override {
        auto it = lights_.find(index);
        if (!enable || it == lights_.end()) return DDERR_INVALIDPARAMS;
        *enable = it->second.enabled;
        return DD_OK;
    }
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
        if (state >= D3DRENDERSTATE_COUNT) return DDERR_INVALIDPARAMS;
        rs_[state] = value;
        return DD_OK;
    }
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override {
        if (state >= D3DRENDERSTATE_COUNT || !value) return DDERR_INVALIDPARAMS;
        *value = rs_[state];
        return DD_OK;
    }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, LPVOID vertices, DWORD count, DWORD) override {
        if (!vertices) return DDERR_INVALIDPARAMS;
        return Draw(type, fvf, static_cast<const BYTE*>(vertices), count, nullptr, count);
    }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, LPVOID vertices, DWORD vertexCount, WORD* indices,
                                 DWORD indexCount, DWORD) override {
        if (!vertices || !indices) return DDERR_INVALIDPARAMS;
        return Draw(type, fvf, static_cast<const BYTE*>(vertices), vertexCount, indices, indexCount);
    }
    HRESULT DrawPrimitiveVB(D3DPRIMITIVETYPE type, IDirect3DVertexBuffer7* buffer, DWORD start, DWORD count,
                            DWORD) override {
        const BYTE* data = nullptr;
        if (HRESULT hr = BufferRange(buffer, start, count, &data); FAILED(hr)) return hr;
        return Draw(type, VertexBuffer::From(buffer)->Fvf(), data, count, nullptr, count);
    }
    HRESULT DrawIndexedPrimitiveVB(D3DPRIMITIVETYPE type, IDirect3DVertexBuffer7* buffer, DWORD start,
                                   DWORD vertexCount, WORD* indices, DWORD indexCount, DWORD) override {
        const BYTE* data = nullptr;
        if (!indices) return DDERR_INVALIDPARAMS;
        if (HRESULT hr = BufferRange(buffer, start, vertexCount, &data); FAILED(hr)) return hr;
        return Draw(type, VertexBuffer::From(buffer)->Fvf(), data, vertexCount, indices, indexCount);
    }
    HRESULT SetTexture(DWORD stage, IDirectDrawSurface7* texture) override {
        if (stage != 0) return DDERR_INVALIDPARAMS;
        if (texture) texture->AddRef();
        if (texture_) texture_->Release();
        texture_ = texture;
        return DD_OK;
    }
    HRESULT GetTexture(DWORD stage, IDirectDrawSurface7** texture) override {
        if (stage != 0 || !texture) return DDERR_INVALIDPARAMS;
        if (texture_) texture_->AddRef();
        *texture = texture_;
        return DD_OK;
    }
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) override {
        if (stage != 0 || state >= D3DTSS_COUNT) return DDERR_INVALIDPARAMS;
        tss_[state] = value;
        return DD_OK;
    }
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD* value) override {
        if (stage != 0 || state >= D3DTSS_COUNT || !value) return DDERR_INVALIDPARAMS;
        *value = tss_[state];
        return DD_OK;
    }

    // Surfaces locked and states resolved for one draw call.
    struct Frame {
        SurfaceLock colour, depth;
        std::deque<SurfaceLock> textureLocks{};
        plat::raster::Target target{};
        plat::raster::State state{};
        plat::raster::Texture texture{};
    };

private:
    struct Light { D3DLIGHT7 light; bool enabled; };

    D3DMATRIX* Transform(D3DTRANSFORMSTATETYPE which) {
        switch (which) {
        case D3DTRANSFORMSTATE_WORLD: return &world_;
        case D3DTRANSFORMSTATE_VIEW: return &view_;
        case D3DTRANSFORMSTATE_PROJECTION: return &projection_;
        }
        return nullptr;
    }
    bool TargetSize(int* w, int* h) {
        DDSURFACEDESC2 d{};
        d.dwSize = sizeof(d);
        if (FAILED(target_->GetSurfaceDesc(&d))) return false;
        *w = static_cast<int>(d.dwWidth);
        *h = static_cast<int>(d.dwHeight);
        return true;
    }
    void FullViewport() {
        int w = 0, h = 0;
        TargetSize(&w, &h);
        viewport_ = {0, 0, static_cast<DWORD>(w), static_cast<DWORD>(h), 0.0f, 1.0f};
    }
    IDirectDrawSurface7* ZSurface() {
        DDSCAPS2 caps{DDSCAPS_ZBUFFER, 0, 0, 0};
        IDirectDrawSurface7* z = nullptr;
        return SUCCEEDED(target_->GetAttachedSurface(&caps, &z)) ? z : nullptr;
    }
    bool HasZ() {
        IDirectDrawSurface7* z = ZSurface();
        if (z) z->Release();
        return z != nullptr;
    }
    HRESULT BufferRange(IDirect3DVertexBuffer7* buffer, DWORD start, DWORD count, const BYTE** data) {
        if (!buffer) return DDERR_INVALIDPARAMS;
        VertexBuffer* vb = VertexBuffer::From(buffer);
        if (vb->Locked()) return D3DERR_VERTEXBUFFERLOCKED;
        if (start > vb->Count() || count > vb->Count() - start) return DDERR_INVALIDPARAMS;
        *data = vb->Data() + static_cast<std::size_t>(start) * LayoutOf(vb->Fvf()).stride;
        return DD_OK;
    }

    HRESULT Begin(Frame& f);
    void ResolveState(Frame& f);
    void BindTexture(Frame& f);
    Vertex ReadVertex(const Layout& l, const BYTE* p, const D3DMATRIX& wvp) const;
    void LightVertex(const Layout& l, const BYTE* p, Vertex& v) const;
    HRESULT Draw(D3DPRIMITIVETYPE type, DWORD fvf, const BYTE* data, DWORD vertexCount, const WORD* indices,
                 DWORD count);

    const plat::Device3D& kind_;
    IDirectDrawSurface7* target_ = nullptr;
    IDirectDrawSurface7* texture_ = nullptr;
    DWORD rs_[D3DRENDERSTATE_COUNT];
    DWORD tss_[D3DTSS_COUNT];
    D3DMATRIX world_{}, view_{}, projection_{};
    D3DVIEWPORT7 viewport_{};
    D3DMATERIAL7 material_{};
    std::map<DWORD, Light> lights_;
    int scenes_ = 0;
};

HRESULT Device::Begin(Frame& f) {
    if (!f.colour.Lock(target_, false)) return DDERR_SURFACEBUSY;
    const DDSURFACEDESC2& d = f.colour.Desc();
    if (d.ddpfPixelFormat.dwRGBBitCount != 16) return DDERR_INVALIDPIXELFORMAT;
    f.target.colour = f.colour.Pixels();
    f.target.colourPitch = d.lPitch;
    f.target.rgb555 = d.ddpfPixelFormat.dwGBitMask == 0x03E0;
    f.target.width = static_cast<int>(d.dwWidth);
    f.target.height = static_cast<int>(d.dwHeight);
    if (IDirectDrawSurface7* z = ZSurface(); z && f.depth.Lock(z, true)) {
        const DDSURFACEDESC2& zd = f.depth.Desc();
        // A Z-buffer smaller than the target or not 16 bits deep is not used.
        if (zd.ddpfPixelFormat.dwZBufferBitDepth == 16 && zd.dwWidth >= d.dwWidth && zd.dwHeight >= d.dwHeight) {
            f.target.depth = f.depth.Pixels();
            f.target.depthPitch = zd.lPitch;
        }
    } else if (z) {
        z->Release();
    }
    // The viewport was checked against the target when set; a smaller new target clips it again.
    f.state.clipLeft = static_cast<int>(std::min<DWORD>(viewport_.dwX, d.dwWidth));
    f.state.clipTop = static_cast<int>(std::min<DWORD>(viewport_.dwY, d.dwHeight));
    f.state.clipRight = static_cast<int>(std::min<DWORD>(viewport_.dwX + viewport_.dwWidth, d.dwWidth));
    f.state.clipBottom = static_cast<int>(std::min<DWORD>(viewport_.dwY + viewport_.dwHeight, d.dwHeight));
    return DD_OK;
}

plat::raster::Blend BlendOf(DWORD b) {
    using plat::raster::Blend;
    switch (b) {
    case D3DBLEND_ZERO: return Blend::Zero;
    case D3DBLEND_SRCCOLOR: return Blend::SrcColor;
    case D3DBLEND_INVSRCCOLOR: return Blend::InvSrcColor;
    case D3DBLEND_SRCALPHA: return Blend::SrcAlpha;
    case D3DBLEND_INVSRCALPHA: return Blend::InvSrcAlpha;
    case D3DBLEND_DESTALPHA: return Blend::One;  // the 16-bit target has no alpha: it reads as opaque
    case D3DBLEND_INVDESTALPHA: return Blend::Zero;
    case D3DBLEND_DESTCOLOR: return Blend::DestColor;
    case D3DBLEND_INVDESTCOLOR: return Blend::InvDestColor;
    default: return Blend::One;
    }
}

plat::raster::Compare CompareOf(DWORD c) {
    if (c < D3DCMP_NEVER || c > D3DCMP_ALWAYS) return plat::raster::Compare::Always;
    return static_cast<plat::raster::Compare>(c - D3DCMP_NEVER);
}

plat::raster::Op OpOf(DWORD op) {
    using plat::raster::Op;
    switch (op) {
    case D3DTOP_SELECTARG1: return Op::Arg1;
    case D3DTOP_SELECTARG2: return Op::Arg2;
    case D3DTOP_MODULATE: return Op::Modulate;
    default: return Op::Disable;
    }
}

plat::raster::Arg ArgOf(DWORD a) {
    return (a & 0xF) == D3DTA_TEXTURE ? plat::raster::Arg::Texture : plat::raster::Arg::Diffuse;
}

void Device::ResolveState(Frame& f) {
    using namespace plat::raster;
    State& s = f.state;
    s.zEnable = rs_[D3DRENDERSTATE_ZENABLE] != D3DZB_FALSE;
    s.zWrite = rs_[D3DRENDERSTATE_ZWRITEENABLE] != 0;
    s.zFunc = CompareOf(rs_[D3DRENDERSTATE_ZFUNC]);
    s.blend = rs_[D3DRENDERSTATE_ALPHABLENDENABLE] != 0;
    s.srcBlend = BlendOf(rs_[D3DRENDERSTATE_SRCBLEND]);
    s.destBlend = BlendOf(rs_[D3DRENDERSTATE_DESTBLEND]);
    s.alphaTest = rs_[D3DRENDERSTATE_ALPHATESTENABLE] != 0;
    s.alphaFunc = CompareOf(rs_[D3DRENDERSTATE_ALPHAFUNC]);
    s.alphaRef = static_cast<int>(rs_[D3DRENDERSTATE_ALPHAREF] & 255);
    s.colourOp = OpOf(tss_[D3DTSS_COLOROP]);
    s.alphaOp = OpOf(tss_[D3DTSS_ALPHAOP]);
    s.colourArg1 = ArgOf(tss_[D3DTSS_COLORARG1]);
    s.colourArg2 = ArgOf(tss_[D3DTSS_COLORARG2]);
    s.alphaArg1 = ArgOf(tss_[D3DTSS_ALPHAARG1]);
    s.alphaArg2 = ArgOf(tss_[D3DTSS_ALPHAARG2]);
    s.magLinear = tss_[D3DTSS_MAGFILTER] == D3DTFG_LINEAR;
    s.minLinear = tss_[D3DTSS_MINFILTER] == D3DTFN_LINEAR;
    s.mipmaps = tss_[D3DTSS_MIPFILTER] == D3DTFP_POINT || tss_[D3DTSS_MIPFILTER] == D3DTFP_LINEAR;
    s.clampAddress = tss_[D3DTSS_ADDRESS] == D3DTADDRESS_CLAMP;
    s.colourKey = rs_[D3DRENDERSTATE_COLORKEYENABLE] != 0;
    s.flat = rs_[D3DRENDERSTATE_SHADEMODE] == D3DSHADE_FLAT;
    s.fog = rs_[D3DRENDERSTATE_FOGENABLE] != 0;
    s.fogColour = rs_[D3DRENDERSTATE_FOGCOLOR] & 0xFFFFFF;
    s.specular = rs_[D3DRENDERSTATE_SPECULARENABLE] != 0;
    s.perspective = rs_[D3DRENDERSTATE_TEXTUREPERSPECTIVE] != 0;
    switch (rs_[D3DRENDERSTATE_CULLMODE]) {
    case D3DCULL_NONE: s.cull = Cull::None; break;
    case D3DCULL_CW: s.cull = Cull::Clockwise; break;
    default: s.cull = Cull::CounterClockwise; break;
    }
    s.wireframe = rs_[D3DRENDERSTATE_FILLMODE] == D3DFILL_WIREFRAME;
    s.pointFill = rs_[D3DRENDERSTATE_FILLMODE] == D3DFILL_POINT;
    if (!f.target.depth) s.zEnable = false;
    BindTexture(f);
}

// Locks the bound texture (and its mip levels when they are used) for the draw call.
void Device::BindTexture(Frame& f) {
    if (!texture_) return;
    plat::raster::Texture& t = f.texture;
    const int most = f.state.mipmaps ? 16 : 1;
    IDirectDrawSurface7* level = texture_;
    for (int i = 0; i < most && level; ++i) {
        f.textureLocks.emplace_back();
        SurfaceLock& lock = f.textureLocks.back();
        if (!lock.Lock(level, i > 0)) break;
        const DDSURFACEDESC2& d = lock.Desc();
        plat::raster::TexelFormat format;
        if (!TexelFormatOf(d.ddpfPixelFormat, &format) || (i > 0 && format != t.format)) break;
        t.format = format;
        t.levels.push_back({lock.Pixels(), static_cast<int>(d.lPitch), static_cast<int>(d.dwWidth),
                            static_cast<int>(d.dwHeight)});
        DDSCAPS2 caps{DDSCAPS_MIPMAP, 0, 0, 0};
        IDirectDrawSurface7* next = nullptr;
        level = i + 1 < most && SUCCEEDED(level->GetAttachedSurface(&caps, &next)) ? next : nullptr;
    }
    if (t.levels.empty()) return;  // a texture we cannot read draws as untextured
    DDCOLORKEY key{};
    if (SUCCEEDED(texture_->GetColorKey(DDCKEY_SRCBLT, &key))) {
        t.keyed = true;
        t.keyLow = key.dwColorSpaceLowValue;
        t.keyHigh = std::max(key.dwColorSpaceLowValue, key.dwColorSpaceHighValue);
    }
    if (!f.state.colourKey) t.keyed = false;
    f.state.texture = &t;
}

void Device::LightVertex(const Layout& l, const BYTE* p, Vertex& v) const {
    // Diffuse lighting of untransformed vertices with normals: ambient, emissive and
    // the enabled directional and point lights against the material.
    D3DVECTOR pos{ReadFloat(p), ReadFloat(p + 4), ReadFloat(p + 8)};
    D3DVECTOR n{ReadFloat(p + l.normal), ReadFloat(p + l.normal + 4), ReadFloat(p + l.normal + 8)};
    auto xform = [&](D3DVECTOR a, float w) {
        return D3DVECTOR{a.x * world_.m[0][0] + a.y * world_.m[1][0] + a.z * world_.m[2][0] + w * world_.m[3][0],
                         a.x * world_.m[0][1] + a.y * world_.m[1][1] + a.z * world_.m[2][1] + w * world_.m[3][1],
                         a.x * world_.m[0][2] + a.y * world_.m[1][2] + a.z * world_.m[2][2] + w * world_.m[3][2]};
    };
    pos = xform(pos, 1.0f);
    n = xform(n, 0.0f);
    const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (len > 0) n = {n.x / len, n.y / len, n.z / len};
    const DWORD amb = rs_[D3DRENDERSTATE_AMBIENT];
    float c[3] = {material_.emissive.r + material_.ambient.r * static_cast<float>((amb >> 16) & 255) / 255.0f,
                  material_.emissive.g + material_.ambient.g * static_cast<float>((amb >> 8) & 255) / 255.0f,
                  material_.emissive.b + material_.ambient.b * static_cast<float>(amb & 255) / 255.0f};
    for (const auto& [index, entry] : lights_) {
        if (!entry.enabled) continue;
        const D3DLIGHT7& L = entry.light;
        D3DVECTOR dir;
        float atten = 1.0f;
        if (L.dltType == D3DLIGHT_DIRECTIONAL) {
            dir = {-L.dvDirection.x, -L.dvDirection.y, -L.dvDirection.z};
        } else {
            dir = {L.dvPosition.x - pos.x, L.dvPosition.y - pos.y, L.dvPosition.z - pos.z};
            const float d = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
            if (d > L.dvRange) continue;
            const float q = L.dvAttenuation0 + L.dvAttenuation1 * d + L.dvAttenuation2 * d * d;
            atten = q > 0 ? 1.0f / q : 1.0f;
        }
        const float dl = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
        if (dl <= 0) continue;
        const float k = (n.x * dir.x + n.y * dir.y + n.z * dir.z) / dl * atten;
        if (k <= 0) continue;
        c[0] += material_.diffuse.r * L.dcvDiffuse.r * k + material_.ambient.r * L.dcvAmbient.r;
        c[1] += material_.diffuse.g * L.dcvDiffuse.g * k + material_.ambient.g * L.dcvAmbient.g;
        c[2] += material_.diffuse.b * L.dcvDiffuse.b * k + material_.ambient.b * L.dcvAmbient.b;
    }
    for (int i = 0; i < 3; ++i) v.a[plat::raster::R + i] = std::clamp(c[i], 0.0f, 1.0f) * 255.0f;
    v.a[plat::raster::A] = std::clamp(material_.diffuse.a, 0.0f, 1.0f) * 255.0f;
}

Vertex Device::ReadVertex(const Layout& l, const BYTE* p, const D3DMATRIX& wvp) const {
    using namespace plat::raster;
    if (l.transformed) return ReadTransformed(l, p);
    Vertex v{};
    const float x = ReadFloat(p), y = ReadFloat(p + 4), z = ReadFloat(p + 8);
    v.x = x * wvp.m[0][0] + y * wvp.m[1][0] + z * wvp.m[2][0] + wvp.m[3][0];
    v.y = x * wvp.m[0][1] + y * wvp.m[1][1] + z * wvp.m[2][1] + wvp.m[3][1];
    v.z = x * wvp.m[0][2] + y * wvp.m[1][2] + z * wvp.m[2][2] + wvp.m[3][2];
    v.w = x * wvp.m[0][3] + y * wvp.m[1][3] + z * wvp.m[2][3] + wvp.m[3][3];
    SetColour(l.diffuse >= 0 ? ReadDword(p + l.diffuse) : 0xFFFFFFFFu, &v.a[R]);
    SetColour(l.specular >= 0 ? ReadDword(p + l.specular) : 0xFF000000u, &v.a[SR]);
    if (l.tex >= 0) v.a[U] = ReadFloat(p + l.tex), v.a[V] = ReadFloat(p + l.tex + 4);
    if (l.normal >= 0 && rs_[D3DRENDERSTATE_LIGHTING]) LightVertex(l, p, v);
    return v;
}

// Marks the device's own surface locks, which must not flush what it records.
class DeviceLocking {
public:
    DeviceLocking() : was_(t_deviceLocking) { t_deviceLocking = true; }
    ~DeviceLocking() { t_deviceLocking = was_; }
    DeviceLocking(const DeviceLocking&) = delete;
    DeviceLocking& operator=(const DeviceLocking&) = delete;

private:
    bool was_;
};

// The frame's resolved state, target and texture, kept for drawing.
std::unique_ptr<Recorded> Record(const Device::Frame& f) {
    std::unique_ptr<Recorded> r = ThePending().Take();
    r->state = f.state;
    r->texture = f.texture;
    r->target = f.target;
    if (f.state.texture) r->state.texture = &r->texture;
    return r;
}

HRESULT Device::Draw(D3DPRIMITIVETYPE type, DWORD fvf, const BYTE* data, DWORD vertexCount, const WORD* indices,
                     DWORD count) {
    const Layout l = LayoutOf(fvf);
    if (!l.stride) return D3DERR_INVALIDVERTEXFORMAT;
    if (type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN) return D3DERR_INVALIDPRIMITIVETYPE;
    if (vertexCount > 0xFFFF || count > 0xFFFF) return DDERR_INVALIDPARAMS;
    if (count == 0 || vertexCount == 0) return DD_OK;
    DeviceLocking locking;
    Frame f;
    if (HRESULT hr = Begin(f); FAILED(hr)) return hr;
    ResolveState(f);

    // The vertices the call uses, from the first to the last: a part of a
    // model's vertex list is drawn without reading the rest.
    DWORD first = 0, last = vertexCount - 1;
    if (indices) {
        IndexRange(indices, count, vertexCount, &first, &last);
        if (first > last) return DD_OK;  // no primitive names a vertex: nothing is drawn
    }
    std::unique_ptr<Recorded> r = Record(f);
    r->transformed = l.transformed;
    if (l.transformed) {
        r->layout = l;
        r->raw.assign(data + static_cast<std::size_t>(first) * l.stride, data + (static_cast<std::size_t>(last) + 1) * l.stride);
    } else {
        const D3DMATRIX wvp = Multiply(Multiply(world_, view_), projection_);
        r->verts.reserve(last - first + 1);
        for (DWORD i = first; i <= last; ++i) r->verts.push_back(ReadVertex(l, data + static_cast<std::size_t>(i) * l.stride, wvp));
    }
    r->map = {static_cast<float>(viewport_.dwX), static_cast<float>(viewport_.dwY), static_cast<float>(viewport_.dwWidth),
              static_cast<float>(viewport_.dwHeight), viewport_.dvMinZ, viewport_.dvMaxZ};
    Assemble(*r, type, indices, count, vertexCount, first);
    ThePending().Add(std::move(r));
    return DD_OK;
}

HRESULT Device::Clear(DWORD count, D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD) {
    if (count && !rects) return DDERR_INVALIDPARAMS;
    DeviceLocking locking;
    Frame f;
    if (HRESULT hr = Begin(f); FAILED(hr)) return hr;
    if ((flags & D3DCLEAR_ZBUFFER) && !f.target.depth) return D3DERR_ZBUFFER_NOTPRESENT;
    std::unique_ptr<Recorded> r = Record(f);
    r->clear = true;
    r->flags = flags;
    r->pixel = plat::raster::PackColour(colour & 0xFFFFFF, f.target.rgb555);
    r->depth = plat::raster::DepthValue(z);
    const D3DRECT whole{f.state.clipLeft, f.state.clipTop, f.state.clipRight, f.state.clipBottom};
    for (DWORD i = 0; i < (count ? count : 1); ++i) {
        const D3DRECT q = count ? rects[i] : whole;
        const LONG x1 = std::max(q.x1, whole.x1), y1 = std::max(q.y1, whole.y1);
        const LONG x2 = std::min(q.x2, whole.x2), y2 = std::min(q.y2, whole.y2);
        if (x1 < x2 && y1 < y2) r->rects.push_back({x1, y1, x2, y2});
    }
    ThePending().Add(std::move(r));
    return DD_OK;
}

HRESULT CreateDevice(const GUID& guid, IDirectDrawSurface7* target, IDirect3DDevice7** out) {
    const plat::Device3D* kind = plat::FindDevice3D(guid);
    if (!kind) return DDERR_INVALIDPARAMS;
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof(d);
    if (FAILED(target->GetSurfaceDesc(&d))) return DDERR_INVALIDOBJECT;
    if (d.ddpfPixelFormat.dwRGBBitCount != 16) return DDERR_INVALIDPIXELFORMAT;
    *out = new Device(*kind, target);
    return DD_OK;
}

}  // namespace

namespace plat {

void SetDrawingThreads(int n) {
    ThePending().Flush();
    ThePending().Stop();
    plat::raster::SetThreads(n);
    ThePending().Restart();
}
int DrawingThreads() { return ThePending().Drawing(); }

void ForEachDrawingTask(int tasks, void (*work)(void* context, int task), void* context) {
    ThePending().StartTasks(tasks, work, context);
    ThePending().FinishTasks();
}

void StartDrawingTasks(int tasks, void (*work)(void* context, int task), void* context) {
    ThePending().StartTasks(tasks, work, context);
}

void FinishDrawingTasks() {
    ThePending().FinishTasks();
}

void SplitSmallScenes(bool on) { g_splitSmallScenes = on; }

namespace detail {

namespace {

using FrameClock = std::chrono::steady_clock;
FrameClock::time_point g_frameStart{};  // the last present's return: the next frame's work began
double g_frameCpu = -1;                 // the process's CPU time (ms) at the last frame's end
std::atomic<bool> g_pacedPresent{false};

double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

}  // namespace

void FrameWorkDone() {
    const FrameClock::time_point now = FrameClock::now();
    GiveBackMemory(now);
    const double cpu = ProcessCpuMs();
    if (g_frameCpu >= 0 && g_frameStart != FrameClock::time_point{})
        ThePending().FrameShown(std::chrono::duration<double, std::milli>(now - g_frameStart).count(), cpu - g_frameCpu,
                                g_pacedPresent.exchange(false));
    g_frameCpu = cpu;
}

void FramePresented() { g_frameStart = FrameClock::now(); }

void NotePacedPresent() { g_pacedPresent.store(true); }

}  // namespace detail

void FlushDrawing() {
    if (!t_deviceLocking) ThePending().Flush();
}

void InstallSoftwareDevice() {
    SetDeviceFactory(CreateDevice);
    SetVertexBufferFactory(::CreateVertexBuffer);
}

}  // namespace plat
