// Depth meshes: the grid of a depth image, flat cells merged into rectangles,
// the triangle budget, the mesh drawn into the Z-buffer, and the VCR cache:
// written whole, read back equal, and rebuilt whenever it is short, damaged or
// made from another depth image.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include "Orvane/Camera.h"
#include "Orvane/Video3D.h"
#include "client/services/settings.h"
#include "client/world/vectorize.h"
#include "client/world/zone.h"
#include "platform/byteorder.h"
#include "platform/files.h"
#include "platform/rand.h"
#include "room_fixture.h"

namespace {

// The width is widened to size_t before the multiplication, so the product is formed in that type
// and not in int.
std::vector<std::uint16_t> Constant(int width, int height, std::uint16_t value) {
    return std::vector<std::uint16_t>(static_cast<std::size_t>(width) * height, value);
}

// Depth values with no two neighbours on one plane.
std::vector<std::uint16_t> Rugged(int width, int height) {
    // Row by row, width values to a row; the image has no padding between rows.
    std::vector<std::uint16_t> depth(static_cast<std::size_t>(width) * height);
    // The seed is fixed, so each run gets the same image and a mesh or cache made from it can be
    // compared exactly.
    std::uint32_t seed = 12345;
    for (auto& d : depth) {
        // Unsigned arithmetic wraps at 32 bits by definition, which keeps the sequence the same on
        // every platform.
        seed = seed * 1103515245u + 12345u;
        // The upper 16 bits of the state are used, brought to 0..19999 and raised to 40000..59999,
        // which fits 16 bits without wrapping. The first state is 3554416254; shifted by 16 it
        // gives 54236, the remainder is 14236 and the depth 54236.
        d = static_cast<std::uint16_t>(40000 + (seed >> 16) % 20000);
    }
    return depth;
}

// Reads through the host's own path, not through the game's file calls. A file that cannot be
// opened gives an empty vector and no error, so callers compare or decode the result, or check it
// for emptiness.
std::vector<std::uint8_t> ReadHostFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives each test a camera, the vertex buffer manager and the cache folders. Build runs the same
// steps as a fresh mesh needs and leaves a cache file behind; Host turns the game's name for that
// file into one the standard library can open.
class DepthMeshTest : public RoomTest {
protected:
    void SetUp() override {
        RoomTest::SetUp();
        camera_ = world_->NewCamera(VECTOR{0, 100, -400}, VECTOR{0, 80, 0});
        ASSERT_NE(camera_, nullptr);
        camera_->Update();
        manager_ = render_->vertexBuffers;
        // CreateDirectoryA makes only the last folder of a path, so GFX has to exist before
        // GFX\VCR.
        ASSERT_TRUE(CreateDirectoryA("GFX", nullptr));
        ASSERT_TRUE(CreateDirectoryA("GFX\\VCR", nullptr));
    }
    // A mesh of the depth image built at the given cell size and budget.
    void Build(DepthMesh& mesh, const std::vector<std::uint16_t>& depth, int width, int height, int cell,
               int budget, const char* vcr) {
        // Must be set before MergeFlatCells runs. A test that compares primitive counts with a
        // mesh from here has to use the same distance.
        mesh.mergeDistance = 100.0f;
        ASSERT_TRUE(mesh.VectorizeDepthImage(manager_, camera_, depth.data(), width, height, cell, cell, budget));
        // The order is fixed: the grid first, then the merge that turns its cells into primitives,
        // then the buffer made from those primitives and, under the given name, the cache file.
        mesh.MergeFlatCells();
        mesh.BuildDepthMeshVB(vcr);
    }
    // Only the separators change; the case of the name is kept, which matters on a host whose file
    // names are case sensitive.
    std::filesystem::path Host(const char* name) const {
        std::string path = name;
        for (char& c : path)
            if (c == '\\') c = '/';
        return session_->folder().game() / path;
    }
    CAMERA* camera_ = nullptr;
    CVBManager* manager_ = nullptr;
};

TEST_F(DepthMeshTest, TheGridOfAScreenImage) {
    const auto depth = Constant(640, 480, 60000);
    DepthMesh mesh;
    ASSERT_TRUE(mesh.VectorizeDepthImage(manager_, camera_, depth.data(), 640, 480, 4, 4, 21835));
    EXPECT_EQ(mesh.cellsAcross, 160) << "639 / 4 = 159 remainder 3";
    // 479 / 4 = 119 remainder 3, so the last row of cells is only 3 pixels high, as the last
    // column is 3 wide.
    EXPECT_EQ(mesh.cellsDown, 120);
    // One node more than cells in each direction, because the cells share their corners.
    EXPECT_EQ(mesh.nodes.size(), 161u * 121u);
    EXPECT_EQ(mesh.cellCount, 160 * 120);
    EXPECT_EQ(mesh.flatCount, mesh.cellCount) << "a plane square to the view";
    // With 161 nodes to a row, node 160 is the right end of the top row.
    EXPECT_EQ(mesh.nodes[160].state, 1) << "an edge node";
    // Refused: no manager, no camera, no data, a bad size.
    DepthMesh other;
    // Each call spoils one argument and keeps the others valid, so a refusal can only come from
    // that argument. A width of 1 leaves no span between pixels to divide into cells, and a cell
    // width of 0 cannot divide one.
    EXPECT_FALSE(other.VectorizeDepthImage(nullptr, camera_, depth.data(), 640, 480, 4, 4, 100));
    EXPECT_FALSE(other.VectorizeDepthImage(manager_, nullptr, depth.data(), 640, 480, 4, 4, 100));
    EXPECT_FALSE(other.VectorizeDepthImage(manager_, camera_, nullptr, 640, 480, 4, 4, 100));
    EXPECT_FALSE(other.VectorizeDepthImage(manager_, camera_, depth.data(), 1, 480, 4, 4, 100));
    EXPECT_FALSE(other.VectorizeDepthImage(manager_, camera_, depth.data(), 640, 480, 0, 4, 100));
}

TEST_F(DepthMeshTest, AFlatImageBecomesOneRectangleThatFillsTheZBuffer) {
    const auto depth = Constant(640, 480, 52000);
    DepthMesh mesh;
    mesh.mergeDistance = 100.0f;
    ASSERT_TRUE(mesh.VectorizeDepthImage(manager_, camera_, depth.data(), 640, 480, 4, 4, 21835));
    mesh.MergeFlatCells();
    EXPECT_EQ(mesh.primitiveCount, 1) << "grown alternately right and down to the whole grid";
    EXPECT_EQ(mesh.mergedCells, mesh.cellCount);
    mesh.BuildDepthMeshVB(nullptr);
    // One rectangle is four corners and two triangles, hence 4 vertices and 6 indices.
    EXPECT_EQ(mesh.vertexCount, 4u);
    EXPECT_EQ(mesh.indexCount, 6);
    // The buffer starts at the far value, so a pixel the rectangle fails to cover cannot pass for
    // 52000.
    Video3D.ClearZBuffer(1.0f);
    mesh.RenderZoneDepthMesh();
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    ASSERT_TRUE(SUCCEEDED(Video3D.zBuffer->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr)));
    int wrong = 0;
    // Rows are found through lPitch and not through twice the width, since a surface may pad its
    // rows. Each pixel that differs adds 1 to the count.
    for (DWORD y = 0; y < desc.dwHeight; ++y)
        for (DWORD x = 0; x < desc.dwWidth; ++x)
            wrong += plat::LoadU16(static_cast<const BYTE*>(desc.lpSurface) + y * desc.lPitch + 2 * x) != 52000;
    Video3D.zBuffer->Unlock(nullptr);
    // Equality is exact: the depth must survive the way from 16 bits to a vertex and back without
    // rounding, including the last row and column.
    EXPECT_EQ(wrong, 0);
}

