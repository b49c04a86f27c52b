// DirectDraw 7 over memory surfaces.
//
// Every surface is a byte array with a padded pitch. Surfaces "in video memory"
// count against a budget and can be lost (a test hook or a mode change); they
// keep their memory while lost but refuse access until restored, and restoring
// scrambles them, so owners must refill them as they must on Windows.

#include "platform/ddraw.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "devices.h"
#include "frames.h"
#include "platform/gdi.h"
#include "platform/testing.h"
#include "present.h"

namespace {

// Budget in bytes (64u << 20 is 67,108,864). SetVideoMemory can lower it below what is already in
// use, so code that works out the free part compares before it subtracts.
DWORD g_videoMemoryTotal = 64u << 20;
// Bytes held by live surfaces of Memory::Video: the Surface constructor adds them and the
// destructor takes them off. Losing a surface leaves the sum alone, because a lost surface keeps
// its memory.
DWORD g_videoMemoryUsed = 0;
// Picks the 16-bit layout DisplayFormat reports. A surface copies its format when it is made, so a
// change here affects later surfaces and not existing ones.
bool g_display555 = false;
// While set, Blt and BltFast onto a Z-buffer answer DDERR_UNSUPPORTED; a colour fill still goes
// through.
bool g_refuseZBufferBlits = false;
// Null until SetDeviceFactory is called; Direct3D::CreateDevice answers DDERR_UNSUPPORTED until
// then. The vertex buffer factory below works the same way.
plat::DeviceFactory g_deviceFactory = nullptr;
plat::VertexBufferFactory g_vertexBufferFactory = nullptr;

constexpr DWORD kMaxSurfaceSide = 8192;
constexpr DWORD kMaxBackBuffers = 15;
constexpr BYTE kRestoredByte = 0xCD;  // what a restored surface holds until refilled

// A non-zero alpha mask also sets DDPF_ALPHAPIXELS, so the flag and the mask agree.
DDPIXELFORMAT RgbFormat(DWORD bits, DWORD r, DWORD g, DWORD b, DWORD a = 0) {
    DDPIXELFORMAT f{};
    f.dwSize = sizeof(DDPIXELFORMAT);
    f.dwFlags = DDPF_RGB | (a ? DDPF_ALPHAPIXELS : 0);
    f.dwRGBBitCount = bits;
    f.dwRBitMask = r;
    f.dwGBitMask = g;
    f.dwBBitMask = b;
    f.dwRGBAlphaBitMask = a;
    return f;
}

// A depth other than 32 gets a 16-bit layout; callers pass 16 or 32.
DDPIXELFORMAT DisplayFormat(DWORD bpp) {
    if (bpp == 32) return RgbFormat(32, 0xFF0000, 0xFF00, 0xFF);
    return g_display555 ? RgbFormat(16, 0x7C00, 0x3E0, 0x1F) : RgbFormat(16, 0xF800, 0x7E0, 0x1F);
}

// Bytes per pixel of a format this layer can hold, or 0 when it is not one.
int BytesPerPixel(const DDPIXELFORMAT& f) {
    // Z-buffers are told apart first, since their size comes from the depth field and not from the
    // RGB bit count. A 24-bit depth still takes four bytes a pixel.
    if (f.dwFlags & DDPF_ZBUFFER) {
        switch (f.dwZBufferBitDepth) {
        case 16: return 2;
        case 24: case 32: return 4;
        default: return 0;
        }
    }
    // Tested before DDPF_RGB because a palettized format may carry both flags. A bit count left at
    // 0 is accepted as 8.
    if (f.dwFlags & DDPF_PALETTEINDEXED8) return f.dwRGBBitCount == 8 || f.dwRGBBitCount == 0 ? 1 : 0;
    if (!(f.dwFlags & DDPF_RGB)) return 0;
    switch (f.dwRGBBitCount) {
    // Sixteen bits can be split in several ways, so all three colour masks must be given; 24 and
    // 32 bits pass without them.
    case 16: return f.dwRBitMask && f.dwGBitMask && f.dwBBitMask ? 2 : 0;
    case 24: return 3;
    case 32: return 4;
    default: return 0;
    }
}

// Decides whether Blt and BltFast may move raw pixel values from one surface to the other. Alpha
// masks are not compared, so formats that differ in alpha alone match. Two palettized surfaces
// match whatever their palettes hold: the indexes are copied without translation.
bool SameLayout(const DDPIXELFORMAT& a, const DDPIXELFORMAT& b) {
    if ((a.dwFlags & DDPF_PALETTEINDEXED8) || (b.dwFlags & DDPF_PALETTEINDEXED8))
        return (a.dwFlags & DDPF_PALETTEINDEXED8) && (b.dwFlags & DDPF_PALETTEINDEXED8);
    return BytesPerPixel(a) == BytesPerPixel(b) && a.dwRBitMask == b.dwRBitMask && a.dwGBitMask == b.dwGBitMask &&
           a.dwBBitMask == b.dwBBitMask;
}

// The right and bottom edges are exclusive, so {0, 0, 640, 480} fits a 640x480 surface, and an
// empty rectangle is refused. The signed tests come first: once left >= 0 and left < right hold,
// right is positive and its cast to DWORD cannot wrap.
bool ValidRect(const RECT& r, DWORD width, DWORD height) {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
           static_cast<DWORD>(r.right) <= width && static_cast<DWORD>(r.bottom) <= height;
}

class DirectDraw;
class Surface;

// Copies a row of 16-bit pixels except those equal to the key, eight at a time
// with vector compares. Source and destination never overlap here (copies
// within one surface go through a snapshot).
#if defined(__x86_64__) && defined(__GNUC__)
// Sixteen at a time where the processor has AVX2; returns the pixels done.
__attribute__((target("avx2"))) LONG CopyKeyed16Wide(WORD* dest, const WORD* src, LONG count, WORD key) {
    using Lanes = std::uint16_t __attribute__((vector_size(32)));
    Lanes keys;
    for (int i = 0; i < 16; ++i) keys[i] = key;
    LONG x = 0;
    // Leaves up to 15 pixels for the caller. With count 37 it handles 32 and returns 32.
    for (; x + 16 <= count; x += 16) {
        Lanes s, d;
        // memcpy is used for loads and stores because a pixel row at an arbitrary x is not aligned
        // to the vector size.
        std::memcpy(&s, src + x, sizeof s);
        std::memcpy(&d, dest + x, sizeof d);
        const Lanes keep = reinterpret_cast<Lanes>(s == keys);  // all ones where the key is
        // Blends without a branch: lanes that hold the key keep the destination, the others take
        // the source. Key pixels are therefore written back with their old value.
        d = (d & keep) | (s & ~keep);
        std::memcpy(dest + x, &d, sizeof d);
    }
    return x;
}
// Asked once, during static initialization. CopyKeyed16Wide is compiled for AVX2 and would stop a
// processor without it on an illegal instruction, so it must not be called unless this is true.
const bool g_wideKeyedCopy = __builtin_cpu_supports("avx2");
#endif

void CopyKeyed16(WORD* dest, const WORD* src, LONG count, WORD key) {
    using Lanes = std::uint16_t __attribute__((vector_size(16)));
    const Lanes keys = {key, key, key, key, key, key, key, key};
    LONG x = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (g_wideKeyedCopy && count >= 16) x = CopyKeyed16Wide(dest, src, count, key);
#endif
    // Picks up where the wide copy stopped, or at 0. Of 37 pixels with 32 done, no full group of
    // eight is left and the last five go one by one below; of 45, this loop does eight more and
    // leaves five.
    for (; x + 8 <= count; x += 8) {
        Lanes s, d;
        std::memcpy(&s, src + x, sizeof s);
        std::memcpy(&d, dest + x, sizeof d);
        const Lanes keep = reinterpret_cast<Lanes>(s == keys);  // all ones where the key is
        d = (d & keep) | (s & ~keep);
        std::memcpy(dest + x, &d, sizeof d);
    }
    for (; x < count; ++x)
        if (src[x] != key) dest[x] = src[x];
}

// Reference counting shared by every object of this layer.
template <class Interface>
class RefCounted : public Interface {
public:
    ULONG AddRef() override { return ++refs_; }
    // The count is copied to a local first because refs_ is gone after the delete. The derived
    // destructor runs because the interfaces' destructors are virtual. The count is a plain
    // integer, so calls on one object must not overlap between threads.
    ULONG Release() override {
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
protected:
    // A new object starts with the reference its creator gets, so the Create methods hand it out
    // without a further AddRef.
    ULONG refs_ = 1;
};

class Palette final : public RefCounted<IDirectDrawPalette> {
public:
    // Reads exactly 256 entries, so the caller's array must hold that many.
    explicit Palette(const PALETTEENTRY* entries) { std::copy(entries, entries + 256, entries_); }
    HRESULT QueryInterface(const GUID&, void** out) override {
        if (out) *out = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT GetEntries(DWORD, DWORD first, DWORD count, PALETTEENTRY* out) override {
        // Checking first before subtracting keeps 256 - first from wrapping, and comparing count
        // with the rest avoids an overflow in first + count. From 250, six entries pass and seven
        // are refused; first 256 with count 0 passes and copies nothing.
        if (!out || first > 256 || count > 256 - first) return DDERR_INVALIDPARAMS;
        std::copy(entries_ + first, entries_ + first + count, out);
        return DD_OK;
    }
    HRESULT SetEntries(DWORD, DWORD first, DWORD count, const PALETTEENTRY* in) override {
        if (!in || first > 256 || count > 256 - first) return DDERR_INVALIDPARAMS;
        // Changes the entries in place. Surfaces holding this palette are not told, and their
        // write counts do not move, since their pixels are still the same indexes.
        std::copy(in, in + count, entries_ + first);
        return DD_OK;
    }
    const PALETTEENTRY* Entries() const { return entries_; }
private:
    PALETTEENTRY entries_[256];
};

// Holds a window and no clip list. A surface mostly cares whether one is set: Blt then cuts to the
// surface's own bounds and BltFast refuses to run. Show passes the window on to ShowPrimary.
class Clipper final : public RefCounted<IDirectDrawClipper> {
public:
    HRESULT QueryInterface(const GUID&, void** out) override {
        if (out) *out = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT SetHWnd(DWORD, HWND window) override {
        window_ = window;
        return DD_OK;
    }
    HRESULT GetHWnd(HWND* window) override {
        if (!window) return DDERR_INVALIDPARAMS;
        *window = window_;
        return DD_OK;
    }
    HWND Window() const { return window_; }
private:
    HWND window_ = nullptr;
};

// Where a surface's memory is, as the capability bits report it.
enum class Memory { System, Video, Managed };

// A surface stands alone or belongs to a chain. The root has a null root_ and owns the others
// through chain_; a member points back to the root and sends its reference counting there.
// Drawing, locks and DCs pass CheckUsable first, and code that may change pixels must call Touch,
// or FreeOfKey16 would answer from an outdated scan.
class Surface final : public RefCounted<IDirectDrawSurface7> {
public:
    Surface(DirectDraw* owner, DWORD width, DWORD height, const DDPIXELFORMAT& format, DWORD caps, DWORD caps2,
            Memory memory);
    ~Surface() override;

