/*
 * Replays Direct3D 7 calls in an off-screen Mesa context that renders straight into colour_. The
 * state setters store raw values and set dirty_; the next draw has ApplyState turn them into GL
 * state, fetching or building the texture through TextureName, and then Draw converts the vertices
 * to clip space. Load and Clear change GL state directly, so they set dirty_ too. Mesa's rows run
 * upwards while Direct3D's run down, so Load, Pixels and the scissor rectangles each flip y.
 * Creating the context can fail, so a caller checks ok() before anything that reaches GL.
 */
#include "gl_device.h"

#include <algorithm>
#include <cstring>
#include <iterator>

// Has to come before the GL headers, or they don't declare later entry points such as
// glWindowPos2i and glFogCoordPointer as plain functions.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/osmesa.h>

// Keeps the OSMesa type out of the header, which only declares this struct. It doesn't destroy its
// handle: the constructor's failure path and ~GlDevice do that.
struct GlDevice::Context {
    OSMesaContext mesa = nullptr;
};

namespace {

// The default takes D3DCMP_ALWAYS and also values outside the enumeration, such as the 0 of a
// state that was never set.
GLenum CompareOf(DWORD c) {
    switch (c) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

GLenum BlendOf(DWORD b) {
    switch (b) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    default: return GL_ONE;
    }
}

// At stage 0 D3DTA_CURRENT and D3DTA_DIFFUSE mean the same thing, so both read the vertex colour.
GLint SourceOf(DWORD arg) { return (arg & 0xF) == D3DTA_TEXTURE ? GL_TEXTURE : GL_PRIMARY_COLOR; }

// A stage operation as the texture environment's combiner: the function and its two sources.
void Combine(GLenum function, GLenum source0, GLenum source1, DWORD op, DWORD arg1, DWORD arg2) {
    // These defaults pass the vertex colour through, which is what an operation without a branch
    // below gets, D3DTOP_DISABLE for alpha among them. GL_REPLACE reads source 0 alone, so
    // D3DTOP_SELECTARG2 puts its argument into `first`.
    GLint mode = GL_REPLACE, first = GL_PRIMARY_COLOR, second = GL_PRIMARY_COLOR;
    if (op == D3DTOP_MODULATE) mode = GL_MODULATE, first = SourceOf(arg1), second = SourceOf(arg2);
    else if (op == D3DTOP_SELECTARG1) first = SourceOf(arg1);
    else if (op == D3DTOP_SELECTARG2) first = SourceOf(arg2);
    glTexEnvi(GL_TEXTURE_ENV, function, mode);
    glTexEnvi(GL_TEXTURE_ENV, source0, first);
    glTexEnvi(GL_TEXTURE_ENV, source1, second);
}

// 8-bit channels from a 16-bit texel of `format`'s masks.
std::uint8_t Channel(DWORD texel, DWORD mask) {
    // A format without this channel counts as full, so a texel without alpha bits is opaque. The
    // return also protects the first loop below, which needs a set bit to stop at.
    if (!mask) return 255;
    // `shift` counts the zero bits below the mask and `bits` the run of ones: 0xF800 gives 11 and
    // 5, 0x07E0 gives 5 and 6.
    int shift = 0, bits = 0;
    while (!((mask >> shift) & 1)) ++shift;
    while ((mask >> (shift + bits)) & 1) ++bits;
    // Scales to 0..255 with rounding, by adding half the divisor. For five bits `most` is 31, so
    // 16 becomes (4080 + 15) / 31 = 132 and 31 becomes 255; a single alpha bit becomes 0 or 255.
    const DWORD v = (texel & mask) >> shift, most = (1u << bits) - 1;
    return static_cast<std::uint8_t>((v * 255 + most / 2) / most);
}

// Draw has already refused types outside the enumeration, so the default stands for
// D3DPT_TRIANGLELIST.
GLenum PrimitiveOf(D3DPRIMITIVETYPE type) {
    switch (type) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
    }
}

}  // namespace

