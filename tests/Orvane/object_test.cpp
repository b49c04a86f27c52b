#include "Orvane/Object.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Orvane/Login.h"
#include "Orvane/Material.h"
#include "Orvane/Memory.h"
#include "Orvane/String.h"
#include "debug_log.h"
#include "game_folder.h"

namespace {

// A mesh of faceCount triangles over three shared vertices, face i using material
// materialOf(i).
template <class MaterialOf>
void FillFan(OBJECT& mesh, int faceCount, MaterialOf materialOf) {
    ASSERT_EQ(mesh.Alloc(3, faceCount), 1);
    mesh.AddVertex(0, 0, 0);
    mesh.AddVertex(1, 0, 0);
    mesh.AddVertex(0, 0, 1);
    for (int i = 0; i < faceCount; ++i) mesh.AddFace(0, 1, 2)->material = static_cast<std::uint8_t>(materialOf(i));
}

// A unit quad in the x-z plane at height y: two faces sharing the diagonal 0-2,
// both facing up.
void FillQuad(OBJECT& mesh, float y) {
    ASSERT_EQ(mesh.Alloc(4, 2), 1);
    mesh.AddVertex(0, y, 0);
    mesh.AddVertex(0, y, 1);
    mesh.AddVertex(1, y, 1);
    mesh.AddVertex(1, y, 0);
    mesh.AddFace(0, 1, 2);
    mesh.AddFace(0, 2, 3);
}

void SetUV(MeshFace& f, float u0, float v0, float u1, float v1, float u2, float v2) {
    const float uv[3][2] = {{u0, v0}, {u1, v1}, {u2, v2}};
    std::memcpy(f.uv, uv, sizeof uv);
}

}  // namespace

TEST(Mesh, SubObjectsByMaterialAndRunLength) {
    TempGameFolder folder;
    FreshDebugLog();
    const struct {
        int faces;
        int materials;  // face i uses material (materials - 1 - i % materials)
        int expectedSlots;
        int lastSlotFaces;
        bool prepared;
        unsigned options;
    } cases[] = {
        {21745, 1, 1, 21745, true, 4},
        {21746, 1, 2, 1, true, 4},   // 21745 faces and 1 face, same material
        {17, 17, 16, 1, false, 5},   // one material too many: stops after 16
        {34, 2, 2, 17, true, 5},     // sorted into two runs
        {34, 2, 16, 1, false, 4},    // unsorted: a run per face, too many
    };
    for (const auto& c : cases) {
        OBJECT mesh;
        FillFan(mesh, c.faces, [&](int i) { return c.materials - 1 - i % c.materials; });
        CStaticObj::Done(mesh, c.options);
        SCOPED_TRACE(c.faces);
        ASSERT_EQ(mesh.subObjectCount, c.expectedSlots);
        EXPECT_EQ(mesh.prepared, c.prepared ? 1 : 0);
        EXPECT_EQ(mesh.transformed.Get() != nullptr, c.prepared);
        const TextureSlot& last = mesh.slots[c.expectedSlots - 1];
        EXPECT_EQ(last.endFace - last.firstFace, c.lastSlotFaces);
        for (int s = 0; s < mesh.subObjectCount; ++s) {
            const TextureSlot& slot = mesh.slots[s];
            EXPECT_EQ(slot.indexCount, 3 * (slot.endFace - slot.firstFace));
            for (int f = slot.firstFace; f < slot.endFace; ++f) ASSERT_EQ(mesh.faces[f].material, slot.materialNumber);
        }
    }
    EXPECT_NE(ReadDebugLog().find("ERROR: Superado numero maximo de sub/objects"), std::string::npos);
}

// Two materials over a quad whose corners 0 and 2 are shared: with duplication each
// distinct (position, normal, u, v) is one vertex per sub-object, and the index
// lists point into the whole new array.
TEST(Mesh, VertexDuplication) {
    TempGameFolder folder;
    FreshDebugLog();
    const struct {
        float secondU;  // u that face 1 gives vertex 0
        int material1;
        int vertices;
    } cases[] = {
        {0.0f, 0, 4},  // same u, v: the shared corners stay shared
        {0.5f, 0, 5},  // vertex 0 differs between the faces
        {0.0f, 1, 6},  // two sub-objects never share
    };
    for (const auto& c : cases) {
        OBJECT mesh;
        FillQuad(mesh, 0);
        SetUV(mesh.faces[0], 0, 0, 0, 1, 1, 1);
        SetUV(mesh.faces[1], c.secondU, 0, 1, 1, 1, 0);
        mesh.faces[1].material = static_cast<std::uint8_t>(c.material1);
        CStaticObj::Done(mesh, 2 | 4);
        SCOPED_TRACE(c.vertices);
        ASSERT_EQ(mesh.prepared, 1);
        EXPECT_EQ(mesh.vertexCount, c.vertices);
        const TextureSlot& tail = mesh.slots[mesh.subObjectCount - 1];
        for (int i = 0; i < tail.indexCount; ++i) {
            EXPECT_GE(tail.indices[i], tail.firstVertex);
            EXPECT_LT(tail.indices[i], tail.firstVertex + tail.vertexCount);
        }
        // Faces now point at the new vertices, which carry the face's u, v.
        EXPECT_EQ(mesh.faces[1].corner[0]->u, c.secondU);
        EXPECT_EQ(mesh.faces[1].corner[0], &mesh.vertices[tail.indices[tail.indexCount - 3]]);
    }
    EXPECT_NE(ReadDebugLog().find("\nVertices despues de duplicar 6\n"), std::string::npos);
}

