#pragma once
// A stand-in 3D device that records the state calls the engine makes, one text
// line per call ("RS 27 1", "TSS 0 4 3", "TEX 0 <ptr|null>", "LIGHT 5 ON"...),
// and answers every call with success (or a chosen failure).

#include <string>
#include <vector>

#include "platform/d3d.h"

class RecordingDevice final : public IDirect3DDevice7 {
public:
    std::vector<std::string> calls;
    HRESULT failWith = DD_OK;  // returned by SetLight, SetTransform and Draw calls when set
    D3DDEVICEDESC7 desc{};

    // The calls recorded since the last Take, which empties the record.
    std::vector<std::string> Take();

    HRESULT QueryInterface(const GUID&, void** out) override;
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override { return --refs_; }  // owned by the test
    HRESULT GetCaps(D3DDEVICEDESC7* d) override;
    HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK, LPVOID) override { return DD_OK; }
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT GetDirect3D(IDirect3D7** out) override;
    HRESULT SetRenderTarget(IDirectDrawSurface7*, DWORD) override;
    HRESULT GetRenderTarget(IDirectDrawSurface7** out) override;
    HRESULT Clear(DWORD count, D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE which, D3DMATRIX* m) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE, D3DMATRIX*) override { return DD_OK; }
    HRESULT SetViewport(D3DVIEWPORT7* v) override;
    HRESULT GetViewport(D3DVIEWPORT7*) override { return DD_OK; }
    HRESULT SetMaterial(D3DMATERIAL7* m) override;
    HRESULT GetMaterial(D3DMATERIAL7*) override { return DD_OK; }
    HRESULT SetLight(DWORD index, D3DLIGHT7* light) override;
    HRESULT GetLight(DWORD index, D3DLIGHT7* light) override;
    HRESULT LightEnable(DWORD index, BOOL enable) override;
    HRESULT GetLightEnable(DWORD, BOOL*) override { return DD_OK; }
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE, DWORD*) override { return DD_OK; }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, LPVOID, DWORD count, DWORD) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE, DWORD, LPVOID, DWORD, WORD*, DWORD, DWORD) override;
    HRESULT DrawPrimitiveVB(D3DPRIMITIVETYPE, IDirect3DVertexBuffer7*, DWORD, DWORD, DWORD) override;
    HRESULT DrawIndexedPrimitiveVB(D3DPRIMITIVETYPE, IDirect3DVertexBuffer7*, DWORD, DWORD, WORD*, DWORD indexCount,
                                   DWORD) override;
    HRESULT SetTexture(DWORD stage, IDirectDrawSurface7* texture) override;
    HRESULT GetTexture(DWORD, IDirectDrawSurface7** out) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) override;
    HRESULT GetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD*) override { return DD_OK; }

    D3DLIGHT7 lights[128] = {};
    D3DMATERIAL7 material{};
    D3DMATRIX transforms[4] = {};
    D3DVIEWPORT7 viewport{};
    std::vector<D3DTLVERTEX> lastVertices;  // of the last DrawPrimitive with transformed vertices

private:
    void Log(const std::string& line) { calls.push_back(line); }
    ULONG refs_ = 1;
};
