// Vertex buffer slots: creation starts its search just after the last buffer
// made, so IDs come back only after the ring has gone round.

#include "Orvane/VBManager.h"

#include "Orvane/Login.h"
#include "Orvane/Video3D.h"

CVBManager::CVBManager() = default;

CVBManager::~CVBManager() { Release(); }

// References are counted per pointer: passing the same object again changes nothing, and a new one
// is referenced before the old one is released.
void CVBManager::Attach(IDirect3D7* d3d, IDirect3DDevice7* device) {
    if (!d3d || !device) return;
    if (d3d != d3d_) {
        d3d->AddRef();
        if (d3d_) d3d_->Release();
        d3d_ = d3d;
    }
    if (device != device_) {
        device->AddRef();
        if (device_) device_->Release();
        device_ = device;
    }
}

int CVBManager::CreateVB(WORD vertexCount, DWORD fvf, BYTE clip, DWORD flags) {
    if (!d3d_) {  // a manager that was never attached cannot create anything
        LogPrintf("CVBManager::CreateVB : pD3D7\n");
        return -1;
    }
    // ring_ may equal kSlots after the last slot was handed out, so it is brought back into range
    // before it is used as an index.
    if (ring_ > kSlots - 1) ring_ = 0;
    int wraps = 0;
    // The search may start mid-table, so the first wrap only covers the tail. Allowing a second
    // wrap guarantees that each slot was examined before the table is declared full.
    while (slots_[ring_] && wraps < 2) {
        if (++ring_ > kSlots - 1) ring_ = 0, ++wraps;
    }
    if (wraps >= 2) {
        LogPrintf("CVBManager::CreateVB : Se excedio el maximo numero de VB simultaneos\n");
        return -1;
    }
    // The leading 16 is the structure size in bytes that Direct3D expects: four 32-bit fields.
    D3DVERTEXBUFFERDESC desc{16, 0, fvf, vertexCount};
    if (flags & 2) desc.dwCaps |= D3DVBCAPS_WRITEONLY;
    if (clip == 0) desc.dwCaps |= D3DVBCAPS_DONOTCLIP;
    // On a device other than the hardware transform and lighting one, the processor handles the
    // vertices, so the buffer is placed in system memory.
    if (!(Video3D.caps.deviceGUID == IID_IDirect3DTnLHalDevice)) desc.dwCaps |= D3DVBCAPS_SYSTEMMEMORY;
    // On failure ring_ does not move and the slot is left null, so the next call tries the same
    // slot again.
    if (FAILED(d3d_->CreateVertexBuffer(&desc, &slots_[ring_], 0))) {
        slots_[ring_] = nullptr;
        LogPrintf("CVBManager::CreateVB : Fallo de D3D creando nuevo vertex buffer\n");
        return -1;
    }
    ++count_;
    // Returns the slot just filled and steps past it, so a slot freed right afterwards is not
    // reused until the search comes round again.
    return ring_++;
}

// A non-null result leaves the buffer locked; pair it with ReleasePointerToVB before drawing from
// it. An empty slot returns null without a log line, unlike an invalid ID.
void* CVBManager::GetPointerToVB(int id, DWORD flags) {
    if (!d3d_) {
        LogPrintf("CVBManager::GetPointerToVB : pD3D7\n");
        return nullptr;
    }
    if (!Valid(id)) {
        LogPrintf("CVBManager::GetPointerToVB : ID no valido\n");
        return nullptr;
    }
    if (!slots_[id]) return nullptr;
    DWORD lock = DDLOCK_WAIT;
    if (flags & 1) lock |= DDLOCK_READONLY;
    if (flags & 2) lock |= DDLOCK_WRITEONLY;
    void* data = nullptr;
    if (FAILED(slots_[id]->Lock(lock, &data, nullptr))) {
        LogPrintf("CVBManager::GetPointerToVB : Fallo del Lock de D3D\n");
        return nullptr;
    }
    if (!data) LogPrintf("CVBManager::GetPointerToVB : D3D ha devuelto NULL\n");
    return data;
}

int CVBManager::ReleasePointerToVB(int id) {
    if (!Valid(id)) {
        LogPrintf("CVBManager::ReleasePointerToVB : ID no valido\n");
        return 0;
    }
    if (!slots_[id]) {
        LogPrintf("CVBManager::ReleasePointerToVB : NULL Pointer en el Array de Vertex Buffer\n");
        return 0;
    }
    if (FAILED(slots_[id]->Unlock())) {
        LogPrintf("CVBManager::ReleasePointerToVB : Fallo de D3D en Unlock\n");
        return 0;
    }
    return 1;
}

// Direct3D refuses to lock a buffer once it is optimized, so write the vertices and unlock it
// before calling this.
int CVBManager::OptimizeVB(int id) {
    if (!device_) {
        LogPrintf("CVBManager::OptimizeVB : pDevice3D7\n");
        return 0;
    }
    if (!Valid(id)) {
        LogPrintf("CVBManager::OptimizeVB : ID no valido\n");
        return 0;
    }
    if (!slots_[id]) {
        LogPrintf("CVBManager::OptimizeVB : NULL Pointer en el Array de Vertex Buffer\n");
        return 0;
    }
    if (FAILED(slots_[id]->Optimize(device_, 0))) {
        LogPrintf("CVBManager::OptimizeVB : Fallo\n");
        return 0;
    }
    return 1;
}

int CVBManager::DrawIndexedTriangleVB(int id, DWORD start, DWORD vertexCount, WORD* indices, WORD indexCount) {
    if (!Valid(id)) {
        LogPrintf("CVBManager::DrawIndexedTriangleVB : ID no valido\n");
        return 0;
    }
    if (!slots_[id]) {
        LogPrintf("CVBManager::DrawIndexedTriangleVB : NULL Pointer en el Array de Vertex Buffer\n");
        return 0;
    }
    if (!device_ || FAILED(device_->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, slots_[id], start, vertexCount, indices,
                                                          indexCount, 0))) {
        LogPrintf("CVBManager::DrawIndexedTriangleVB : Fallo llamando a DX\n");
        return 0;
    }
    return 1;
}

// Deleting an empty slot does nothing, so count_ drops only for a buffer that existed. DeleteAll
// relies on this when it walks the whole table.
void CVBManager::DeleteVB(int id) {
    if (!Valid(id)) {
        LogPrintf("CVBManager::DeleteVB : ID no valido\n");
        return;
    }
    if (!slots_[id]) return;
    slots_[id]->Release();
    slots_[id] = nullptr;
    --count_;
}

void CVBManager::DeleteAll() {
    for (int i = 0; i < kSlots; ++i) DeleteVB(i);
    count_ = 0;
}

// The buffers go first, while the manager still holds the Direct3D objects. Clearing the pointers
// makes a second call harmless, which matters because the destructor calls this too; CreateVB then
// fails until Attach is called again.
void CVBManager::Release() {
    DeleteAll();
    if (d3d_) d3d_->Release();
    d3d_ = nullptr;
    if (device_) device_->Release();
    device_ = nullptr;
}
