/*
 * Stands in for an IDirect3DDevice7 by holding a pointer to another one and passing calls and
 * arguments through, returning its HRESULT unchanged. Apart from that pointer it keeps no state:
 * what is set through the wrapper lives in the real device, so it can be swapped in or out between
 * calls without losing render states or textures. Only reference counting stops here and does not
 * reach the real device.
 */
#pragma once
// A 3D device that forwards every call to a real one, for benchmarks that
// watch what the engine asks of the device: a subclass overrides the calls it
// times or records and calls ForwardingDevice's for the rest.

#include "platform/d3d.h"

class ForwardingDevice : public IDirect3DDevice7 {
public:
    // Takes no reference: the real device must be non-null and must outlive the calls made through
    // the wrapper.
    explicit ForwardingDevice(IDirect3DDevice7* d) : d_(d) {}

    // The answer comes from the real device, so calls made through the interface it returns bypass
    // the wrapper and a subclass's overrides.
    HRESULT QueryInterface(const GUID& id, void** out) override { return d_->QueryInterface(id, out); }
    // The count stays at 1 and nothing is ever deleted, so a wrapper can live on the stack, as
    // TimedDevice does in bench/scene.cpp. Code that calls Release until it returns 0 would never
    // finish.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }  // the real device is released by the engine
    HRESULT GetCaps(D3DDEVICEDESC7* d) override { return d_->GetCaps(d); }
    HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK cb, LPVOID c) override { return d_->EnumTextureFormats(cb, c); }
    HRESULT BeginScene() override { return d_->BeginScene(); }
    HRESULT EndScene() override { return d_->EndScene(); }
    HRESULT GetDirect3D(IDirect3D7** out) override { return d_->GetDirect3D(out); }
    HRESULT SetRenderTarget(IDirectDrawSurface7* t, DWORD f) override { return d_->SetRenderTarget(t, f); }
    HRESULT GetRenderTarget(IDirectDrawSurface7** out) override { return d_->GetRenderTarget(out); }
    HRESULT Clear(DWORD n, D3DRECT* r, DWORD f, D3DCOLOR c, float z, DWORD s) override { return d_->Clear(n, r, f, c, z, s); }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE w, D3DMATRIX* m) override { return d_->SetTransform(w, m); }
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE w, D3DMATRIX* m) override { return d_->GetTransform(w, m); }
    HRESULT SetViewport(D3DVIEWPORT7* v) override { return d_->SetViewport(v); }
    HRESULT GetViewport(D3DVIEWPORT7* v) override { return d_->GetViewport(v); }
    HRESULT SetMaterial(D3DMATERIAL7* m) override { return d_->SetMaterial(m); }
    HRESULT GetMaterial(D3DMATERIAL7* m) override { return d_->GetMaterial(m); }
    HRESULT SetLight(DWORD i, D3DLIGHT7* l) override { return d_->SetLight(i, l); }
    HRESULT GetLight(DWORD i, D3DLIGHT7* l) override { return d_->GetLight(i, l); }
    HRESULT LightEnable(DWORD i, BOOL e) override { return d_->LightEnable(i, e); }
    HRESULT GetLightEnable(DWORD i, BOOL* e) override { return d_->GetLightEnable(i, e); }
    HRESULT SetRenderState(D3DRENDERSTATETYPE s, DWORD v) override { return d_->SetRenderState(s, v); }
    HRESULT GetRenderState(D3DRENDERSTATETYPE s, DWORD* v) override { return d_->GetRenderState(s, v); }
    // The four draw calls forward separately, none through another, so a subclass that measures
    // all drawing has to override each of them. Whatever the real device calls on itself meanwhile
    // does not come back through the wrapper, so nothing is counted twice.
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE t, DWORD f, LPVOID v, DWORD n, DWORD fl) override {
        return d_->DrawPrimitive(t, f, v, n, fl);
    }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE t, DWORD f, LPVOID v, DWORD vn, WORD* i, DWORD in, DWORD fl) override {
        return d_->DrawIndexedPrimitive(t, f, v, vn, i, in, fl);
    }
    HRESULT DrawPrimitiveVB(D3DPRIMITIVETYPE t, IDirect3DVertexBuffer7* b, DWORD s, DWORD n, DWORD f) override {
        return d_->DrawPrimitiveVB(t, b, s, n, f);
    }
    HRESULT DrawIndexedPrimitiveVB(D3DPRIMITIVETYPE t, IDirect3DVertexBuffer7* b, DWORD s, DWORD vn, WORD* i, DWORD in,
                                   DWORD f) override {
        return d_->DrawIndexedPrimitiveVB(t, b, s, vn, i, in, f);
    }
    HRESULT SetTexture(DWORD s, IDirectDrawSurface7* t) override { return d_->SetTexture(s, t); }
    HRESULT GetTexture(DWORD s, IDirectDrawSurface7** t) override { return d_->GetTexture(s, t); }
    HRESULT SetTextureStageState(DWORD s, D3DTEXTURESTAGESTATETYPE t, DWORD v) override {
        return d_->SetTextureStageState(s, t, v);
    }
    HRESULT GetTextureStageState(DWORD s, D3DTEXTURESTAGESTATETYPE t, DWORD* v) override {
        return d_->GetTextureStageState(s, t, v);
    }

protected:
    // Protected so that an override can call the real device directly inside its own measurement.
    IDirect3DDevice7* d_;
};