    // The members of a flip or mip chain share the root's count: the chain
    // lives while any member is held.
    ULONG AddRef() override { return root_ ? root_->AddRef() : ++refs_; }
    // A member passes the call to its root, so it is deleted by the root's destructor and not
    // here. Releasing the last reference to a back buffer thus destroys the front buffer and the
    // whole chain.
    ULONG Release() override {
        if (root_) return root_->Release();
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT QueryInterface(const GUID& iid, void** out) override;
    HRESULT AddAttachedSurface(IDirectDrawSurface7* surface) override;
    HRESULT DeleteAttachedSurface(DWORD flags, IDirectDrawSurface7* surface) override;
    HRESULT GetAttachedSurface(DDSCAPS2* caps, IDirectDrawSurface7** out) override;
    HRESULT Blt(RECT* dest, IDirectDrawSurface7* source, RECT* sourceRect, DWORD flags, DDBLTFX* fx) override;
    HRESULT BltFast(DWORD x, DWORD y, IDirectDrawSurface7* source, RECT* sourceRect, DWORD flags) override;
    HRESULT Flip(IDirectDrawSurface7* target, DWORD flags) override;
    HRESULT GetCaps(DDSCAPS2* caps) override;
    HRESULT GetSurfaceDesc(DDSURFACEDESC2* desc) override;
    HRESULT GetPixelFormat(DDPIXELFORMAT* format) override;
    HRESULT SetColorKey(DWORD flags, DDCOLORKEY* key) override;
    HRESULT GetColorKey(DWORD flags, DDCOLORKEY* key) override;
    HRESULT SetPalette(IDirectDrawPalette* palette) override;
    HRESULT GetPalette(IDirectDrawPalette** palette) override;
    HRESULT SetClipper(IDirectDrawClipper* clipper) override;
    HRESULT GetClipper(IDirectDrawClipper** clipper) override;
    HRESULT Lock(RECT* rect, DDSURFACEDESC2* desc, DWORD flags, HANDLE event) override;
    HRESULT Unlock(RECT* rect) override;
    HRESULT GetDC(HDC* dc) override;
    HRESULT ReleaseDC(HDC dc) override;
    HRESULT IsLost() override;
    HRESULT Restore() override;

    // Links built by CreateSurface for flip and mip chains; the root owns the members.
    void AddImplicit(Surface* next) {
        // CreateChain calls this on the root, in chain order. Flip and GetAttachedSurface rely on
        // that order.
        next->root_ = root_ ? root_ : this;
        chain_.push_back(next);
    }
    void SetBackBufferCount(DWORD n) { backBufferCount_ = n; }
    void SetMipMapCount(DWORD n) { mipMapCount_ = n; }
    // Called when the DirectDraw object goes away before its surfaces. With owner_ null, the
    // destructor skips unregistering and Show skips ShowPrimary.
    void Orphan() { owner_ = nullptr; }
    // System and managed surfaces ignore this; the pixels and the budget stay as they are.
    void Lose() {
        if (memory_ == Memory::Video) lost_ = true;
    }
    bool Lost() const { return lost_; }
    DWORD Caps() const { return caps_; }

private:
    // The gate before pixels are used. Loss is reported ahead of an open lock or DC, so a surface
    // that is both lost and locked answers DDERR_SURFACELOST.
    HRESULT CheckUsable() const {
        if (lost_) return DDERR_SURFACELOST;
        if (locked_ || dc_) return DDERR_SURFACEBUSY;
        return DD_OK;
    }
    // Widens y before multiplying so that the offset is computed in size_t. The caller must pass a
    // row inside the surface.
    BYTE* Row(LONG y) { return pixels_.data() + static_cast<size_t>(y) * pitch_; }
    DWORD PixelAt(const BYTE* p) const;
    void StorePixel(BYTE* p, DWORD v) const;
    // Copies or fills after all checks; rectangles are valid and inside.
    void Fill(const RECT& r, DWORD value);
    void Copy(const RECT& dest, Surface& source, const RECT& src, const DDCOLORKEY* srcKey, const DDCOLORKEY* destKey);
    // The pixels may change (a lock, a DC, a fill, a copy into it, a flip, a restore).
    void Touch() { ++writes_; }
    // Whether no pixel of the whole surface (16-bit) equals `key`, found once
    // after each change and kept.
    bool FreeOfKey16(WORD key);
    void Show();
    bool IsPrimary() const { return caps_ & DDSCAPS_PRIMARYSURFACE; }
    // True for a primary without back buffers, where a finished change must appear at once. The
    // front of a flip chain is shown by Flip instead.
    bool WritesShow() const { return IsPrimary() && chain_.empty() && !root_; }

    DirectDraw* owner_;
    DWORD width_, height_;
    LONG pitch_;
    // Bytes per pixel from BytesPerPixel; CreateSurface turns away formats that would give 0.
    int bytes_;
    DDPIXELFORMAT format_;
    DWORD caps_, caps2_;
    Memory memory_;
    // Lock hands out pointers into this buffer and GetDC passes one on. They hold while the lock
    // or DC is open: the buffer is not resized after construction, and Flip, which swaps it with
    // another surface's, refuses to run in that state.
    std::vector<BYTE> pixels_;
    bool lost_ = false;
    bool locked_ = false;
    HDC dc_ = nullptr;
    DWORD keyFlags_ = 0;  // DDCKEY_SRCBLT / DDCKEY_DESTBLT set
    std::uint64_t writes_ = 0;  // counts the changes Touch marks
    struct KeyScan {
        // writes_ starts at 0 and cannot match this value, so the first question to FreeOfKey16
        // leads to a real scan.
        std::uint64_t writes = ~0ull;  // writes_ when it was made; none yet
        WORD key = 0;
        bool free = false;
    } keyScan_;
    DDCOLORKEY srcKey_{}, destKey_{};
    Palette* palette_ = nullptr;
    Clipper* clipper_ = nullptr;
    Surface* root_ = nullptr;         // first member of this surface's chain
    std::vector<Surface*> chain_;     // further members (root only, owned), in order
    // Each entry holds one reference, given back by DeleteAttachedSurface or by the destructor.
    std::vector<Surface*> attached_;  // explicitly attached (Z-buffer)
    DWORD backBufferCount_ = 0, mipMapCount_ = 0;
};

// Keeps the cooperative level, the display mode and a list of its surfaces. The list owns nothing,
// and surfaces take no reference on this object either; they are linked by Register, Unregister
// and Orphan. The mode affects the size and format of surfaces made later.
class DirectDraw final : public RefCounted<IDirectDraw7> {
public:
    // The driver record is kept by pointer, so it must outlive this object. Joining Live() is what
    // lets LoseSurfaces reach the surfaces.
    explicit DirectDraw(const plat::DisplayDriver* driver) : driver_(driver) { Live().push_back(this); }
    ~DirectDraw() override {
        std::erase(Live(), this);
        // Surfaces may outlive this object. Without this step their destructors would call
        // Unregister on freed memory.
        for (Surface* s : surfaces_) s->Orphan();
    }