TEST_F(DepthMeshTest, VerticesAreSharedAndTheBudgetCoarsensTheGrid) {
    const auto depth = Rugged(640, 480);
    DepthMesh mesh;
    // Cells of 10 pixels give 64 x 48 = 3072 cells, or 6144 triangles if none merge, well over the
    // 2000 allowed. Without merging, 17 pixels still give 38 x 29 = 1102 cells and 2204 triangles,
    // and 18 pixels are the first to fit: 36 x 27 = 972 cells and 1944 triangles.
    Build(mesh, depth, 640, 480, 10, 2000, "GFX\\VCR\\RUGGED0q7.VCR");
    EXPECT_GE(mesh.cellWidth, 11) << "re-vectorised one pixel coarser at a time";
    EXPECT_EQ(mesh.cellWidth, mesh.cellHeight);
    EXPECT_LE(mesh.indexCount / 3, 2000);
    const std::vector<std::uint8_t> file = ReadHostFile(Host("GFX\\VCR\\RUGGED0q7.VCR"));
    VcrContents written;
    const char* why = "";
    ASSERT_TRUE(DecodeVcr(file.data(), file.size(), &written, &why)) << why;
    ASSERT_EQ(written.vertices.size(), mesh.vertexCount);
    EXPECT_EQ(written.indices, mesh.Indices());
    EXPECT_EQ(written.cellWidth, mesh.cellWidth);
    // Keyed by x and y alone, so a corner written twice is caught even if its two copies differ in
    // depth.
    std::set<std::pair<float, float>> positions;
    for (const DepthMeshVertex& v : written.vertices)
        EXPECT_TRUE(positions.insert({v.x, v.y}).second) << "stored once: " << v.x << "," << v.y;
    // A coarser grid would have fitted too; one pixel less would not.
    DepthMesh finer;
    // The same distance as in Build; with another one the two primitive counts would not be
    // comparable.
    finer.mergeDistance = 100.0f;
    ASSERT_TRUE(finer.VectorizeDepthImage(manager_, camera_, depth.data(), 640, 480, mesh.cellWidth - 1,
                                          mesh.cellHeight - 1, 2000));
    finer.MergeFlatCells();
    // Each primitive is two triangles, so this is the finer grid's triangle count held against the
    // same budget.
    EXPECT_GT(finer.primitiveCount * 2, 2000);
}

