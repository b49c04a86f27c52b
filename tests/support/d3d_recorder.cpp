/*
 * Answers device calls without drawing anything. A call that changes state or draws appends a line
 * to calls, and the queries append none. Some calls also keep their argument, such as a light or
 * the viewport, so that a test can check values the text leaves out. Where failWith applies, the
 * line is logged before it is returned, so a refused call still shows in the record.
 */
#include "d3d_recorder.h"

#include <cstdio>

namespace {

// A format may use fewer than three values, since snprintf ignores the surplus. Text past 95
// characters is cut.
std::string Format(const char* format, unsigned a, unsigned b = 0, unsigned c = 0) {
    char text[96];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

}  // namespace

std::vector<std::string> RecordingDevice::Take() {
    std::vector<std::string> out;
    // Swapping with an empty vector hands the lines over without copying and leaves calls empty.
    out.swap(calls);
    return out;
}

HRESULT RecordingDevice::QueryInterface(const GUID&, void** out) {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
}

HRESULT RecordingDevice::GetCaps(D3DDEVICEDESC7* d) {
    if (d) *d = desc;
    return DD_OK;
}

HRESULT RecordingDevice::BeginScene() {
    Log("BEGIN");
    return DD_OK;
}

HRESULT RecordingDevice::EndScene() {
    Log("END");
    return DD_OK;
}

HRESULT RecordingDevice::GetDirect3D(IDirect3D7** out) {
    if (out) *out = nullptr;
    return DDERR_UNSUPPORTED;
}

HRESULT RecordingDevice::SetRenderTarget(IDirectDrawSurface7*, DWORD) {
    Log("TARGET");
    return DD_OK;
}

HRESULT RecordingDevice::GetRenderTarget(IDirectDrawSurface7** out) {
    if (out) *out = nullptr;
    return DDERR_UNSUPPORTED;
}

HRESULT RecordingDevice::Clear(DWORD count, D3DRECT*, DWORD flags, D3DCOLOR colour, float, DWORD) {
    Log(Format("CLEAR %u %u %06x", count, flags, colour));
    return DD_OK;
}

HRESULT RecordingDevice::SetTransform(D3DTRANSFORMSTATETYPE which, D3DMATRIX* m) {
    Log(Format("TRANSFORM %u", which));
    if (failWith != DD_OK) return failWith;
    // Slots 1 to 3 match Direct3D's numbers for world, view and projection. Other transforms are
    // logged but not kept.
    if (m && which >= 1 && which <= 3) transforms[which] = *m;
    return DD_OK;
}

HRESULT RecordingDevice::SetViewport(D3DVIEWPORT7* v) {
    // A null viewport is refused before anything is logged or stored.
    if (!v) return DDERR_INVALIDPARAMS;
    viewport = *v;
    // Format takes three values at most, so the four numbers need two calls.
    Log(Format("VIEWPORT %u %u", v->dwX, v->dwY) + Format(" %u %u", v->dwWidth, v->dwHeight));
    return DD_OK;
}

HRESULT RecordingDevice::SetMaterial(D3DMATERIAL7* m) {
    if (m) material = *m;
    Log("MATERIAL");
    return DD_OK;
}

HRESULT RecordingDevice::SetLight(DWORD index, D3DLIGHT7* light) {
    // A null light is logged as type 0, which no Direct3D light type uses.
    Log(Format("LIGHT %u SET %u", index, light ? static_cast<unsigned>(light->dltType) : 0u));
    if (failWith != DD_OK) return failWith;
    if (light && index < 128) lights[index] = *light;
    return DD_OK;
}

HRESULT RecordingDevice::GetLight(DWORD index, D3DLIGHT7* light) {
    // From index 128 on, the caller's light is left untouched although the call succeeds.
    if (light && index < 128) *light = lights[index];
    return DD_OK;
}

HRESULT RecordingDevice::LightEnable(DWORD index, BOOL enable) {
    Log(Format(enable ? "LIGHT %u ON" : "LIGHT %u OFF", index));
    return DD_OK;
}

HRESULT RecordingDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    Log(Format("RS %u %u", state, value));
    return DD_OK;
}

HRESULT RecordingDevice::DrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, LPVOID vertices, DWORD count, DWORD) {
    Log(Format("DRAW %u %x %u", type, fvf, count));
    // Other vertex formats leave the copy of an earlier draw in place. The copy is made even when
    // failWith makes the draw fail.
    if (fvf == D3DFVF_TLVERTEX && vertices) {
        const auto* v = static_cast<const D3DTLVERTEX*>(vertices);
        lastVertices.assign(v, v + count);
    }
    return failWith;
}

HRESULT RecordingDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, LPVOID, DWORD, WORD*, DWORD count,
                                              DWORD) {
    Log(Format("DRAWINDEXED %u %x %u", type, fvf, count));
    return failWith;
}

HRESULT RecordingDevice::DrawPrimitiveVB(D3DPRIMITIVETYPE type, IDirect3DVertexBuffer7*, DWORD, DWORD count, DWORD) {
    Log(Format("DRAWVB %u %u", type, count));
    return failWith;
}

HRESULT RecordingDevice::DrawIndexedPrimitiveVB(D3DPRIMITIVETYPE type, IDirect3DVertexBuffer7*, DWORD start,
                                                DWORD, WORD*, DWORD indexCount, DWORD) {
    Log(Format("DRAWINDEXEDVB %u %u %u", type, start, indexCount));
    return failWith;
}

HRESULT RecordingDevice::SetTexture(DWORD stage, IDirectDrawSurface7* texture) {
    // The pointer stays out of the text, so the lines are the same from run to run.
    Log(Format(texture ? "TEX %u SET" : "TEX %u NULL", stage));
    return DD_OK;
}

HRESULT RecordingDevice::GetTexture(DWORD, IDirectDrawSurface7** out) {
    // Bindings are not kept, so this gives null even after SetTexture.
    if (out) *out = nullptr;
    return DD_OK;
}

HRESULT RecordingDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) {
    Log(Format("TSS %u %u %u", stage, state, value));
    return DD_OK;
}