    HRESULT QueryInterface(const GUID& iid, void** out) override;
    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override;
    HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bpp, DWORD refresh, DWORD flags) override;
    HRESULT RestoreDisplayMode() override;
    HRESULT GetDisplayMode(DDSURFACEDESC2* desc) override;
    HRESULT CreateSurface(DDSURFACEDESC2* desc, IDirectDrawSurface7** out, IUnknown* outer) override;
    HRESULT CreatePalette(DWORD flags, PALETTEENTRY* entries, IDirectDrawPalette** out, IUnknown* outer) override;
    HRESULT CreateClipper(DWORD flags, IDirectDrawClipper** out, IUnknown* outer) override;
    HRESULT GetCaps(DDCAPS* driverCaps, DDCAPS* emulationCaps) override;
    HRESULT GetDeviceIdentifier(DDDEVICEIDENTIFIER2* id, DWORD flags) override;
    HRESULT RestoreAllSurfaces() override;

    void Register(Surface* s) { surfaces_.push_back(s); }
    void Unregister(Surface* s) { std::erase(surfaces_, s); }
    void LoseAll() {
        for (Surface* s : surfaces_) s->Lose();
    }
    HWND Window() const { return window_; }
    bool Exclusive() const { return exclusive_; }
    // Called from the primary's destructor, so that CreateSurface can make a new primary.
    void PrimaryGone() { hasPrimary_ = false; }

    // Never destroyed: a DirectDraw object may outlive the statics of this file at exit.
    static std::vector<DirectDraw*>& Live() {
        static auto* live = new std::vector<DirectDraw*>;
        return *live;
    }

private:
    HRESULT CreateChain(const DDSURFACEDESC2& d, DWORD width, DWORD height, const DDPIXELFORMAT& format,
                        Memory memory, Surface** out);
    void FillCaps(DDCAPS* caps) const;