TEST(Mesh, WithoutDuplicationTheLastFaceSetsUV) {
    OBJECT mesh;
    FillQuad(mesh, 0);
    SetUV(mesh.faces[0], 0.25f, 0, 0, 1, 1, 1);
    SetUV(mesh.faces[1], 0.75f, 0, 1, 1, 1, 0);
    CStaticObj::Done(mesh, 4);
    EXPECT_EQ(mesh.vertices[0].u, 0.75f);
    EXPECT_EQ(mesh.slots[0].firstVertex, 0);
    EXPECT_EQ(mesh.slots[0].vertexCount, 4);
    const std::uint16_t expected[] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(mesh.slots[0].indices[i], expected[i]);
}

TEST(Mesh, HeightQueries) {
    OBJECT floor;
    FillQuad(floor, 2);
    floor.worldMatrix.SetTranslation({0, 5, 0});
    HeightHit hit{};
    EXPECT_FLOAT_EQ(floor.GetHeightAt(0.5f, 0.25f, &hit), 7.0f);
    EXPECT_EQ(hit.face, &floor.faces[1]);
    EXPECT_FLOAT_EQ(hit.normal.y, 1.0f);
    EXPECT_FLOAT_EQ(floor.GetHeightAt(1.0f, 1.0f, nullptr), 7.0f);  // on an edge counts
    hit.face = nullptr;
    EXPECT_EQ(floor.GetHeightAt(3, 3, &hit), kNoHeight);
    EXPECT_EQ(hit.face, nullptr);  // not written

    // A vertical face (plane b = 0) under the point is still the first face found.
    OBJECT wall;
    ASSERT_EQ(wall.Alloc(3, 1), 1);
    wall.AddVertex(0, 0, 0);
    wall.AddVertex(0, 1, 1);
    wall.AddVertex(0, 0, 1);
    wall.AddFace(0, 1, 2);
    EXPECT_EQ(wall.GetHeightAt(0, 0.5f, &hit), kNoHeight);
    EXPECT_EQ(hit.face, &wall.faces[0]);

    // Two stacked floors: the first in face order against the highest.
    OBJECT stack;
    ASSERT_EQ(stack.Alloc(6, 2), 1);
    for (float y : {1.0f, 4.0f}) {
        stack.AddVertex(0, y, 0);
        stack.AddVertex(0, y, 2);
        stack.AddVertex(2, y, 0);
    }
    stack.AddFace(0, 1, 2);
    stack.AddFace(3, 4, 5);
    EXPECT_FLOAT_EQ(stack.GetHeightAt(0.5f, 0.5f, nullptr), 1.0f);
    EXPECT_FLOAT_EQ(stack.GetMaxHeightAt(0.5f, 0.5f, &hit), 4.0f);
    EXPECT_EQ(hit.face, &stack.faces[1]);
}

// Copies share the transformed vertices and the index lists; whichever goes last
// frees them, exactly once.
TEST(Mesh, CloneSharesAndLastDeleteFrees) {
    TempGameFolder folder;
    FreshDebugLog();
    LogPrintf("\n");  // the log's first message allocates its file name
    // Keeps the library's material 0 from leaving the library with the last mesh.
    const SmartPtr<MATERIAL> keep = DefaultMatLibPtr->slots[0];
    const std::size_t blocks = MemBlocksInUse();
    OBJECT* mesh = MemNew<OBJECT>("test", __LINE__);
    mesh->name = StrDup("Box01");
    FillQuad(*mesh, 0);
    CStaticObj::Done(*mesh, 4);
    OBJECT* copy = mesh->Clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(mesh->transformed.Count(), 2u);
    EXPECT_EQ(copy->slots[0].indices, mesh->slots[0].indices);
    EXPECT_EQ(copy->faces[1].corner[2], &copy->vertices[3]);  // re-pointed to its own vertices
    EXPECT_STREQ(copy->name, "Box01");

    MemDelete(mesh);
    EXPECT_EQ(copy->slots[0].indices[5], 3);  // still allocated
    MemDelete(copy);
    EXPECT_EQ(MemBlocksInUse(), blocks);
}

TEST(Mesh, AppendsStayInsideTheArrays) {
    OBJECT mesh;
    ASSERT_EQ(mesh.Alloc(3, 1), 1);
    for (int i = 0; i < 3; ++i) EXPECT_NE(mesh.AddVertex(0, 0, static_cast<float>(i)), nullptr);
    EXPECT_EQ(mesh.AddVertex(0, 0, 0), nullptr);
    EXPECT_EQ(mesh.AddFace(0, 1, 3), nullptr);  // no vertex 3
    EXPECT_EQ(mesh.AddFace(0, -1, 2), nullptr);
    EXPECT_NE(mesh.AddFace(0, 1, 2), nullptr);
    EXPECT_EQ(mesh.AddFace(0, 1, 2), nullptr);
    EXPECT_EQ(mesh.faceCount, 1);
    EXPECT_EQ(mesh.Alloc(-1, 2), 0);
    EXPECT_EQ(mesh.Alloc(70000, 2), 0);  // indexes are 16-bit

    mesh.SetEmissive(COLOR(1, 0.5f, 0.25f, 1));
    EXPECT_FLOAT_EQ(mesh.emissive.r, 255.0f);
    EXPECT_FLOAT_EQ(mesh.emissive.g, 127.5f);
    EXPECT_FLOAT_EQ(mesh.emissive.b, 63.75f);
}