GlDevice::GlDevice(IDirect3DDevice7* real, int width, int height)
    : ForwardingDevice(real), width_(width), height_(height),
      colour_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    // Held locally until the context is current, so that after a failure context_ stays null, ok()
    // is false and the destructor has nothing to undo.
    auto context = std::make_unique<Context>();
    context->mesa = OSMesaCreateContextExt(OSMESA_RGB_565, 16, 0, 0, nullptr);
    if (!context->mesa) return;
    // Mesa keeps this pointer and draws into it from now on, so colour_ must not be resized or
    // reallocated while the context lives.
    if (!OSMesaMakeCurrent(context->mesa, colour_.data(), GL_UNSIGNED_SHORT_5_6_5, width, height)) {
        // The unique_ptr would free only the struct, not the Mesa context it names.
        OSMesaDestroyContext(context->mesa);
        return;
    }
    context_ = std::move(context);
    // Screen coordinates and depth as they come: each vertex is given in clip space.
    glViewport(0, 0, width, height);
    // The GL viewport stays the whole buffer. SetViewport moves only the scissor, since the
    // vertices already carry positions on the full screen.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glEnable(GL_SCISSOR_TEST);
    // With start 0 and end 1 the fog factor is 1 - coordinate. Draw passes 1 - alpha / 255 of the
    // specular colour, so the factor is that alpha again: 255 leaves the pixel unfogged, 0 gives
    // pure fog colour.
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogf(GL_FOG_START, 0.0f);
    glFogf(GL_FOG_END, 1.0f);
    glFogi(GL_FOG_COORD_SRC, GL_FOG_COORD);
    // The sources and functions that Combine sets take effect only in this mode.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    // Rows of 16-bit pixels are packed without padding. GL's default alignment of 4 would misread
    // odd widths: 3 pixels are 6 bytes, but it would step 8.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
    glPixelStorei(GL_PACK_ALIGNMENT, 2);
    // The arrays stay enabled for good; Draw points all five at its data before each GL draw.
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_SECONDARY_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_FOG_COORD_ARRAY);
    // No default states: a replay (recording_device.h) sets every render and
    // texture state first, as the real device held them.
    viewport_ = {0, 0, static_cast<DWORD>(width), static_cast<DWORD>(height), 0.0f, 1.0f};
}

GlDevice::~GlDevice() {
    if (!context_) return;
    // The names belong to the context, so they are deleted while it still exists.
    for (const auto& [key, name] : textures_) glDeleteTextures(1, &name);
    OSMesaDestroyContext(context_->mesa);
}

void GlDevice::Load(const std::vector<std::uint16_t>& colour, const std::vector<std::uint16_t>& depth) {
    // Mesa's rows run from the bottom.
    std::vector<std::uint16_t> flipped(colour.size());
    const auto rows = [&](const std::vector<std::uint16_t>& from) {
        for (int y = 0; y < height_; ++y)
            std::copy_n(from.begin() + static_cast<std::ptrdiff_t>(y) * width_, width_,
                        flipped.begin() + static_cast<std::ptrdiff_t>(height_ - 1 - y) * width_);
    };
    // glDrawPixels sends its pixels through the fragment stages, so whatever the last draw left on
    // could drop or alter them. The dirty_ at the end brings the device's states back.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_FOG);
    glDisable(GL_TEXTURE_2D);
    glWindowPos2i(0, 0);
    rows(colour);
    // Without the depth test nothing is written to the depth buffer either, so the colour image
    // leaves it alone.
    glDisable(GL_DEPTH_TEST);
    glDrawPixels(width_, height_, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, flipped.data());
    rows(depth);
    // Depth is written only while the test is on, so it is enabled with a comparison that passes
    // every pixel. The mask is opened because an earlier draw may have closed it.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glDepthMask(GL_TRUE);
    // Drawing depth pixels also produces a colour for each one; the mask keeps the image just
    // loaded.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDrawPixels(width_, height_, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, flipped.data());
    // ApplyState doesn't touch the colour mask, so it has to be reopened here or later draws would
    // leave no colour.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glFinish();
    dirty_ = true;
}

void GlDevice::Finish() { glFinish(); }