TEST_F(DepthMeshTest, TheVcrFileIsWrittenWholeAndReadBackEqual) {
    const auto depth = Rugged(96, 64);
    DepthMesh built;
    Build(built, depth, 96, 64, 4, 21835, "GFX\\VCR\\SALA0q1.VCR");
    ASSERT_GT(built.vertexCount, 0u);
    EXPECT_TRUE(std::filesystem::exists(Host("GFX\\VCR\\SALA0q1.VCR")));
    // No temporary file may be left beside the finished cache.
    EXPECT_FALSE(std::filesystem::exists(Host("GFX\\VCR\\SALA0q1.VCR.tmp")));
    DepthMesh read;
    // The depth image and its size are passed along with the name because the cache is accepted
    // only for the image it was made from.
    ASSERT_TRUE(read.LoadDepthMeshVCR(manager_, "GFX\\VCR\\SALA0q1.VCR", depth.data(), 96, 64));
    EXPECT_EQ(read.vertexCount, built.vertexCount);
    EXPECT_EQ(read.Indices(), built.Indices());
    EXPECT_EQ(read.cellWidth, 4);
    EXPECT_FLOAT_EQ(read.flatnessCosine, built.flatnessCosine);
    // Both draw the same depth.
    const auto drawn = [](DepthMesh& mesh) {
        Video3D.ClearZBuffer(1.0f);
        mesh.RenderZoneDepthMesh();
        std::vector<std::uint16_t> out;
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof desc;
        // A failed lock returns an empty vector, which the size check on the first drawing turns
        // into a failure; otherwise two empty results would compare equal.
        if (FAILED(Video3D.zBuffer->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr))) return out;
        // Only the top left 96 x 64 pixels are read, the size of the depth image.
        for (DWORD y = 0; y < 64; ++y)
            for (DWORD x = 0; x < 96; ++x)
                out.push_back(plat::LoadU16(static_cast<const BYTE*>(desc.lpSurface) + y * desc.lPitch + 2 * x));
        Video3D.zBuffer->Unlock(nullptr);
        return out;
    };
    const std::vector<std::uint16_t> a = drawn(built);
    ASSERT_EQ(a.size(), 96u * 64u);
    EXPECT_TRUE(a == drawn(read));
    // Column 12 and row 8 are both multiples of the 4 pixel cell, so this pixel is a grid node and
    // is not interpolated between others.
    EXPECT_EQ(a[8 * 96 + 12], depth[8 * 96 + 12]) << "a vertex's own pixel";
    // A cache made from another depth image is not used.
    auto changed = depth;
    // Pixel 500 is column 20 of row 5 (5 * 96 + 20). Row 5 is not a multiple of 4, so the pixel is
    // no grid node, and the change is a single unit: the match must cover the whole image and not
    // just the nodes.
    changed[500] ^= 1;
    DepthMesh stale;
    EXPECT_FALSE(stale.LoadDepthMeshVCR(manager_, "GFX\\VCR\\SALA0q1.VCR", changed.data(), 96, 64));
    // 64 x 96 has as many pixels as 96 x 64 and the data is the same, so only the stored size can
    // tell them apart.
    EXPECT_FALSE(stale.LoadDepthMeshVCR(manager_, "GFX\\VCR\\SALA0q1.VCR", depth.data(), 64, 96));
    EXPECT_FALSE(stale.LoadDepthMeshVCR(manager_, "GFX\\VCR\\NONE0q1.VCR", depth.data(), 96, 64));
    EXPECT_FALSE(stale.LoadDepthMeshVCR(nullptr, "GFX\\VCR\\SALA0q1.VCR", depth.data(), 96, 64));
    // After all the refusals the mesh still holds no vertex buffer.
    EXPECT_EQ(stale.vertexBuffer, -1);

    // Cut at every byte, the cache is never used.
    const std::vector<std::uint8_t> whole = ReadHostFile(Host("GFX\\VCR\\SALA0q1.VCR"));
    VcrContents contents;
    ASSERT_TRUE(DecodeVcr(whole.data(), whole.size(), &contents, nullptr));
    // Covers each length from 0 up to one byte short of the whole file, both in the decoder alone
    // and through the loader.
    for (std::size_t n = 0; n < whole.size(); ++n) {
        EXPECT_FALSE(DecodeVcr(whole.data(), n, &contents, nullptr)) << n;
        // The stream is a temporary, destroyed at the end of the statement; that flushes and
        // closes the file before LoadDepthMeshVCR opens it.
        std::ofstream(Host("GFX\\VCR\\CUT0q1.VCR"), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(whole.data()), static_cast<std::streamsize>(n));
        DepthMesh cut;
        ASSERT_FALSE(cut.LoadDepthMeshVCR(manager_, "GFX\\VCR\\CUT0q1.VCR", depth.data(), 96, 64)) << n;
    }
}

