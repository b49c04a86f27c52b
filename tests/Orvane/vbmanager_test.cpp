// Vertex buffer IDs: the ring of slots, a full table, bad IDs, locking and
// indexed drawing through the device.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Orvane/VBManager.h"
#include "d3d_recorder.h"
#include "debug_log.h"
#include "game_folder.h"

namespace {

// Buffers are created through a real IDirect3D7, but drawing goes to a RecordingDevice, so a test
// can read the draw calls back as text or make them fail.
class VBManager : public ::testing::Test {
protected:
    void SetUp() override {
        plat::InstallSoftwareDevice();
        void* out = nullptr;
        ASSERT_EQ(DirectDrawCreateEx(nullptr, &out, IID_IDirectDraw7, nullptr), DD_OK);
        dd_ = static_cast<IDirectDraw7*>(out);
        ASSERT_EQ(dd_->QueryInterface(IID_IDirect3D7, &out), DD_OK);
        d3d_ = static_cast<IDirect3D7*>(out);
        manager_.Attach(d3d_, &device_);
        // Starts the log afresh, so the messages a test finds come from its own calls.
        FreshDebugLog();
    }
    void TearDown() override {
        // The manager goes first because its buffers were created through d3d_; the interfaces
        // then follow in the reverse order of their creation.
        manager_.Release();
        d3d_->Release();
        dd_->Release();
    }
    TempGameFolder folder_;
    IDirectDraw7* dd_ = nullptr;
    IDirect3D7* d3d_ = nullptr;
    RecordingDevice device_;
    CVBManager manager_;
};

TEST_F(VBManager, IdsFollowTheRing) {
    EXPECT_EQ(manager_.CreateVB(3, D3DFVF_TLVERTEX, 0, 0), 0);
    EXPECT_EQ(manager_.CreateVB(3, D3DFVF_TLVERTEX, 0, 0), 1);
    manager_.DeleteVB(0);
    EXPECT_EQ(manager_.CreateVB(3, D3DFVF_TLVERTEX, 0, 0), 2);  // 0 comes back only after the ring
    // Counts live buffers, not IDs handed out: three were created and one deleted.
    EXPECT_EQ(manager_.Count(), 2);
    D3DVERTEXBUFFERDESC desc{};
    manager_.Buffer(2)->GetVertexBufferDesc(&desc);
    EXPECT_EQ(desc.dwCaps, D3DVBCAPS_DONOTCLIP | D3DVBCAPS_SYSTEMMEMORY);
}

TEST_F(VBManager, AFullTableRefusesAndAFreedSlotIsFoundAfterTheWrap) {
    // A new manager hands out its IDs in order from 0, so this loop takes every slot.
    for (int i = 0; i < CVBManager::kSlots; ++i) ASSERT_EQ(manager_.CreateVB(1, D3DFVF_TLVERTEX, 1, 0), i);
    EXPECT_EQ(manager_.CreateVB(1, D3DFVF_TLVERTEX, 1, 0), -1);
    EXPECT_NE(ReadDebugLog().find("CVBManager::CreateVB : Se excedio el maximo numero de VB simultaneos\n"),
              std::string::npos);
    manager_.DeleteVB(5);
    // Slot 5 is the only free one, so the search has to run past the last slot and start again at
    // 0 to reach it.
    EXPECT_EQ(manager_.CreateVB(1, D3DFVF_TLVERTEX, 1, 0), 5);
    manager_.DeleteAll();
    EXPECT_EQ(manager_.Count(), 0);
}

TEST_F(VBManager, BadIdsAreRefusedByEveryOperation) {
    WORD indices[3] = {0, 1, 2};
    // kSlots is the first number past the table, and -1 is what CreateVB returns on failure, so a
    // failed ID passed on by a caller is refused too.
    for (int id : {CVBManager::kSlots, -1}) {
        // Without a fresh log the messages of the first ID would also satisfy the checks for the
        // second.
        FreshDebugLog();
        EXPECT_EQ(manager_.GetPointerToVB(id, 0), nullptr);
        EXPECT_EQ(manager_.ReleasePointerToVB(id), 0);
        EXPECT_EQ(manager_.OptimizeVB(id), 0);
        EXPECT_EQ(manager_.DrawIndexedTriangleVB(id, 0, 3, indices, 3), 0);
        manager_.DeleteVB(id);
        const std::string log = ReadDebugLog();
        for (const char* op : {"GetPointerToVB", "ReleasePointerToVB", "OptimizeVB", "DrawIndexedTriangleVB", "DeleteVB"})
            EXPECT_NE(log.find(std::string("CVBManager::") + op + " : ID no valido\n"), std::string::npos) << op;
    }
    // An empty slot.
    EXPECT_EQ(manager_.GetPointerToVB(7, 0), nullptr);
    EXPECT_EQ(manager_.ReleasePointerToVB(7), 0);
    // An ID within range but without a buffer gets a message of its own, different from the one
    // for a bad ID.
    EXPECT_NE(ReadDebugLog().find("NULL Pointer en el Array de Vertex Buffer"), std::string::npos);
}

TEST_F(VBManager, LockFillDrawAndDeviceFailure) {
    const int id = manager_.CreateVB(4, D3DFVF_TLVERTEX, 0, 2);
    ASSERT_EQ(id, 0);
    auto* v = static_cast<D3DTLVERTEX*>(manager_.GetPointerToVB(id, 2));
    ASSERT_NE(v, nullptr);
    // Vertex 3 is the last of the four, so the write touches the far end of the locked memory.
    v[3].sx = 5.0f;
    EXPECT_EQ(manager_.GetPointerToVB(id, 0), nullptr);  // already locked
    EXPECT_NE(ReadDebugLog().find("Fallo del Lock de D3D"), std::string::npos);
    EXPECT_EQ(manager_.ReleasePointerToVB(id), 1);
    // Two triangles that share the edge between vertices 1 and 2, so six indices need only four
    // vertices.
    WORD indices[6] = {0, 1, 2, 1, 3, 2};
    // Drops whatever was recorded so far, so the next Take holds the draw alone.
    device_.Take();
    EXPECT_EQ(manager_.DrawIndexedTriangleVB(id, 0, 4, indices, 6), 1);
    EXPECT_EQ(device_.Take(), (std::vector<std::string>{"DRAWINDEXEDVB 4 0 6"}));
    device_.failWith = DDERR_GENERIC;
    EXPECT_EQ(manager_.DrawIndexedTriangleVB(id, 0, 4, indices, 6), 0);
    EXPECT_NE(ReadDebugLog().find("CVBManager::DrawIndexedTriangleVB : Fallo llamando a DX\n"), std::string::npos);
    // Comes last because nothing after it could fill the buffer again.
    EXPECT_EQ(manager_.OptimizeVB(id), 1);
    EXPECT_EQ(manager_.GetPointerToVB(id, 0), nullptr);  // optimised buffers cannot be locked
}

}  // namespace
