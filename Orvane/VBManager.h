#pragma once
// Vertex buffers handed out by a small integer ID: a fixed table of slots
// searched as a ring, and thin wrappers to create, lock, draw and delete them.

#include "platform/d3d.h"

class CVBManager {
public:
    static constexpr int kSlots = 3096;

    CVBManager();
    ~CVBManager();
    CVBManager(const CVBManager&) = delete;
    CVBManager& operator=(const CVBManager&) = delete;

    // Holds a reference on each of the two (nothing happens when either is null).
    void Attach(IDirect3D7* d3d, IDirect3DDevice7* device);
    // The new buffer's ID, or -1.
    int CreateVB(WORD vertexCount, DWORD fvf, BYTE clip, DWORD flags);
    // The locked vertices (flags bit 0 read-only, bit 1 write-only), or null.
    void* GetPointerToVB(int id, DWORD flags);
    int ReleasePointerToVB(int id);
    int OptimizeVB(int id);
    int DrawIndexedTriangleVB(int id, DWORD start, DWORD vertexCount, WORD* indices, WORD indexCount);
    void DeleteVB(int id);
    void DeleteAll();
    void Release();

    int Count() const { return count_; }
    IDirect3DVertexBuffer7* Buffer(int id) const { return Valid(id) ? slots_[id] : nullptr; }

private:
    static bool Valid(int id) { return id >= 0 && id < kSlots; }

    IDirect3DDevice7* device_ = nullptr;
    IDirect3D7* d3d_ = nullptr;
    IDirect3DVertexBuffer7* slots_[kSlots] = {};
    int count_ = 0;
    int ring_ = 0;
};