TEST_F(DepthMeshTest, HostileCachesAreRefused) {
    VcrContents good;
    good.flatnessCosine = 0.9f;
    good.cellWidth = good.cellHeight = 4;
    good.vertices = {{0, 0, 0.5f}, {8, 0, 0.5f}, {8, 8, 0.5f}, {0, 8, 0.5f}};
    // Six indices make one quad: the triangles 0, 1, 2 and 3, 0, 2, which share the diagonal from
    // 0 to 2.
    good.indices = {0, 1, 2, 3, 0, 2};
    good.depthWidth = 8, good.depthHeight = 8;
    const std::vector<std::uint8_t> bytes = EncodeVcr(good);
    VcrContents out;
    // The undamaged bytes have to decode first, or the refusals below would prove nothing.
    ASSERT_TRUE(DecodeVcr(bytes.data(), bytes.size(), &out, nullptr));
    EXPECT_EQ(out.indices, good.indices);
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
    };
    // The offset and value are captured by copy, since the returned function runs long after this
    // call has ended.
    const auto u32 = [](std::size_t at, std::uint32_t v) {
        return [at, v](std::vector<std::uint8_t>& b) { plat::StoreU32(b.data() + at, v); };
    };
    // The cosine is at byte 0, the cell sizes at 4 and 8, the vertex count at 12 and the vertices,
    // 12 bytes each, from 16. Four of them put the index count at 64; its own 4 bytes and six
    // 16-bit indices put the stamp at 80. These offsets hold only for the four vertices and six
    // indices above.
    const std::size_t indexAt = 16 + 12 * 4, stampAt = indexAt + 4 + 12;
    // Each case breaks one rule. Offset 16 + 8 is the depth of the first vertex and 16 + 12 the x
    // of the second; 12.5 lies beyond the width of 8 plus one cell of 4. Index 4 is the first
    // invalid one, as four vertices allow 0 to 3.
    const Case cases[] = {
        {"vertex count past the file", u32(12, 5)},
        {"vertex count of 4 billion", u32(12, 0xFFFFFFFFu)},
        {"index count past the file", u32(indexAt, 12)},
        {"index count not whole quads", [&](auto& b) {
             plat::StoreU32(b.data() + indexAt, 3);
             // The last three indices, 6 bytes, are removed as well, so the file is as long as its
             // count of 3 says and only the broken quad is left to object to.
             b.erase(b.begin() + static_cast<long>(indexAt + 4 + 6), b.begin() + static_cast<long>(indexAt + 4 + 12));
         }},
        {"an index past the vertices", [&](auto& b) { plat::StoreU16(b.data() + indexAt + 4 + 2, 4); }},
        {"a vertex a cell past the image", [](auto& b) { plat::StoreF32(b.data() + 16 + 12, 12.5f); }},
        {"a vertex left of the image", [](auto& b) { plat::StoreF32(b.data() + 16 + 12, -1.0f); }},
        {"a depth beyond 1", [](auto& b) { plat::StoreF32(b.data() + 16 + 8, 1.5f); }},
        {"a NaN depth", [](auto& b) { plat::StoreF32(b.data() + 16 + 8, std::nanf("")); }},
        {"a NaN cosine", [](auto& b) { plat::StoreF32(b.data(), std::nanf("")); }},
        {"cells of 0 pixels", u32(4, 0)},
        {"cells wider than the image", u32(8, 9)},
        {"no stamp", [&](auto& b) { b[stampAt] = 'X'; }},
        {"an image of 100000 pixels", u32(stampAt + 4, 100000)},
        {"a byte too many", [](auto& b) { b.push_back(0); }},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> damaged = bytes;
        c.damage(damaged);
        // Set back to null for each case, so a reason left by an earlier one cannot satisfy the
        // check.
        const char* why = nullptr;
        EXPECT_FALSE(DecodeVcr(damaged.data(), damaged.size(), &out, &why)) << c.what;
        EXPECT_NE(why, nullptr) << c.what;
    }
}