std::vector<std::uint16_t> GlDevice::Pixels() const {
    // colour_ is Mesa's own draw buffer, so once the drawing is finished the pixels can be copied
    // from it without a read-back call.
    glFinish();
    std::vector<std::uint16_t> out(colour_.size());
    for (int y = 0; y < height_; ++y)
        std::copy_n(colour_.begin() + static_cast<std::ptrdiff_t>(height_ - 1 - y) * width_, width_,
                    out.begin() + static_cast<std::ptrdiff_t>(y) * width_);
    return out;
}

HRESULT GlDevice::Clear(DWORD count, D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD) {
    if (count && !rects) return DDERR_INVALIDPARAMS;
    const D3DRECT whole{static_cast<LONG>(viewport_.dwX), static_cast<LONG>(viewport_.dwY),
                        static_cast<LONG>(viewport_.dwX + viewport_.dwWidth),
                        static_cast<LONG>(viewport_.dwY + viewport_.dwHeight)};
    // No rectangles means the whole viewport. The cast only fits the pointer type: the loop reads
    // the rectangles and never writes them.
    if (!count) rects = const_cast<D3DRECT*>(&whole), count = 1;
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) mask |= GL_COLOR_BUFFER_BIT;
    if (flags & D3DCLEAR_ZBUFFER) mask |= GL_DEPTH_BUFFER_BIT;
    glClearColor(static_cast<float>((colour >> 16) & 255) / 255.0f, static_cast<float>((colour >> 8) & 255) / 255.0f,
                 static_cast<float>(colour & 255) / 255.0f, 1.0f);
    glClearDepth(z);
    // glClear obeys the depth mask and the scissor, so a draw state with depth writes off would
    // otherwise keep the old depth.
    glDepthMask(GL_TRUE);
    glEnable(GL_SCISSOR_TEST);
    for (DWORD i = 0; i < count; ++i) {
        const D3DRECT& r = rects[i];
        // GL measures from the bottom edge: with a height of 480, a rectangle from y 10 to 30
        // starts at 450 and is 20 high.
        glScissor(r.x1, height_ - r.y2, r.x2 - r.x1, r.y2 - r.y1);
        glClear(mask);
    }
    dirty_ = true;  // the scissor and the depth mask are the draws' again
    return DD_OK;
}

HRESULT GlDevice::SetViewport(D3DVIEWPORT7* v) {
    // A refused viewport leaves the old one in place. Ending exactly at the edge is allowed: x 320
    // with width 320 fits a buffer 640 wide.
    if (!v || v->dwWidth == 0 || v->dwHeight == 0 || v->dwX + v->dwWidth > static_cast<DWORD>(width_) ||
        v->dwY + v->dwHeight > static_cast<DWORD>(height_))
        return DDERR_INVALIDPARAMS;
    viewport_ = *v;
    dirty_ = true;
    return DD_OK;
}

HRESULT GlDevice::GetViewport(D3DVIEWPORT7* v) {
    if (!v) return DDERR_INVALIDPARAMS;
    *v = viewport_;
    return DD_OK;
}

HRESULT GlDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    if (state >= D3DRENDERSTATE_COUNT) return DDERR_INVALIDPARAMS;
    // Setting the value a state already has doesn't mark it dirty, so redundant calls cost no GL
    // work at the next draw.
    if (rs_[state] != value) rs_[state] = value, dirty_ = true;
    return DD_OK;
}

HRESULT GlDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    if (state >= D3DRENDERSTATE_COUNT || !value) return DDERR_INVALIDPARAMS;
    *value = rs_[state];
    return DD_OK;
}

HRESULT GlDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) {
    // Only stage 0 is kept, so tss_ needs no stage index.
    if (stage != 0 || state >= D3DTSS_COUNT) return DDERR_INVALIDPARAMS;
    if (tss_[state] != value) tss_[state] = value, dirty_ = true;
    return DD_OK;
}

HRESULT GlDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD* value) {
    if (stage != 0 || state >= D3DTSS_COUNT || !value) return DDERR_INVALIDPARAMS;
    *value = tss_[state];
    return DD_OK;
}