    const plat::DisplayDriver* driver_;
    std::vector<Surface*> surfaces_;
    HWND window_ = nullptr;
    bool exclusive_ = false;
    bool hasPrimary_ = false;
    DWORD modeWidth_ = 0, modeHeight_ = 0, modeBpp_ = 0;  // 0: the desktop mode
};

class Direct3D final : public RefCounted<IDirect3D7> {
public:
    // Keeps the DirectDraw object alive for as long as this one exists, even after the program
    // releases its own DirectDraw pointer.
    explicit Direct3D(DirectDraw* dd) : dd_(dd) { dd_->AddRef(); }
    ~Direct3D() override { dd_->Release(); }
    HRESULT QueryInterface(const GUID& iid, void** out) override {
        if (!out) return DDERR_INVALIDPARAMS;
        if (iid == IID_IDirect3D7) {
            AddRef();
            *out = static_cast<IDirect3D7*>(this);
            return DD_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK7 callback, LPVOID context) override {
        if (!callback) return DDERR_INVALIDPARAMS;
        int count = 0;
        const plat::Device3D* devices = plat::Devices3D(&count);
        for (int i = 0; i < count; ++i) {
            D3DDEVICEDESC7 desc = plat::DeviceDesc(devices[i]);
            // The callback takes writable strings, so each call gets fresh copies and cannot alter
            // the device table. A cancel ends the loop, and the result is still DD_OK.
            std::string description = devices[i].description, name = devices[i].name;
            if (callback(description.data(), name.data(), &desc, context) == D3DENUMRET_CANCEL) break;
        }
        return DD_OK;
    }
    HRESULT EnumZBufferFormats(const GUID& device, LPD3DENUMPIXELFORMATSCALLBACK callback, LPVOID context) override {
        // The device is checked but does not narrow the result: the same format list is reported
        // for each known device.
        if (!callback || !plat::FindDevice3D(device)) return DDERR_INVALIDPARAMS;
        int count = 0;
        const DDPIXELFORMAT* formats = plat::ZBufferFormats(&count);
        for (int i = 0; i < count; ++i) {
            DDPIXELFORMAT f = formats[i];
            if (callback(&f, context) == D3DENUMRET_CANCEL) break;
        }
        return DD_OK;
    }
    HRESULT CreateDevice(const GUID& device, IDirectDrawSurface7* target, IDirect3DDevice7** out) override {
        if (!out || !target) return DDERR_INVALIDPARAMS;
        *out = nullptr;
        // An unknown device is reported before a missing factory, so a bad GUID gives
        // DDERR_INVALIDPARAMS in both cases.
        if (!plat::FindDevice3D(device)) return DDERR_INVALIDPARAMS;
        if (!g_deviceFactory) return DDERR_UNSUPPORTED;
        return g_deviceFactory(device, target, out);
    }
    HRESULT CreateVertexBuffer(D3DVERTEXBUFFERDESC* desc, IDirect3DVertexBuffer7** out, DWORD) override {
        if (!out || !desc) return DDERR_INVALIDPARAMS;
        *out = nullptr;
        if (!g_vertexBufferFactory) return DDERR_UNSUPPORTED;
        return g_vertexBufferFactory(desc, out);
    }
private:
    DirectDraw* dd_;
};

// ---- Surface ---------------------------------------------------------------

Surface::Surface(DirectDraw* owner, DWORD width, DWORD height, const DDPIXELFORMAT& format, DWORD caps, DWORD caps2,
                 Memory memory)
    : owner_(owner), width_(width), height_(height), bytes_(BytesPerPixel(format)), format_(format), caps_(caps),
      caps2_(caps2), memory_(memory) {
    // Rows are padded to 64 bytes, so code that assumes pitch == width fails here too.
    pitch_ = static_cast<LONG>((width_ * bytes_ + 63) & ~63u);
    pixels_.assign(static_cast<size_t>(pitch_) * height_, 0);
    // The padding counts too, since the whole buffer is charged.
    if (memory_ == Memory::Video) g_videoMemoryUsed += static_cast<DWORD>(pixels_.size());
    if (owner_) owner_->Register(this);
}

Surface::~Surface() {
    // Comes before anything is freed. Methods that touch pixels call it first as well, and a new
    // one should keep that order.
    plat::FlushDrawing();
    // Members are deleted directly. Their Release would come back to this object, whose count is
    // already 0, and wrap it.
    for (Surface* s : chain_) delete s;
    for (Surface* s : attached_) s->Release();
    if (palette_) palette_->Release();
    if (clipper_) clipper_->Release();
    // A DC left open goes before pixels_ is freed, because it was created over that memory.
    if (dc_) DeleteDC(dc_);
    // Matches what the constructor added: Flip swaps buffers only within a chain whose members
    // have equal size and format.
    if (memory_ == Memory::Video) g_videoMemoryUsed -= static_cast<DWORD>(pixels_.size());
    if (owner_) {
        owner_->Unregister(this);
        if (IsPrimary() && !root_) owner_->PrimaryGone();
    }
}

HRESULT Surface::QueryInterface(const GUID& iid, void** out) {
    if (!out) return DDERR_INVALIDPARAMS;
    if (iid == IID_IDirectDrawSurface7) {
        AddRef();
        *out = static_cast<IDirectDrawSurface7*>(this);
        return DD_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

HRESULT Surface::AddAttachedSurface(IDirectDrawSurface7* surface) {
    // The cast is unchecked, so the pointer must come from this layer; the same holds for the
    // other methods that take a surface, palette or clipper.
    auto* s = static_cast<Surface*>(surface);
    if (!s || s == this) return DDERR_INVALIDPARAMS;
    // Only a Z-buffer of exactly this surface's size can be attached.
    if (!(s->caps_ & DDSCAPS_ZBUFFER) || s->width_ != width_ || s->height_ != height_) return DDERR_CANNOTATTACHSURFACE;
    // Tested before the limit of one Z-buffer below, so that attaching the same surface twice gets
    // its own error code.
    if (std::find(attached_.begin(), attached_.end(), s) != attached_.end()) return DDERR_SURFACEALREADYATTACHED;
    for (Surface* a : attached_)
        if (a->caps_ & DDSCAPS_ZBUFFER) return DDERR_CANNOTATTACHSURFACE;
    s->AddRef();
    attached_.push_back(s);
    return DD_OK;
}

HRESULT Surface::DeleteAttachedSurface(DWORD, IDirectDrawSurface7* surface) {
    auto* s = static_cast<Surface*>(surface);
    auto it = std::find(attached_.begin(), attached_.end(), s);
    // Chain members were linked by CreateSurface and cannot be detached, which has its own error.
    // A null pointer is in neither list and gives DDERR_SURFACENOTATTACHED.
    if (it == attached_.end()) return std::find(chain_.begin(), chain_.end(), s) != chain_.end()
                                          ? DDERR_CANNOTDETACHSURFACE : DDERR_SURFACENOTATTACHED;
    attached_.erase(it);
    s->Release();
    return DD_OK;
}

HRESULT Surface::GetAttachedSurface(DDSCAPS2* caps, IDirectDrawSurface7** out) {
    if (!caps || !out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    // The next member of a chain follows this one; explicit attachments after.
    // Asked once a draw call (for the Z-buffer): nothing is allocated.
    auto take = [&](Surface* s) {
        // All the requested bits must be present; a request of 0 matches any surface. The
        // reference added below belongs to the caller.
        if ((s->caps_ & caps->dwCaps) != caps->dwCaps) return false;
        s->AddRef();
        *out = s;
        return true;
    };
    // Walks one step and does not search further along the chain. With a front and two back
    // buffers, the front leads to the first, the first to the second, and the second to nothing.
    // The second lacks DDSCAPS_BACKBUFFER, so a program standing at the first reaches it by asking
    // for DDSCAPS_FLIP.
    const Surface* root = root_ ? root_ : this;
    const auto& chain = root->chain_;
    if (root == this) {
        if (!chain.empty() && take(chain.front())) return DD_OK;
    } else {
        auto it = std::find(chain.begin(), chain.end(), this);
        if (it != chain.end() && it + 1 != chain.end() && take(*(it + 1))) return DD_OK;
    }
    for (Surface* s : attached_)
        if (take(s)) return DD_OK;
    return DDERR_NOTFOUND;
}

// Reads the value low byte first, which gives raw bits in the surface's own layout. Colour keys
// are compared with this value.
DWORD Surface::PixelAt(const BYTE* p) const {
    switch (bytes_) {
    case 1: return p[0];
    case 2: return static_cast<DWORD>(p[0] | (p[1] << 8));
    case 3: return static_cast<DWORD>(p[0] | (p[1] << 8) | (p[2] << 16));
    // The top byte is widened to DWORD before the shift, because a byte of 128 or more shifted by
    // 24 as an int would run into the sign bit.
    default: return static_cast<DWORD>(p[0] | (p[1] << 8) | (p[2] << 16)) | (static_cast<DWORD>(p[3]) << 24);
    }
}

// The reverse of PixelAt: 0x1234 in a 2-byte format is stored as 34, 12. Bits above the pixel size
// are dropped.
void Surface::StorePixel(BYTE* p, DWORD v) const {
    for (int i = 0; i < bytes_; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}

void Surface::Fill(const RECT& r, DWORD value) {
    Touch();
    const size_t span = static_cast<size_t>(r.right - r.left) * bytes_;
    BYTE* first = Row(r.top) + static_cast<size_t>(r.left) * bytes_;
    // The first row is built pixel by pixel and then serves as the pattern that memcpy repeats
    // downwards. The rectangle must not be empty, since this row is written without a check of the
    // height.
    for (LONG x = 0; x < r.right - r.left; ++x) StorePixel(first + x * bytes_, value);
    for (LONG y = r.top + 1; y < r.bottom; ++y) std::memcpy(Row(y) + static_cast<size_t>(r.left) * bytes_, first, span);
}

// Each row takes one of three ways: a plain memmove, the vector copy for a single 16-bit source
// key, or a pixel loop that handles stretching, key ranges and destination keys. Both surfaces
// must share a layout, because values move unconverted and one pixel size serves both.
void Surface::Copy(const RECT& dest, Surface& source, const RECT& src, const DDCOLORKEY* srcKey,
                   const DDCOLORKEY* destKey) {
    const LONG dw = dest.right - dest.left, dh = dest.bottom - dest.top;
    const LONG sw = src.right - src.left, sh = src.bottom - src.top;
    Touch();
    // A copy within one surface reads from a snapshot so overlaps come out right.
    std::vector<BYTE> snapshot;
    const BYTE* srcBase = source.pixels_.data();
    if (&source == this) {
        // Takes the whole surface, however small the rectangle. It also gives CopyKeyed16 the
        // non-overlapping rows it needs.
        snapshot = pixels_;
        srcBase = snapshot.data();
    }
    const int bpp = bytes_;
    // The test below can still turn a keyed copy into a plain one. A 640x480 copy from a source of
    // that size covers 307,200 pixels, which is over 16,384 and over half the source, so
    // FreeOfKey16 is asked. A 64x64 sprite has 4,096 pixels and keeps its keyed copy.
    bool plain = !srcKey && !destKey && dw == sw && dh == sh;
    // A keyed copy of most of a source that holds no key pixel (a room's
    // background) is a plain copy; smaller ones, mostly sprites with their
    // key, are not worth a look at the whole source.
    if (!plain && bpp == 2 && srcKey && !destKey && dw == sw && dh == sh && &source != this &&
        srcKey->dwColorSpaceLowValue == srcKey->dwColorSpaceHighValue &&
        static_cast<int64_t>(dw) * dh >= 16384 &&
        static_cast<int64_t>(dw) * dh * 2 >= static_cast<int64_t>(source.width_) * source.height_)
        plain = source.FreeOfKey16(static_cast<WORD>(srcKey->dwColorSpaceLowValue));
    for (LONG y = 0; y < dh; ++y) {
        // Picks the source row by proportion, rounded down. Stretching 2 rows to 5 reads rows 0,
        // 0, 0, 1, 1. As y stays below dh, the result stays below sh; the product is 64 bits wide
        // so it cannot overflow.
        const LONG sy = src.top + (dh == sh ? y : static_cast<LONG>(static_cast<int64_t>(y) * sh / dh));
        const BYTE* srow = srcBase + static_cast<size_t>(sy) * source.pitch_ + static_cast<size_t>(src.left) * bpp;
        BYTE* drow = Row(dest.top + y) + static_cast<size_t>(dest.left) * bpp;
        if (plain) {
            std::memmove(drow, srow, static_cast<size_t>(dw) * bpp);
            continue;
        }
        // The height is not part of this test: sy has already picked the source row, so a copy
        // stretched only vertically comes this way too.
        if (bpp == 2 && srcKey && !destKey && dw == sw && srcKey->dwColorSpaceLowValue == srcKey->dwColorSpaceHighValue) {
            // The common sprite copy: one key value, no stretch. Written as a select
            // so that the compiler turns it into vector blends.
            const WORD key = static_cast<WORD>(srcKey->dwColorSpaceLowValue);
            CopyKeyed16(reinterpret_cast<WORD*>(drow), reinterpret_cast<const WORD*>(srow), dw, key);
            continue;
        }
        for (LONG x = 0; x < dw; ++x) {
            const LONG sx = dw == sw ? x : static_cast<LONG>(static_cast<int64_t>(x) * sw / dw);
            const DWORD v = PixelAt(srow + sx * bpp);
            // Both ends of the range count as key. The test is on the raw value, not on separate
            // colour channels.
            if (srcKey && v >= srcKey->dwColorSpaceLowValue && v <= srcKey->dwColorSpaceHighValue) continue;
            BYTE* d = drow + x * bpp;
            if (destKey) {
                // A destination key works the other way round: the pixel is written only where the
                // existing one lies inside the range. With both keys set, the source must be
                // outside its range and the destination inside its own.
                const DWORD dv = PixelAt(d);
                if (dv < destKey->dwColorSpaceLowValue || dv > destKey->dwColorSpaceHighValue) continue;
            }
            StorePixel(d, v);
        }
    }
}

bool Surface::FreeOfKey16(WORD key) {
    // One answer is kept. It holds while writes_ is unchanged and the same key is asked for;
    // another key scans again and replaces it.
    if (keyScan_.writes == writes_ && keyScan_.key == key) return keyScan_.free;
    bool free = true;
    for (DWORD y = 0; y < height_ && free; ++y) {
        const auto* row = reinterpret_cast<const WORD*>(Row(static_cast<LONG>(y)));
        WORD hits = 0;
        // The hits are gathered without leaving the row early, which keeps the loop free of
        // branches. The outer loop stops after the first row with a hit. Padding past width_ is
        // not looked at.
        for (DWORD x = 0; x < width_; ++x) hits |= static_cast<WORD>(row[x] == key);
        free = hits == 0;
    }
    keyScan_ = {writes_, key, free};
    return free;
}

// Checks run from the surface itself to the fill, the source, the formats and the rectangles, so
// no pixel is written when an error is returned. A null rectangle means the whole surface.
HRESULT Surface::Blt(RECT* dest, IDirectDrawSurface7* source, RECT* sourceRect, DWORD flags, DDBLTFX* fx) {
    plat::FlushDrawing();
    if (HRESULT hr = CheckUsable(); FAILED(hr)) return hr;
    if (g_refuseZBufferBlits && (caps_ & DDSCAPS_ZBUFFER) && !(flags & DDBLT_COLORFILL)) return DDERR_UNSUPPORTED;
    RECT d = dest ? *dest : RECT{0, 0, static_cast<LONG>(width_), static_cast<LONG>(height_)};
    if (flags & DDBLT_COLORFILL) {
        if (!fx) return DDERR_INVALIDPARAMS;
        // With a clipper the fill is cut to the surface, and one wholly outside succeeds without
        // drawing. Without a clipper the same rectangle fails with DDERR_INVALIDRECT below.
        if (clipper_) {
            d.left = std::max<LONG>(d.left, 0);
            d.top = std::max<LONG>(d.top, 0);
            d.right = std::min<LONG>(d.right, static_cast<LONG>(width_));
            d.bottom = std::min<LONG>(d.bottom, static_cast<LONG>(height_));
            if (d.left >= d.right || d.top >= d.bottom) return DD_OK;
        }
        if (!ValidRect(d, width_, height_)) return DDERR_INVALIDRECT;
        // dwFillColor is a raw value in this surface's format, so on a Z-buffer it is the depth to
        // store.
        Fill(d, fx->dwFillColor);
        if (WritesShow()) Show();
        return DD_OK;
    }
    auto* src = static_cast<Surface*>(source);
    if (!src) return DDERR_INVALIDPARAMS;
    // A surface copied onto itself has passed the same check above.
    if (src != this)
        if (HRESULT hr = src->CheckUsable(); FAILED(hr)) return hr;
    if (!SameLayout(format_, src->format_)) return DDERR_INVALIDPIXELFORMAT;
    RECT s = sourceRect ? *sourceRect : RECT{0, 0, static_cast<LONG>(src->width_), static_cast<LONG>(src->height_)};
    if (!ValidRect(s, src->width_, src->height_)) return DDERR_INVALIDRECT;
    // Only emptiness is tested here, as parts outside the surface may still be clipped away. It
    // also keeps the divisions by dw and dh below from dividing by zero.
    if (d.left >= d.right || d.top >= d.bottom) return DDERR_INVALIDRECT;
    if (clipper_) {
        // Clip to the surface, moving the source edges in proportion.
        const int64_t dw = d.right - d.left, dh = d.bottom - d.top, sw = s.right - s.left, sh = s.bottom - s.top;
        // A 32-wide source drawn unstretched at x -8 has a destination of -8..24; this cuts it to
        // 0..24 and the source to 8..32. Stretched to 64 wide at the same place, -8..56 becomes
        // 0..56 and the source starts at 8 * 32 / 64 = 4.
        RECT c{std::max<LONG>(d.left, 0), std::max<LONG>(d.top, 0), std::min<LONG>(d.right, static_cast<LONG>(width_)),
               std::min<LONG>(d.bottom, static_cast<LONG>(height_))};
        if (c.left >= c.right || c.top >= c.bottom) return DD_OK;
        RECT cs{static_cast<LONG>(s.left + (c.left - d.left) * sw / dw), static_cast<LONG>(s.top + (c.top - d.top) * sh / dh),
                static_cast<LONG>(s.left + (c.right - d.left) * sw / dw),
                static_cast<LONG>(s.top + (c.bottom - d.top) * sh / dh)};
        // Rounding down can leave no source pixels for a thin visible strip; Copy needs non-empty
        // rectangles, so the call ends here.
        if (cs.left >= cs.right || cs.top >= cs.bottom) return DD_OK;
        d = c;
        s = cs;
    }
    // Matters for a surface without a clipper; a clipped rectangle already lies inside.
    if (!ValidRect(d, width_, height_)) return DDERR_INVALIDRECT;
    const DDCOLORKEY* srcKey = nullptr;
    // A key in fx wins over the one stored in the source. If DDBLT_KEYSRC is given but the source
    // has no key, the copy goes on without one.
    if (flags & DDBLT_KEYSRCOVERRIDE) {
        if (!fx) return DDERR_INVALIDPARAMS;
        srcKey = &fx->ddckSrcColorkey;
    } else if ((flags & DDBLT_KEYSRC) && (src->keyFlags_ & DDCKEY_SRCBLT)) {
        srcKey = &src->srcKey_;
    }
    const DDCOLORKEY* destKey = nullptr;
    // The same rule as for the source, except that the stored key is this surface's own.
    if (flags & DDBLT_KEYDESTOVERRIDE) {
        if (!fx) return DDERR_INVALIDPARAMS;
        destKey = &fx->ddckDestColorkey;
    } else if ((flags & DDBLT_KEYDEST) && (keyFlags_ & DDCKEY_DESTBLT)) {
        destKey = &destKey_;
    }
    Copy(d, *src, s, srcKey, destKey);
    if (WritesShow()) Show();
    return DD_OK;
}

HRESULT Surface::BltFast(DWORD x, DWORD y, IDirectDrawSurface7* source, RECT* sourceRect, DWORD flags) {
    plat::FlushDrawing();
    if (HRESULT hr = CheckUsable(); FAILED(hr)) return hr;
    if (g_refuseZBufferBlits && (caps_ & DDSCAPS_ZBUFFER)) return DDERR_UNSUPPORTED;
    auto* src = static_cast<Surface*>(source);
    if (!src) return DDERR_INVALIDPARAMS;
    // Refused as soon as a clipper is set, even if the rectangle would fit, because this method
    // does no clipping.
    if (clipper_) return DDERR_BLTFASTCANTCLIP;
    if (src != this)
        if (HRESULT hr = src->CheckUsable(); FAILED(hr)) return hr;
    if (!SameLayout(format_, src->format_)) return DDERR_INVALIDPIXELFORMAT;
    const RECT s = sourceRect ? *sourceRect : RECT{0, 0, static_cast<LONG>(src->width_), static_cast<LONG>(src->height_)};
    if (!ValidRect(s, src->width_, src->height_) || x >= width_ || y >= height_) return DDERR_INVALIDRECT;
    const DWORD w = static_cast<DWORD>(s.right - s.left), h = static_cast<DWORD>(s.bottom - s.top);
    // x and y were checked against the size above, so the subtractions cannot wrap. At x 600 on a
    // 640-wide surface, a source up to 40 wide fits.
    if (w > width_ - x || h > height_ - y) return DDERR_INVALIDRECT;
    const RECT d{static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x + w), static_cast<LONG>(y + h)};
    // A requested key that was not set is ignored and the copy runs unkeyed, as in Blt.
    const DDCOLORKEY* srcKey = (flags & DDBLTFAST_SRCCOLORKEY) && (src->keyFlags_ & DDCKEY_SRCBLT) ? &src->srcKey_ : nullptr;
    const DDCOLORKEY* destKey = (flags & DDBLTFAST_DESTCOLORKEY) && (keyFlags_ & DDCKEY_DESTBLT) ? &destKey_ : nullptr;
    Copy(d, *src, s, srcKey, destKey);
    if (WritesShow()) Show();
    return DD_OK;
}

HRESULT Surface::Flip(IDirectDrawSurface7* target, DWORD) {
    plat::FlushDrawing();
    // Must be called on the front buffer; a back buffer has a root_ and is refused.
    if (!(caps_ & DDSCAPS_FLIP) || root_ || chain_.empty()) return DDERR_NOTFLIPPABLE;
    // The whole chain is checked before any swap, so one lost or locked buffer leaves the order as
    // it was.
    if (HRESULT hr = CheckUsable(); FAILED(hr)) return hr;
    for (Surface* s : chain_)
        if (HRESULT hr = s->CheckUsable(); FAILED(hr)) return hr;
    // Naming a target is allowed only for the first back buffer, which is the one that would come
    // up anyway.
    if (target && target != chain_.front()) return DDERR_INVALIDPARAMS;
    // The buffers trade memory: the front shows what the first back buffer held.
    std::swap(pixels_, chain_.front()->pixels_);
    // Continues the rotation by one place. Buffers A, B, C become B, A, C after the first swap and
    // B, C, A after this loop, so the old front goes to the end. The surface objects stay in place
    // and only their memory moves.
    for (size_t i = 1; i < chain_.size(); ++i) std::swap(chain_[i - 1]->pixels_, chain_[i]->pixels_);
    // Each member now holds other pixels, so a key scan made before the flip must not be used
    // again.
    Touch();
    for (Surface* c : chain_) c->Touch();
    Show();
    return DD_OK;
}

HRESULT Surface::GetCaps(DDSCAPS2* caps) {
    if (!caps) return DDERR_INVALIDPARAMS;
    *caps = DDSCAPS2{caps_, caps2_, 0, 0};
    return DD_OK;
}

HRESULT Surface::GetSurfaceDesc(DDSURFACEDESC2* desc) {
    if (!desc) return DDERR_INVALIDPARAMS;
    // The caller's dwSize survives the reset of the structure.
    const DWORD size = desc->dwSize;
    *desc = DDSURFACEDESC2{};
    desc->dwSize = size;
    desc->dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc->dwWidth = width_;
    desc->dwHeight = height_;
    desc->lPitch = pitch_;
    desc->ddpfPixelFormat = format_;
    desc->ddsCaps = DDSCAPS2{caps_, caps2_, 0, 0};
    // The counts are set on the root of a chain, so members leave these fields and flags at zero.
    if (backBufferCount_) {
        desc->dwFlags |= DDSD_BACKBUFFERCOUNT;
        desc->dwBackBufferCount = backBufferCount_;
    }
    if (mipMapCount_) {
        desc->dwFlags |= DDSD_MIPMAPCOUNT;
        desc->dwMipMapCount = mipMapCount_;
    }
    if (keyFlags_ & DDCKEY_SRCBLT) {
        desc->dwFlags |= DDSD_CKSRCBLT;
        desc->ddckCKSrcBlt = srcKey_;
    }
    if (keyFlags_ & DDCKEY_DESTBLT) {
        desc->dwFlags |= DDSD_CKDESTBLT;
        desc->ddckCKDestBlt = destKey_;
    }
    return DD_OK;
}

HRESULT Surface::GetPixelFormat(DDPIXELFORMAT* format) {
    if (!format) return DDERR_INVALIDPARAMS;
    *format = format_;
    return DD_OK;
}

HRESULT Surface::SetColorKey(DWORD flags, DDCOLORKEY* key) {
    const DWORD which = flags & (DDCKEY_SRCBLT | DDCKEY_DESTBLT);
    // Exactly one of the two kinds must be named; both or neither is an error.
    if (which != DDCKEY_SRCBLT && which != DDCKEY_DESTBLT) return DDERR_INVALIDPARAMS;
    // A null key removes the key of that kind.
    if (!key) {
        keyFlags_ &= ~which;
        return DD_OK;
    }
    // Without a colour-space range, only the low value counts.
    const DWORD mask = bytes_ >= 4 ? 0xFFFFFFFFu : (1u << (8 * bytes_)) - 1;
    DDCOLORKEY k{key->dwColorSpaceLowValue & mask, key->dwColorSpaceLowValue & mask};
    // A range is recognised by its values; the colour-space flag was masked off in `which`. Low
    // 0xF81F with high 0 is stored as the single key 0xF81F, and equal ends are what let Copy use
    // its vector path.
    if (key->dwColorSpaceHighValue > key->dwColorSpaceLowValue) k.dwColorSpaceHighValue = key->dwColorSpaceHighValue & mask;
    (which == DDCKEY_SRCBLT ? srcKey_ : destKey_) = k;
    keyFlags_ |= which;
    return DD_OK;
}

HRESULT Surface::GetColorKey(DWORD flags, DDCOLORKEY* key) {
    const DWORD which = flags & (DDCKEY_SRCBLT | DDCKEY_DESTBLT);
    if (!key || (which != DDCKEY_SRCBLT && which != DDCKEY_DESTBLT)) return DDERR_INVALIDPARAMS;
    if (!(keyFlags_ & which)) return DDERR_NOCOLORKEY;
    *key = which == DDCKEY_SRCBLT ? srcKey_ : destKey_;
    return DD_OK;
}

namespace {

// Replaces a held reference (either may be null).
template <class T>
void Hold(T*& slot, T* value) {
    // The new reference is taken before the old one is dropped. If both are the same object, the
    // other order could delete it in between.
    if (value) value->AddRef();
    if (slot) slot->Release();
    slot = value;
}

// Hands out a held reference, or `none` when nothing is held.
template <class Held, class Interface>
HRESULT HandOut(Held* held, Interface** out, HRESULT none) {
    // The output is written even when nothing is held, so the caller gets null together with the
    // error code.
    if (!out) return DDERR_INVALIDPARAMS;
    *out = held;
    if (!held) return none;
    held->AddRef();
    return DD_OK;
}

}  // namespace

HRESULT Surface::SetPalette(IDirectDrawPalette* palette) {
    // Null passes for any format and detaches the current palette.
    if (palette && !(format_.dwFlags & DDPF_PALETTEINDEXED8)) return DDERR_NOTPALETTIZED;
    Hold(palette_, static_cast<Palette*>(palette));
    return DD_OK;
}

HRESULT Surface::GetPalette(IDirectDrawPalette** palette) { return HandOut(palette_, palette, DDERR_NOPALETTEATTACHED); }

HRESULT Surface::SetClipper(IDirectDrawClipper* clipper) {
    Hold(clipper_, static_cast<Clipper*>(clipper));
    return DD_OK;
}

HRESULT Surface::GetClipper(IDirectDrawClipper** clipper) { return HandOut(clipper_, clipper, DDERR_NOCLIPPERATTACHED); }

HRESULT Surface::Lock(RECT* rect, DDSURFACEDESC2* desc, DWORD, HANDLE) {
    plat::FlushDrawing();
    if (!desc) return DDERR_INVALIDPARAMS;
    if (HRESULT hr = CheckUsable(); FAILED(hr)) return hr;
    const RECT r = rect ? *rect : RECT{0, 0, static_cast<LONG>(width_), static_cast<LONG>(height_)};
    if (!ValidRect(r, width_, height_)) return DDERR_INVALIDRECT;
    // Fills in the pitch and format along with the caller's dwSize; the lines below add the
    // pointer.
    GetSurfaceDesc(desc);
    desc->dwFlags |= DDSD_LPSURFACE;
    // Points at the rectangle's top left pixel, and the caller steps down by lPitch. On a 16-bit
    // surface 100 wide, with a pitch of 256, a rectangle starting at (10, 5) gives offset 5 * 256
    // + 10 * 2 = 1300.
    desc->lpSurface = Row(r.top) + static_cast<size_t>(r.left) * bytes_;
    // One lock covers the whole surface whatever the rectangle, so a second Lock fails with
    // DDERR_SURFACEBUSY until Unlock.
    locked_ = true;
    Touch();
    return DD_OK;
}

HRESULT Surface::Unlock(RECT*) {
    // Loss is not checked here, so a surface lost while locked can still be unlocked, after which
    // Restore brings it back.
    if (!locked_) return DDERR_NOTLOCKED;
    locked_ = false;
    Touch();
    if (WritesShow()) Show();
    return DD_OK;
}

HRESULT Surface::GetDC(HDC* dc) {
    plat::FlushDrawing();
    if (!dc) return DDERR_INVALIDPARAMS;
    *dc = nullptr;
    if (HRESULT hr = CheckUsable(); FAILED(hr)) return hr;
    // GDI draws into the display's own layouts only, as the drivers of the time did.
    plat::DcFormat layout;
    // Green tells the two 16-bit layouts apart: six bits at 0x7E0 or five at 0x3E0. 16-bit formats
    // with alpha, 24-bit and palettized surfaces fall through to DDERR_CANTCREATEDC.
    if (format_.dwRGBBitCount == 32 && (format_.dwFlags & DDPF_RGB)) layout = plat::DcFormat::Xrgb8888;
    else if (format_.dwRGBBitCount == 16 && format_.dwRGBAlphaBitMask == 0 && format_.dwGBitMask == 0x7E0)
        layout = plat::DcFormat::Rgb565;
    else if (format_.dwRGBBitCount == 16 && format_.dwRGBAlphaBitMask == 0 && format_.dwGBitMask == 0x3E0)
        layout = plat::DcFormat::Rgb555;
    else
        return DDERR_CANTCREATEDC;
    dc_ = plat::CreatePixelDC(pixels_.data(), static_cast<int>(width_), static_cast<int>(height_), pitch_, layout);
    if (!dc_) return DDERR_CANTCREATEDC;
    Touch();
    *dc = dc_;
    return DD_OK;
}

HRESULT Surface::ReleaseDC(HDC dc) {
    // The null test comes first because dc_ is null while no DC is out, and the two would compare
    // equal.
    if (!dc || dc != dc_) return DDERR_NODC;
    DeleteDC(dc_);
    dc_ = nullptr;
    Touch();
    if (WritesShow()) Show();
    return DD_OK;
}

HRESULT Surface::IsLost() { return lost_ ? DDERR_SURFACELOST : DD_OK; }

HRESULT Surface::Restore() {
    plat::FlushDrawing();
    // Restoring a member restores its whole chain.
    if (root_) return root_->Restore();
    auto restoreOne = [](Surface* s) {
        // A surface that was not lost keeps its contents, so calling Restore without need does no
        // harm to the pixels.
        if (!s->lost_) return;
        s->lost_ = false;
        s->Touch();
        std::fill(s->pixels_.begin(), s->pixels_.end(), kRestoredByte);
    };
    restoreOne(this);
    for (Surface* s : chain_) restoreOne(s);
    return DD_OK;
}

void Surface::Show() {
    // A frame's end for the drawing threads, shown or not (a program without a window).
    plat::detail::FrameWorkDone();
    // An orphaned surface has no window to draw to, but the frame is still closed so that both
    // frame calls are made.
    if (!owner_) return plat::detail::FramePresented();
    // The front buffer's memory is shown with its own clipper's window, next to the window from
    // SetCooperativeLevel. The 16-bit layout is again told by the green mask.
    const Surface* front = root_ ? root_ : this;
    plat::ShowPrimary(owner_->Window(), owner_->Exclusive(), front->clipper_ ? front->clipper_->Window() : nullptr,
                      front->pixels_.data(),
                      static_cast<int>(front->width_), static_cast<int>(front->height_), front->pitch_,
                      front->format_.dwRGBBitCount == 32 ? plat::ShownFormat::Xrgb8888
                      : front->format_.dwGBitMask == 0x3E0 ? plat::ShownFormat::Rgb555
                                                          : plat::ShownFormat::Rgb565);
    plat::detail::FramePresented();
}

// ---- DirectDraw ------------------------------------------------------------

HRESULT DirectDraw::QueryInterface(const GUID& iid, void** out) {
    if (!out) return DDERR_INVALIDPARAMS;
    if (iid == IID_IDirectDraw7) {
        AddRef();
        *out = static_cast<IDirectDraw7*>(this);
        return DD_OK;
    }
    // Makes a new object for each query, and its first reference goes to the caller. Direct3D
    // takes its own reference on this object.
    if (iid == IID_IDirect3D7) {
        *out = static_cast<IDirect3D7*>(new Direct3D(this));
        return DD_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

HRESULT DirectDraw::SetCooperativeLevel(HWND window, DWORD flags) {
    const bool fullscreen = flags & DDSCL_FULLSCREEN, exclusive = flags & DDSCL_EXCLUSIVE;
    // Fullscreen and exclusive must come together and without DDSCL_NORMAL; otherwise DDSCL_NORMAL
    // is required, as the next test checks.
    if (fullscreen != exclusive || (fullscreen && (flags & DDSCL_NORMAL))) return DDERR_INVALIDPARAMS;
    if (!fullscreen && !(flags & DDSCL_NORMAL)) return DDERR_INVALIDPARAMS;
    if (exclusive && !window) return DDERR_INVALIDPARAMS;
    // Leaving exclusive mode goes back to the desktop mode. This runs before window_ changes,
    // because the window that was fullscreen is the one to put back.
    if (exclusive_ && !exclusive) RestoreDisplayMode();
    window_ = window;
    exclusive_ = exclusive;
    return DD_OK;
}

HRESULT DirectDraw::SetDisplayMode(DWORD width, DWORD height, DWORD bpp, DWORD, DWORD) {
    plat::FlushDrawing();
    if (!exclusive_) return DDERR_NOEXCLUSIVEMODE;
    if (width < 320 || height < 200 || width > 2048 || height > 1536 || (bpp != 16 && bpp != 32))
        return DDERR_INVALIDMODE;
    // Asking for the current mode again costs nothing and loses no surfaces.
    if (width == modeWidth_ && height == modeHeight_ && bpp == modeBpp_) return DD_OK;
    // A mode switch takes video memory away from every surface, as it does on Windows.
    LoseAll();
    modeWidth_ = width;
    modeHeight_ = height;
    modeBpp_ = bpp;
    plat::ShowFullscreen(window_, static_cast<int>(width), static_cast<int>(height));
    return DD_OK;
}

HRESULT DirectDraw::RestoreDisplayMode() {
    // A width of 0 means no mode was set, so there is nothing to undo and no surface is lost.
    if (modeWidth_) {
        LoseAll();
        plat::ShowFullscreen(window_, 0, 0);
    }
    modeWidth_ = modeHeight_ = modeBpp_ = 0;
    return DD_OK;
}

HRESULT DirectDraw::GetDisplayMode(DDSURFACEDESC2* desc) {
    if (!desc) return DDERR_INVALIDPARAMS;
    const DWORD size = desc->dwSize;
    *desc = DDSURFACEDESC2{};
    desc->dwSize = size;
    desc->dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    // The desktop size stands unless a mode was set, which then replaces it.
    plat::DesktopSize(&desc->dwWidth, &desc->dwHeight);
    if (modeWidth_) {
        desc->dwWidth = modeWidth_;
        desc->dwHeight = modeHeight_;
    }
    // Without a set mode the desktop is reported as 16-bit, and surfaces created without a format
    // get that layout.
    desc->ddpfPixelFormat = DisplayFormat(modeBpp_ ? modeBpp_ : 16);
    return DD_OK;
}

// Builds the root and its further members in one go, either flip buffers of equal size or mip
// levels that halve. CreateSurface has checked size and format by then. On failure nothing was
// constructed and `out` is left alone.
HRESULT DirectDraw::CreateChain(const DDSURFACEDESC2& d, DWORD width, DWORD height, const DDPIXELFORMAT& format,
                                Memory memory, Surface** out) {
    const DWORD caps = d.ddsCaps.dwCaps;
    const DWORD caps2 = d.ddsCaps.dwCaps2;
    // Without a back buffer count above 0, DDSCAPS_FLIP alone makes a single surface, which Flip
    // then refuses.
    const bool flipChain = (caps & DDSCAPS_FLIP) && (d.dwFlags & DDSD_BACKBUFFERCOUNT) && d.dwBackBufferCount > 0;
    if (flipChain && d.dwBackBufferCount > kMaxBackBuffers) return DDERR_INVALIDPARAMS;
    const bool mipChain = (caps & DDSCAPS_MIPMAP) && (caps & DDSCAPS_COMPLEX);
    DWORD levels = 1;
    if (mipChain) {
        DWORD most = 1;
        // Counts the halvings of the longer side down to 1: 256 gives 9 levels, and a 256x64
        // texture gets 9 as well.
        for (DWORD side = std::max(width, height); side > 1; side >>= 1) ++most;
        // A missing or zero count means the full set; a larger one is cut to it.
        levels = (d.dwFlags & DDSD_MIPMAPCOUNT) && d.dwMipMapCount ? std::min(d.dwMipMapCount, most) : most;
    }
    const DWORD count = flipChain ? 1 + d.dwBackBufferCount : levels;

    // Check the budget for the whole chain before making any of it.
    if (memory == Memory::Video) {
        uint64_t need = 0;
        const int bpp = BytesPerPixel(format);
        for (DWORD i = 0, w = width, h = height; i < count; ++i) {
            // Must match the pitch in the Surface constructor. A 4x4 level at 2 bytes a pixel
            // needs 8 bytes a row but is charged 64, so 256 bytes in all.
            need += static_cast<uint64_t>((w * bpp + 63) & ~63u) * h;
            if (mipChain) w = std::max(1u, w / 2), h = std::max(1u, h / 2);
        }
        // The first comparison keeps the subtraction from wrapping when the budget was lowered
        // below the bytes in use.
        if (g_videoMemoryUsed > g_videoMemoryTotal || need > g_videoMemoryTotal - g_videoMemoryUsed)
            return DDERR_OUTOFVIDEOMEMORY;
    }
    // Managed surfaces report video memory here, although they neither count against the budget
    // nor get lost.
    const DWORD memCaps = memory == Memory::System ? DDSCAPS_SYSTEMMEMORY : DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;
    // The caller's placement and buffer bits are replaced by what was really made, so GetCaps
    // reports the outcome and not the request.
    const DWORD baseCaps = (caps & ~(DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM |
                                     DDSCAPS_NONLOCALVIDMEM | DDSCAPS_BACKBUFFER | DDSCAPS_FRONTBUFFER)) | memCaps;

    auto* root = new Surface(this, width, height, format, baseCaps | (flipChain ? DDSCAPS_FRONTBUFFER : 0), caps2, memory);
    for (DWORD i = 1, w = width, h = height; i < count; ++i) {
        DWORD c = baseCaps;
        if (flipChain) {
            // Only the root keeps the primary bit. IsPrimary is then false for back buffers, and a
            // change to one does not show on screen.
            c &= ~DDSCAPS_PRIMARYSURFACE;
            // Later buffers do without this bit, so a search for DDSCAPS_BACKBUFFER from the front
            // finds the first one.
            if (i == 1) c |= DDSCAPS_BACKBUFFER;
        } else {
            // Each side stops at 1 on its own: 8x2 goes to 4x1, 2x1 and 1x1.
            w = std::max(1u, w / 2);
            h = std::max(1u, h / 2);
        }
        root->AddImplicit(new Surface(this, w, h, format, c, caps2, memory));
    }
    if (flipChain) root->SetBackBufferCount(d.dwBackBufferCount);
    if (mipChain) root->SetMipMapCount(levels);
    *out = root;
    return DD_OK;
}

HRESULT DirectDraw::CreateSurface(DDSURFACEDESC2* desc, IDirectDrawSurface7** out, IUnknown* outer) {
    if (!desc || !out || outer) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    const DDSURFACEDESC2& d = *desc;
    if (!(d.dwFlags & DDSD_CAPS)) return DDERR_INVALIDCAPS;
    const DWORD caps = d.ddsCaps.dwCaps;
    if ((caps & DDSCAPS_SYSTEMMEMORY) && (caps & DDSCAPS_VIDEOMEMORY)) return DDERR_INVALIDCAPS;

    DWORD width = d.dwWidth, height = d.dwHeight;
    DDPIXELFORMAT format{};
    if (caps & DDSCAPS_PRIMARYSURFACE) {
        // A window or exclusive mode set by SetCooperativeLevel is needed before a primary can be
        // made.
        if (!window_ && !exclusive_) return DDERR_NOCOOPERATIVELEVELSET;
        if (hasPrimary_) return DDERR_PRIMARYSURFACEALREADYEXISTS;
        if ((caps & DDSCAPS_FLIP) && !exclusive_) return DDERR_NOEXCLUSIVEMODE;
        // The primary takes its size and format from the display mode, so a caller that names them
        // is refused.
        if (d.dwFlags & (DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT)) return DDERR_INVALIDPARAMS;
        DDSURFACEDESC2 mode{};
        GetDisplayMode(&mode);
        width = mode.dwWidth;
        height = mode.dwHeight;
        format = mode.ddpfPixelFormat;
    } else {
        if (!(d.dwFlags & DDSD_WIDTH) || !(d.dwFlags & DDSD_HEIGHT) || width == 0 || height == 0)
            return DDERR_INVALIDPARAMS;
        if (width > kMaxSurfaceSide || height > kMaxSurfaceSide) return DDERR_TOOBIGSIZE;
        if (d.dwFlags & DDSD_PIXELFORMAT) {
            format = d.ddpfPixelFormat;
        } else if (caps & DDSCAPS_ZBUFFER) {
            // The display's colour format cannot stand in for a depth format, so a Z-buffer must
            // name its own.
            return DDERR_INVALIDPIXELFORMAT;
        } else {
            DDSURFACEDESC2 mode{};
            GetDisplayMode(&mode);
            format = mode.ddpfPixelFormat;
        }
        if (BytesPerPixel(format) == 0) return DDERR_INVALIDPIXELFORMAT;
        // The capability bit and the pixel format must agree in both directions: no colour format
        // for a Z-buffer, and no depth format for anything else.
        if (((caps & DDSCAPS_ZBUFFER) != 0) != ((format.dwFlags & DDPF_ZBUFFER) != 0)) return DDERR_INVALIDPIXELFORMAT;
    }

    Memory memory = Memory::Video;
    if (d.ddsCaps.dwCaps2 & DDSCAPS2_TEXTUREMANAGE) {
        // Management is for textures, and it rules out asking for a particular memory at the same
        // time.
        if (!(caps & DDSCAPS_TEXTURE) || (caps & (DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY))) return DDERR_INVALIDCAPS;
        memory = Memory::Managed;
    } else if (caps & DDSCAPS_SYSTEMMEMORY) {
        memory = Memory::System;
    }
    Surface* root = nullptr;
    // The budget is checked before any surface is made, so the second attempt below has nothing to
    // clean up.
    HRESULT hr = CreateChain(d, width, height, format, memory, &root);
    // Left to the driver, a surface that does not fit in video memory goes to system memory.
    if (hr == DDERR_OUTOFVIDEOMEMORY && !(caps & (DDSCAPS_VIDEOMEMORY | DDSCAPS_PRIMARYSURFACE)))
        hr = CreateChain(d, width, height, format, Memory::System, &root);
    if (FAILED(hr)) return hr;
    // Set after success, so a failed attempt does not block the next one.
    if (caps & DDSCAPS_PRIMARYSURFACE) hasPrimary_ = true;
    *out = root;
    return DD_OK;
}

HRESULT DirectDraw::CreatePalette(DWORD flags, PALETTEENTRY* entries, IDirectDrawPalette** out, IUnknown* outer) {
    if (!out || !entries || outer) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    // Palettes here have 256 entries, so any request without DDPCAPS_8BIT is turned down.
    if (!(flags & DDPCAPS_8BIT)) return DDERR_UNSUPPORTED;
    *out = new Palette(entries);
    return DD_OK;
}

HRESULT DirectDraw::CreateClipper(DWORD, IDirectDrawClipper** out, IUnknown* outer) {
    if (!out || outer) return DDERR_INVALIDPARAMS;
    *out = new Clipper();
    return DD_OK;
}

void DirectDraw::FillCaps(DDCAPS* caps) const {
    const DWORD size = caps->dwSize;
    *caps = DDCAPS{};
    caps->dwSize = size;
    caps->dwCaps = DDCAPS_3D | DDCAPS_BLT | DDCAPS_BLTSTRETCH | DDCAPS_BLTCOLORFILL | DDCAPS_COLORKEY | DDCAPS_PALETTE;
    caps->dwZBufferBitDepths = DDBD_16;
    caps->dwVidMemTotal = g_videoMemoryTotal;
    // Reports 0 instead of a wrapped number when the budget was lowered below the bytes in use.
    caps->dwVidMemFree = g_videoMemoryUsed < g_videoMemoryTotal ? g_videoMemoryTotal - g_videoMemoryUsed : 0;
    caps->ddsCaps.dwCaps = DDSCAPS_BACKBUFFER | DDSCAPS_COMPLEX | DDSCAPS_FLIP | DDSCAPS_FRONTBUFFER |
                           DDSCAPS_OFFSCREENPLAIN | DDSCAPS_PALETTE | DDSCAPS_PRIMARYSURFACE | DDSCAPS_SYSTEMMEMORY |
                           DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY | DDSCAPS_ZBUFFER |
                           DDSCAPS_MIPMAP | DDSCAPS_LOCALVIDMEM;
}

HRESULT DirectDraw::GetCaps(DDCAPS* driverCaps, DDCAPS* emulationCaps) {
    if (!driverCaps && !emulationCaps) return DDERR_INVALIDPARAMS;
    // Both structures get the same answer; each keeps its own dwSize.
    if (driverCaps) FillCaps(driverCaps);
    if (emulationCaps) FillCaps(emulationCaps);
    return DD_OK;
}

HRESULT DirectDraw::GetDeviceIdentifier(DDDEVICEIDENTIFIER2* id, DWORD) {
    if (!id) return DDERR_INVALIDPARAMS;
    *id = DDDEVICEIDENTIFIER2{};
    // Copies one byte less than the array holds. The structure was zeroed above, so a long name is
    // cut and still ends in a zero.
    std::strncpy(id->szDriver, driver_->driverFile, sizeof id->szDriver - 1);
    std::strncpy(id->szDescription, driver_->description, sizeof id->szDescription - 1);
    id->liDriverVersion.u.HighPart = static_cast<LONG>(driver_->versionHigh);
    id->liDriverVersion.u.LowPart = driver_->versionLow;
    id->dwVendorId = driver_->vendorId;
    id->dwDeviceId = driver_->deviceId;
    id->dwSubSysId = driver_->subSysId;
    id->dwRevision = driver_->revision;
    id->dwWHQLLevel = driver_->whqlLevel;
    return DD_OK;
}

HRESULT DirectDraw::RestoreAllSurfaces() {
    plat::FlushDrawing();
    // Works on a copy of the list. Restoring one member restores its chain, so the later members
    // are found not lost and are skipped.
    for (Surface* s : std::vector<Surface*>(surfaces_))
        if (s->Lost()) s->Restore();
    return DD_OK;
}

const plat::DisplayDriver* DriverOf(const GUID* guid) {
    int count = 0;
    const plat::DisplayDriver* drivers = plat::DisplayDrivers(&count);
    // A null or all-zero GUID stands for the first driver in the table.
    if (!guid || *guid == GUID{}) return &drivers[0];
    for (int i = 0; i < count; ++i)
        if (drivers[i].guid && *drivers[i].guid == *guid) return &drivers[i];
    // DirectDrawCreateEx turns this into DDERR_INVALIDDIRECTDRAWGUID.
    return nullptr;
}

// Calls visit(guid, description, name) for each display driver until it returns
// FALSE; the primary driver's guid is null. The callback gets its own copies.
template <class Visit>
HRESULT EnumerateDrivers(Visit visit) {
    int count = 0;
    const plat::DisplayDriver* drivers = plat::DisplayDrivers(&count);
    for (int i = 0; i < count; ++i) {
        GUID guid = drivers[i].guid ? *drivers[i].guid : GUID{};
        std::string description = drivers[i].description, name = drivers[i].name;
        // The driver's own null GUID is passed on as null, not as the zeroed local. Stopping early
        // still ends in DD_OK.
        if (!visit(drivers[i].guid ? &guid : nullptr, description.data(), name.data())) break;
    }
    return DD_OK;
}

}  // namespace

// Differs from DirectDrawEnumerateA by one extra argument for the monitor, which is passed as
// null.
HRESULT DirectDrawEnumerateExA(LPDDENUMCALLBACKEXA callback, LPVOID context, DWORD) {
    if (!callback) return DDERR_INVALIDPARAMS;
    return EnumerateDrivers([&](GUID* guid, char* description, char* name) {
        return callback(guid, description, name, context, nullptr);
    });
}

HRESULT DirectDrawEnumerateA(LPDDENUMCALLBACKA callback, LPVOID context) {
    if (!callback) return DDERR_INVALIDPARAMS;
    return EnumerateDrivers(
        [&](GUID* guid, char* description, char* name) { return callback(guid, description, name, context); });
}

HRESULT DirectDrawCreateEx(GUID* driver, void** out, const GUID& iid, IUnknown* outer) {
    if (!out || outer) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    // No other interface can be asked for here; IDirect3D7 is reached through QueryInterface on
    // the result.
    if (!(iid == IID_IDirectDraw7)) return DDERR_INVALIDPARAMS;
    const plat::DisplayDriver* d = DriverOf(driver);
    if (!d) return DDERR_INVALIDDIRECTDRAWGUID;
    *out = static_cast<IDirectDraw7*>(new DirectDraw(d));
    return DD_OK;
}

namespace plat {

void SetDisplay555(bool on) { g_display555 = on; }

void LoseSurfaces() {
    // Every DirectDraw object registers its surfaces; losing goes through them.
    for (DirectDraw* dd : DirectDraw::Live()) dd->LoseAll();
}

// Surfaces already made are kept even if they exceed the new total; the limit applies when the
// next chain is created.
void SetVideoMemory(DWORD bytes) { g_videoMemoryTotal = bytes; }

void RefuseZBufferBlits(bool on) { g_refuseZBufferBlits = on; }

void SetDeviceFactory(DeviceFactory factory) { g_deviceFactory = factory; }
void SetVertexBufferFactory(VertexBufferFactory factory) { g_vertexBufferFactory = factory; }

}  // namespace plat