// The room's cameras get their meshes while the room loads; their caches are
// written then and read by the next load; a damaged cache is rebuilt and
// written again, whole.
TEST_F(DepthMeshTest, ARoomBuildsItsMeshesOnceAndRebuildsADamagedCache) {
    Install(SampleRoomText("CELDA_A"));
    AlternativeDepth = 1;
    ZONE* z = Load("CELDA_A");
    ASSERT_EQ(TakeErrorBoxes(), std::vector<std::string>{});
    for (int c = 0; c < 2; ++c) {
        ASSERT_NE(z->depthMesh[c], nullptr) << c;
        EXPECT_GT(z->depthMesh[c]->indexCount, 0) << c;
        EXPECT_NE(z->depthBlock[c], nullptr) << c;
        EXPECT_EQ(z->packedDepth[c], nullptr) << c;
    }
    // Kept packed, a camera's mesh is made the first time the camera is shown.
    Unload();
    // In this mode loading the room leaves the depth packed and makes no mesh until a camera's
    // images are asked for.
    ImageLoadMode = DepthLoadMode = 2;
    z = Load("CELDA_A");
    EXPECT_EQ(z->depthMesh[1], nullptr);
    EXPECT_NE(z->packedDepth[1], nullptr);
    // The camera is chosen first, because LoadZoneCameraImages works on the current one. It
    // unpacks the depth, gives up the packed copy and makes the mesh.
    z->SetZoneCamera(1);
    z->LoadZoneCameraImages();
    ASSERT_NE(z->depthMesh[1], nullptr);
    EXPECT_GT(z->depthMesh[1]->indexCount, 0);
    EXPECT_EQ(z->packedDepth[1], nullptr);
    EXPECT_EQ(z->depthMesh[0], nullptr) << "camera A not shown yet";
    const auto cache = Host("GFX\\VCR\\CELDA_A1q1.VCR");
    const std::vector<std::uint8_t> written = ReadHostFile(cache);
    // Needed before the cuts below too: on an empty file, size() - 1 would wrap to a huge length.
    ASSERT_FALSE(written.empty());
    Unload();
    ImageLoadMode = DepthLoadMode = 1;
    // An empty file, one cut a single byte into the first vertex (the vertices begin at 16), one
    // cut in half and one that lacks just its last byte.
    for (const std::size_t cut : {std::size_t{0}, std::size_t{17}, written.size() / 2, written.size() - 1}) {
        // The file is whole again at the start of each round, because the round before had it
        // rebuilt; that is what makes each resize a cut.
        std::filesystem::resize_file(cache, cut);
        ZONE* again = Load("CELDA_A");
        ASSERT_NE(again->depthMesh[1], nullptr);
        EXPECT_GT(again->depthMesh[1]->indexCount, 0) << cut;
        // Byte for byte equality also requires that building from the same depth image gives the
        // same result each time.
        EXPECT_TRUE(ReadHostFile(cache) == written) << "rebuilt and written whole after a cut at " << cut;
        Unload();
    }
}

}  // namespace