HRESULT GlDevice::SetTexture(DWORD stage, IDirectDrawSurface7* texture) {
    if (stage != 0) return DDERR_INVALIDPARAMS;
    // Stored without taking a reference: the caller has to keep the surface alive while it is set
    // here.
    if (texture_ != texture) texture_ = texture, dirty_ = true;
    return DD_OK;
}

HRESULT GlDevice::GetTexture(DWORD stage, IDirectDrawSurface7** texture) {
    if (stage != 0 || !texture) return DDERR_INVALIDPARAMS;
    // The caller gets a reference of its own to release, as COM getters do. With no texture set it
    // receives null and DD_OK.
    if (texture_) texture_->AddRef();
    *texture = texture_;
    return DD_OK;
}

// The surface and its mip levels as an 8-bit RGBA texture, made once for each
// surface with or without its colour key.
unsigned GlDevice::TextureName(IDirectDrawSurface7* surface, bool keyed) {
    // Keyed and unkeyed use differ in the alpha uploaded, so one surface can own two textures.
    // Pixels changed after the first use are not uploaded again.
    const auto found = textures_.find({surface, keyed});
    if (found != textures_.end()) return found->second;
    DDCOLORKEY key{};
    // If the surface reports no colour key, its texels keep their own alpha even when keying was
    // asked for.
    const bool hasKey = keyed && SUCCEEDED(surface->GetColorKey(DDCKEY_SRCBLT, &key));
    // The upper bound is never below the lower one, so a key with low 0x1F and high 0 still
    // matches exactly 0x1F.
    const DWORD keyLow = key.dwColorSpaceLowValue, keyHigh = std::max(key.dwColorSpaceLowValue, key.dwColorSpaceHighValue);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    IDirectDrawSurface7* level = surface;
    int levels = 0;
    for (; level && levels < 16; ++levels) {
        DDSURFACEDESC2 d{};
        d.dwSize = sizeof d;
        // Leaves `level` set on failure; the release after the loop deals with its reference.
        if (FAILED(level->Lock(nullptr, &d, DDLOCK_WAIT, nullptr))) break;
        const DDPIXELFORMAT& f = d.ddpfPixelFormat;
        const DWORD alphaMask = (f.dwFlags & DDPF_ALPHAPIXELS) ? f.dwRGBAlphaBitMask : 0;
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(d.dwWidth) * d.dwHeight * 4);
        for (DWORD y = 0; y < d.dwHeight; ++y) {
            // lPitch is in bytes and may exceed the row's texels, so the offset is added before
            // the cast to 16-bit texels.
            const auto* row = reinterpret_cast<const std::uint16_t*>(static_cast<const BYTE*>(d.lpSurface) + y * d.lPitch);
            for (DWORD x = 0; x < d.dwWidth; ++x) {
                const DWORD t = row[x];
                std::uint8_t* out = &rgba[(static_cast<std::size_t>(y) * d.dwWidth + x) * 4];
                out[0] = Channel(t, f.dwRBitMask);
                out[1] = Channel(t, f.dwGBitMask);
                out[2] = Channel(t, f.dwBBitMask);
                // The key is compared with the raw texel, in the surface's own format, and takes
                // precedence over the texel's alpha.
                out[3] = hasKey && t >= keyLow && t <= keyHigh ? 0 : Channel(t, alphaMask);
            }
        }
        level->Unlock(nullptr);
        glTexImage2D(GL_TEXTURE_2D, levels, GL_RGBA, static_cast<GLsizei>(d.dwWidth), static_cast<GLsizei>(d.dwHeight), 0,
                     GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        DDSCAPS2 caps{DDSCAPS_MIPMAP, 0, 0, 0};
        IDirectDrawSurface7* next = nullptr;
        if (FAILED(level->GetAttachedSurface(&caps, &next))) next = nullptr;
        if (level != surface) level->Release();  // the levels below the first come with a reference
        level = next;
    }
    // Reached with a level still held when Lock failed or the limit of 16 was hit; that reference
    // hasn't been released yet.
    if (level && level != surface) level->Release();
    // GL treats a texture as incomplete under a mipmap filter unless every level up to the maximum
    // exists. Three uploaded levels give a maximum of 2.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, std::max(levels - 1, 0));
    textures_[{surface, keyed}] = name;
    return name;
}

// The device's state into Mesa's, before a draw after any change.
void GlDevice::ApplyState() {
    if (!dirty_) return;
    dirty_ = false;
    // The same flip as in Clear: at height 480, a viewport with y 0 and height 400 has its lower
    // edge at 80.
    glScissor(static_cast<GLint>(viewport_.dwX), height_ - static_cast<GLint>(viewport_.dwY + viewport_.dwHeight),
              static_cast<GLsizei>(viewport_.dwWidth), static_cast<GLsizei>(viewport_.dwHeight));
    glEnable(GL_SCISSOR_TEST);
    if (rs_[D3DRENDERSTATE_ZENABLE] != D3DZB_FALSE) glEnable(GL_DEPTH_TEST);
    else glDisable(GL_DEPTH_TEST);
    glDepthFunc(CompareOf(rs_[D3DRENDERSTATE_ZFUNC]));
    glDepthMask(rs_[D3DRENDERSTATE_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    if (rs_[D3DRENDERSTATE_ALPHABLENDENABLE]) glEnable(GL_BLEND);
    else glDisable(GL_BLEND);
    glBlendFunc(BlendOf(rs_[D3DRENDERSTATE_SRCBLEND]), BlendOf(rs_[D3DRENDERSTATE_DESTBLEND]));
    // The screen's y runs down: a triangle clockwise on the screen is clockwise in Mesa's window too.
    switch (rs_[D3DRENDERSTATE_CULLMODE]) {
    case D3DCULL_NONE: glDisable(GL_CULL_FACE); break;
    // Culling removes back faces, so the winding to be dropped is the one not named as front:
    // counter-clockwise in front drops clockwise triangles. The default does the reverse, for
    // D3DCULL_CCW.
    case D3DCULL_CW: glEnable(GL_CULL_FACE), glFrontFace(GL_CCW), glCullFace(GL_BACK); break;
    default: glEnable(GL_CULL_FACE), glFrontFace(GL_CW), glCullFace(GL_BACK); break;
    }
    glShadeModel(rs_[D3DRENDERSTATE_SHADEMODE] == D3DSHADE_FLAT ? GL_FLAT : GL_SMOOTH);
    const DWORD fill = rs_[D3DRENDERSTATE_FILLMODE];
    glPolygonMode(GL_FRONT_AND_BACK, fill == D3DFILL_POINT ? GL_POINT : fill == D3DFILL_WIREFRAME ? GL_LINE : GL_FILL);
    if (rs_[D3DRENDERSTATE_FOGENABLE]) {
        glEnable(GL_FOG);
        const DWORD c = rs_[D3DRENDERSTATE_FOGCOLOR];
        const float colour[4] = {static_cast<float>((c >> 16) & 255) / 255.0f, static_cast<float>((c >> 8) & 255) / 255.0f,
                                 static_cast<float>(c & 255) / 255.0f, 1.0f};
        glFogfv(GL_FOG_COLOR, colour);
    } else {
        glDisable(GL_FOG);
    }
    if (rs_[D3DRENDERSTATE_SPECULARENABLE]) glEnable(GL_COLOR_SUM);
    else glDisable(GL_COLOR_SUM);
    // Chooses both the texture variant bound below and whether an alpha test is needed to drop its
    // transparent texels.
    const bool keyed = texture_ && rs_[D3DRENDERSTATE_COLORKEYENABLE] != 0;
    // GL has a single alpha test, so the device's own takes precedence over the one for colour
    // keys.
    if (rs_[D3DRENDERSTATE_ALPHATESTENABLE]) {
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(CompareOf(rs_[D3DRENDERSTATE_ALPHAFUNC]), static_cast<float>(rs_[D3DRENDERSTATE_ALPHAREF] & 255) / 255.0f);
    } else if (keyed) {
        glEnable(GL_ALPHA_TEST);  // keyed texels were made transparent
        glAlphaFunc(GL_GREATER, 0.0f);
    } else {
        glDisable(GL_ALPHA_TEST);
    }
    // A disabled colour operation at stage 0 means no texturing at all, so the vertex colour is
    // drawn alone and the filters and combiners below don't matter.
    if (!texture_ || tss_[D3DTSS_COLOROP] == D3DTOP_DISABLE) {
        glDisable(GL_TEXTURE_2D);
        return;
    }
    glEnable(GL_TEXTURE_2D);
    // Must precede the glTexParameteri calls: filters and addressing are stored in the bound
    // texture object, not in the context.
    glBindTexture(GL_TEXTURE_2D, TextureName(texture_, keyed));
    const bool mipmaps = tss_[D3DTSS_MIPFILTER] == D3DTFP_POINT || tss_[D3DTSS_MIPFILTER] == D3DTFP_LINEAR;
    const bool minLinear = tss_[D3DTSS_MINFILTER] == D3DTFN_LINEAR;
    GLint min = minLinear ? GL_LINEAR : GL_NEAREST;
    // Either mip filter samples the one nearest level; minLinear decides only the filtering within
    // that level.
    if (mipmaps) min = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, tss_[D3DTSS_MAGFILTER] == D3DTFG_LINEAR ? GL_LINEAR : GL_NEAREST);
    const GLint wrap = tss_[D3DTSS_ADDRESS] == D3DTADDRESS_CLAMP ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    Combine(GL_COMBINE_RGB, GL_SRC0_RGB, GL_SRC1_RGB, tss_[D3DTSS_COLOROP], tss_[D3DTSS_COLORARG1], tss_[D3DTSS_COLORARG2]);
    Combine(GL_COMBINE_ALPHA, GL_SRC0_ALPHA, GL_SRC1_ALPHA, tss_[D3DTSS_ALPHAOP], tss_[D3DTSS_ALPHAARG1],
            tss_[D3DTSS_ALPHAARG2]);
}

HRESULT GlDevice::Draw(D3DPRIMITIVETYPE type, const D3DTLVERTEX* v, DWORD count, const WORD* indices, DWORD indexCount) {
    if (type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN) return D3DERR_INVALIDPRIMITIVETYPE;
    // Nothing to draw counts as success. Past this point v[0] exists, which the array pointers
    // below rely on.
    if (count == 0 || (indices && indexCount == 0)) return DD_OK;
    ApplyState();
    // Clip coordinates with w = 1 / rhw give Mesa the same screen position,
    // depth and perspective; the fog coordinate is what the specular alpha leaves.
    positions_.resize(static_cast<std::size_t>(count) * 5);
    // Factors from pixels to GL's range of -1 to 1, which is 2 wide.
    const float sx = 2.0f / static_cast<float>(width_), sy = 2.0f / static_cast<float>(height_);
    for (DWORD i = 0; i < count; ++i) {
        const D3DTLVERTEX& t = v[i];
        // rhw must not be zero. On a 640 x 480 buffer, sx 160, sy 120, sz 0.5 and rhw 0.5 give w 2
        // and clip coordinates (-1, 1, 0, 2). Mesa divides by w to get (-0.5, 0.5, 0), which is
        // again pixel 160, 120 from the top at depth 0.5.
        const float w = 1.0f / t.rhw;
        float* p = &positions_[static_cast<std::size_t>(i) * 5];
        p[0] = (t.sx * sx - 1.0f) * w;
        p[1] = (1.0f - t.sy * sy) * w;
        p[2] = (2.0f * t.sz - 1.0f) * w;
        p[3] = w;
        p[4] = 1.0f - static_cast<float>(t.specular >> 24) / 255.0f;
    }
    constexpr GLsizei kStride = sizeof(D3DTLVERTEX);
    glVertexPointer(4, GL_FLOAT, 5 * sizeof(float), positions_.data());
    glFogCoordPointer(GL_FLOAT, 5 * sizeof(float), positions_.data() + 4);
    // A D3DCOLOR is 0xAARRGGBB, stored as the bytes B, G, R, A on a little-endian machine. Colours
    // and texture coordinates are read in place from the caller's vertices, which must stay valid
    // until the GL draw returns.
    glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, kStride, &v[0].color);
    glSecondaryColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, kStride, &v[0].specular);
    glTexCoordPointer(2, GL_FLOAT, kStride, &v[0].tu);
    if (!indices) {
        glDrawArrays(PrimitiveOf(type), 0, static_cast<GLsizei>(count));
        return DD_OK;
    }
    // An index past the vertices draws nothing of its primitive (lists only).
    if (std::any_of(indices, indices + indexCount, [&](WORD i) { return i >= count; })) {
        // In a strip or fan, taking out an index would join its neighbours into other triangles,
        // so only lists can be filtered.
        if (type != D3DPT_TRIANGLELIST) return Unsupported();
        kept_.clear();
        // With 4 vertices, the indices 0 1 2 2 3 4 keep just 0 1 2. A trailing one or two indices
        // form no triangle and are left out; if none remain, the GL call draws zero elements.
        for (DWORD i = 0; i + 2 < indexCount; i += 3)
            if (indices[i] < count && indices[i + 1] < count && indices[i + 2] < count)
                kept_.insert(kept_.end(), indices + i, indices + i + 3);
        indices = kept_.data();
        indexCount = static_cast<DWORD>(kept_.size());
    }
    glDrawElements(PrimitiveOf(type), static_cast<GLsizei>(indexCount), GL_UNSIGNED_SHORT, indices);
    return DD_OK;
}

HRESULT GlDevice::DrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, LPVOID vertices, DWORD count, DWORD) {
    if (!vertices) return DDERR_INVALIDPARAMS;
    // Draw reads the memory as D3DTLVERTEX, so this check on the format has to come before the
    // cast.
    if (fvf != D3DFVF_TLVERTEX) return Unsupported();
    return Draw(type, static_cast<const D3DTLVERTEX*>(vertices), count, nullptr, 0);
}

HRESULT GlDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, LPVOID vertices, DWORD vertexCount,
                                       WORD* indices, DWORD indexCount, DWORD) {
    if (!vertices || !indices) return DDERR_INVALIDPARAMS;
    if (fvf != D3DFVF_TLVERTEX) return Unsupported();
    return Draw(type, static_cast<const D3DTLVERTEX*>(vertices), vertexCount, indices, indexCount);
}

HRESULT GlDevice::DrawPrimitiveVB(D3DPRIMITIVETYPE type, IDirect3DVertexBuffer7* buffer, DWORD start, DWORD count,
                                  DWORD) {
    D3DVERTEXBUFFERDESC desc{};
    // DirectX structures carry their own size, which must be filled in before the description is
    // asked for.
    desc.dwSize = sizeof desc;
    LPVOID data = nullptr;
    // Lock comes last in the chain, so a failure in any of these conditions leaves no lock to
    // undo.
    if (!buffer || FAILED(buffer->GetVertexBufferDesc(&desc)) || desc.dwFVF != D3DFVF_TLVERTEX ||
        FAILED(buffer->Lock(0, &data, nullptr)))
        return Unsupported();
    // `start` counts vertices, not bytes, as it is added after the cast.
    const HRESULT hr = Draw(type, static_cast<const D3DTLVERTEX*>(data) + start, count, nullptr, 0);
    // Unlocked only after Draw, because GL reads colours and texture coordinates directly from the
    // locked memory.
    buffer->Unlock();
    return hr;
}

HRESULT GlDevice::DrawIndexedPrimitiveVB(D3DPRIMITIVETYPE type, IDirect3DVertexBuffer7* buffer, DWORD start,
                                         DWORD vertexCount, WORD* indices, DWORD indexCount, DWORD) {
    D3DVERTEXBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    LPVOID data = nullptr;
    if (!buffer || !indices || FAILED(buffer->GetVertexBufferDesc(&desc)) || desc.dwFVF != D3DFVF_TLVERTEX ||
        FAILED(buffer->Lock(0, &data, nullptr)))
        return Unsupported();
    // The indices count from `start`: with start 100, index 0 is the buffer's vertex 100, and
    // vertexCount is the bound Draw checks them against.
    const HRESULT hr = Draw(type, static_cast<const D3DTLVERTEX*>(data) + start, vertexCount, indices, indexCount);
    buffer->Unlock();
    return hr;
}
