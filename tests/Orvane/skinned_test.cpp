#include "Orvane/SkinnedComplex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Orvane/ComplexQln.h"
#include "Orvane/Material.h"
#include "Orvane/Memory.h"
#include "Orvane/World.h"
#include "platform/d3d.h"
#include "qln_fixtures.h"

namespace {

constexpr int kBonesInScene = 12;  // the bones of the scene's characters

struct SkinScene {
    SkinScene() {
        world.materialLibrary = MemNew<MATLIB>("test", __LINE__);
        saved = FrameState;
        FrameState.viewProj = MATRIX();
        FrameState.halfWidth = FrameState.halfHeight = 1.0f;
        FrameState.centreX = FrameState.centreY = 0.0f;
    }
    ~SkinScene() {
        for (SKINNEDCOMPLEX* c : models) MemDelete(c);
        world.Delete();
        FrameState = saved;
    }
    // A skinned model loaded from a written file; null when the load fails.
    SKINNEDCOMPLEX* Load(const qln::Model& model) {
        const std::string name = "MODEL" + std::to_string(models.size()) + ".QLN";
        WriteQln(name, model);
        auto* c = MemNew<SKINNEDCOMPLEX>("test", __LINE__);
        if (!c->Load(name.c_str(), 0)) {
            MemDelete(c);
            return nullptr;
        }
        models.push_back(c);
        return c;
    }
    // Holds a one-frame animation whose track i turns about Z by angles[i].
    void Pose(SKINNEDCOMPLEX* c, std::vector<float> angles) {
        qln::Model m;
        m.animationOnly = true;
        for (std::size_t i = 0; i < angles.size(); ++i) {
            qln::Object o;
            o.name = "BONE" + std::to_string(i);
            o.keys.push_back({{0, 0, std::sin(angles[i] / 2), std::cos(angles[i] / 2)}, {0, i ? 1.0f : 0.0f, 0}});
            m.objects.push_back(o);
        }
        const std::string name = "POSE" + std::to_string(poses++) + ".QLN";
        WriteQln(name, m);
        ANIMATION* a = LoadQLNAnimation(&world, name.c_str());
        ASSERT_NE(a, nullptr);
        // Held on its frame: no blend from the previous pose, no clock.
        AnimState& state = *c->animState;
        state.animation = state.target = a;
        state.frameA = state.frameB = 0;
        state.fraction = 0.0f;
        state.playState = 2;
    }
    // The skinned positions of the first mesh's vertices.
    static std::vector<VECTOR> Skin(SKINNEDCOMPLEX* c) {
        ++FrameState.frameStamp;
        c->UpdateFrame();
        c->Render();
        std::vector<VECTOR> out;
        for (int i = 0; i < c->objects->vertexCount; ++i) out.push_back(c->objects->vertices[i].view);
        return out;
    }

    QlnFolder folder;
    WORLD world;
    FRAMESTATE saved;
    std::vector<SKINNEDCOMPLEX*> models;
    int poses = 0;
};

float Distance(const VECTOR& a, const VECTOR& b) { return (a - b).Length(); }

// The centre of the four vertices from first.
VECTOR Centre(const std::vector<VECTOR>& v, int first) {
    VECTOR sum(0, 0, 0);
    for (int i = first; i < first + 4; ++i) sum += v[i];
    return VectorScale(sum, 0.25f);
}

TEST(Skinned, LoadTakesTheGroupsAndFindsThemByPattern) {
    SkinScene s;
    SKINNEDCOMPLEX* c = s.Load(qln::SkinnedStrip(3));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->classId, 33333u);
    ASSERT_EQ(c->vertexGroupCount, 3);
    EXPECT_EQ(PendingVertexGroups, nullptr);
    EXPECT_FLOAT_EQ(c->rootLength, 1.0f);  // bone 0 stands at the origin
    struct Case {
        const char* pattern;
        int index;  // -1: none
    } cases[] = {{"bone1", 1}, {"BONE*", 0}, {"B?NE2", 2}, {"BONE", -1}, {"X*", -1}};
    for (const Case& k : cases) {
        const VertexGroup* g = c->FindVertexGroup(k.pattern);
        EXPECT_EQ(g ? g->index : -1, k.index) << k.pattern;
    }
}

TEST(Skinned, GroupsBeyondTheFirstMeshAreRefused) {
    SkinScene s;
    qln::Model m = qln::SkinnedStrip(2);
    m.groups[1].count = 5;  // one past the last vertex
    EXPECT_EQ(s.Load(m), nullptr);
    EXPECT_EQ(PendingVertexGroups, nullptr);
}

TEST(Skinned, TurningABoneMovesItsVerticesAndItsChildren) {
    SkinScene s;
    SKINNEDCOMPLEX* c = s.Load(qln::SkinnedStrip(2));
    ASSERT_NE(c, nullptr);
    const std::vector<VECTOR> rest = SkinScene::Skin(c);
    // At rest ring j stands one unit above ring j - 1.
    EXPECT_FLOAT_EQ(rest[8].y - rest[4].y, 1.0f);
    EXPECT_FLOAT_EQ(rest[4].y - rest[0].y, 1.0f);
    struct Case {
        std::vector<float> angles;  // per bone
        bool moves[3];              // ring 0, 1, 2
    } cases[] = {
        {{0, 0}, {false, false, false}},
        {{0, 1.5707964f}, {false, false, true}},  // the child alone
        {{1.5707964f, 0}, {true, true, true}},    // the parent carries its child
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.angles[0] << " " << k.angles[1]);
        s.Pose(c, k.angles);
        const std::vector<VECTOR> posed = SkinScene::Skin(c);
        for (int v = 0; v < 12; ++v) {
            EXPECT_EQ(Distance(posed[v], rest[v]) > 1e-4f, k.moves[v / 4]) << "vertex " << v;
        }
        // Turning keeps the top ring's distance from the joint (the middle ring's centre).
        EXPECT_NEAR(Distance(posed[8], Centre(posed, 4)), Distance(rest[8], Centre(rest, 4)), 1e-4);
    }
}

// Key translations: bone 0's keys lie at y = 2 and 4, bone 1's at y = 3 and 4 (one
// unit above its parent at rest); the pose holds frame 1.
TEST(Skinned, KeyTranslationRules) {
    SkinScene s;
    SKINNEDCOMPLEX* c = s.Load(qln::SkinnedStrip(2));
    ASSERT_NE(c, nullptr);
    const std::vector<VECTOR> rest = SkinScene::Skin(c);
    qln::Model m;
    m.animationOnly = true;
    for (int b = 0; b < 2; ++b) {
        qln::Object o;
        o.name = "BONE" + std::to_string(b);
        o.keys = {{{}, {0, b ? 3.0f : 2.0f, 0}}, {{}, {0, 4.0f, 0}}};
        m.objects.push_back(o);
    }
    WriteQln("KEYS.QLN", m);
    ANIMATION* a = LoadQLNAnimation(&s.world, "KEYS.QLN");
    ASSERT_NE(a, nullptr);
    EXPECT_FLOAT_EQ(a->restLength, 2.0f);
    struct Case {
        std::uint32_t flags;
        float rootRise, topRise;  // of a ring 0 and a ring 2 vertex over the rest pose
    } cases[] = {
        {0, 4, 7},                        // keys as stored: bone 0 at 4, bone 1 at 4 + 4
        {COMPLEX_RELATIVEKEYS, 1, 2},     // root (4 - 2) / 2 x 1; child 4 - 3 over its rest
        {COMPLEX_RESTTRANSLATION, 0, 0},  // rest positions
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.flags);
        c->flags = (c->flags & ~(COMPLEX_RELATIVEKEYS | COMPLEX_RESTTRANSLATION)) | k.flags;
        AnimState& state = *c->animState;
        state.animation = state.target = a;
        state.frameA = state.frameB = 1;
        state.fraction = 0.0f;
        state.playState = 2;
        const std::vector<VECTOR> posed = SkinScene::Skin(c);
        EXPECT_NEAR(posed[0].y - rest[0].y, k.rootRise, 1e-5);
        EXPECT_NEAR(posed[8].y - rest[8].y, k.topRise, 1e-5);
    }
}

TEST(Skinned, CloneOwnsItsBones) {
    SkinScene s;
    SKINNEDCOMPLEX* c = s.Load(qln::SkinnedStrip(3));
    ASSERT_NE(c, nullptr);
    auto* clone = static_cast<SKINNEDCOMPLEX*>(c->Clone());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->classId, 33333u);
    ASSERT_EQ(clone->vertexGroupCount, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(clone->vertexGroups[i].name, c->vertexGroups[i].name);
        EXPECT_NE(clone->vertexGroups[i].name, c->vertexGroups[i].name);
        EXPECT_EQ(clone->vertexGroups[i].endVertex, c->vertexGroups[i].endVertex);
    }
    EXPECT_EQ(clone->vertexGroups[0].parent, nullptr);
    EXPECT_EQ(clone->vertexGroups[1].parent, &clone->vertexGroups[0]);
    EXPECT_EQ(clone->vertexGroups[2].parent, &clone->vertexGroups[1]);
    EXPECT_NE(clone->objects, c->objects);
    // The original goes; the clone still skins.
    s.models.clear();
    MemDelete(c);
    const std::vector<VECTOR> skinned = SkinScene::Skin(clone);
    EXPECT_FLOAT_EQ(skinned[8].y - skinned[4].y, 1.0f);
    MemDelete(clone);
}

TEST(Skinned, ColourFactorsAndEmissiveLightTheBones) {
    SkinScene s;
    SKINNEDCOMPLEX* c = s.Load(qln::SkinnedStrip(2));
    ASSERT_NE(c, nullptr);
    FrameState.ambientR = FrameState.ambientG = FrameState.ambientB = 100.0f;
    const COLOR colour(2.0f, 1.0f, 0.5f, 1.0f), emissive(0.5f, 0.0f, 0.0f, 0.0f);
    c->SetColor(&colour);
    c->SetEmissive(&emissive);
    c->objects->flags &= ~OBJECT_HIGHLIGHT;  // no sun
    SkinScene::Skin(c);
    const MeshVertex& v = c->objects->vertices[9];
    EXPECT_EQ(v.lit[0], 255);  // (100 + 127.5) x 2, limited
    EXPECT_EQ(v.lit[1], 100);
    EXPECT_EQ(v.lit[2], 50);
}

// A black sun on a normal whose dot product overflows gives infinity x 0 = NaN:
// the vertex is lit black, not converted undefined.
TEST(Skinned, NaNLightingIsBlack) {
    SkinScene s;
    SKINNEDCOMPLEX* c = s.Load(qln::SkinnedStrip(2));
    ASSERT_NE(c, nullptr);
    c->SetObjectFlags();
    FrameState.ambientR = FrameState.ambientG = FrameState.ambientB = 100.0f;
    FrameState.sunDir = {0.577f, 0.577f, 0.577f};
    FrameState.sunR = FrameState.sunG = FrameState.sunB = 0.0f;
    c->objects->vertices[9].normal = {-3e38f, -3e38f, -3e38f};
    SkinScene::Skin(c);
    const MeshVertex& v = c->objects->vertices[9];
    EXPECT_EQ(v.lit[0], 0);
    EXPECT_EQ(v.lit[2], 0);
    EXPECT_EQ(c->objects->vertices[8].lit[0], 100);  // its neighbour: ambient only
}

// Clones posed apart and skinned at once on the drawing threads light and
// place every vertex as each one's own render does.
TEST(Skinned, SkinningAtOnceMatchesEachRender) {
    SkinScene s;
    SKINNEDCOMPLEX* c = s.Load(qln::SkinnedStrip(3));
    ASSERT_NE(c, nullptr);
    FrameState.ambientR = FrameState.ambientG = FrameState.ambientB = 60.0f;
    FrameState.sunDir = {0.577f, 0.577f, 0.577f};
    FrameState.sunR = FrameState.sunG = FrameState.sunB = 90.0f;
    std::vector<SKINNEDCOMPLEX*> clones;
    for (int i = 0; i < 12; ++i) {
        auto* clone = static_cast<SKINNEDCOMPLEX*>(c->Clone());
        ASSERT_NE(clone, nullptr);
        s.models.push_back(clone);
        clone->SetObjectFlags();
        s.Pose(clone, {0.1f * static_cast<float>(i), 0.3f, -0.2f * static_cast<float>(i)});
        clones.push_back(clone);
    }
    auto vertices = [](SKINNEDCOMPLEX* k) {
        std::vector<float> out;
        for (int v = 0; v < k->objects->vertexCount; ++v) {
            const MeshVertex& m = k->objects->vertices[v];
            out.insert(out.end(), {m.view.x, m.view.y, m.view.z, m.screenX, m.screenY, m.screenDepth,
                                   static_cast<float>(m.lit[0]), static_cast<float>(m.lit[1]), static_cast<float>(m.lit[2])});
        }
        return out;
    };
    ++FrameState.frameStamp;
    std::vector<std::vector<float>> alone;
    for (SKINNEDCOMPLEX* k : clones) {
        k->UpdateFrame();
        k->Render();
        alone.push_back(vertices(k));
        for (int v = 0; v < k->objects->vertexCount; ++v) k->objects->vertices[v].view = {0, 0, 0};
    }
    for (int threads : {1, 16}) {
        plat::SetDrawingThreads(threads);
        StartSkinning(clones.data(), static_cast<int>(clones.size()));
        for (std::size_t i = 0; i < clones.size(); ++i) {
            clones[i]->Render();
            EXPECT_EQ(vertices(clones[i]), alone[i]) << threads << " threads, clone " << i;
        }
        FinishSkinning();
    }
    plat::SetDrawingThreads(0);
}

TEST(Skinned, WithoutGroupsNothingIsSkinned) {
    SkinScene s;
    SKINNEDCOMPLEX* c = s.Load(qln::TexturedCube(""));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->vertexGroups, nullptr);
    c->objects->vertices[0].view = {7, 7, 7};
    EXPECT_FLOAT_EQ(SkinScene::Skin(c)[0].x, 7.0f);
}

}  // namespace

#include "Orvane/Video.h"
#include "platform/clock.h"
#include "platform/ddraw.h"
#include "platform/testing.h"
#include "qln_scene.h"

namespace {

// Pixels of the back buffer that are not black.
int LitPixels() {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    IDirectDrawSurface7* back = Video.backBlock.surface;
    if (!back || back->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK) return -1;
    int lit = 0;
    for (DWORD y = 0; y < desc.dwHeight; ++y) {
        const auto* row = reinterpret_cast<const std::uint16_t*>(static_cast<const std::uint8_t*>(desc.lpSurface) + y * desc.lPitch);
        for (DWORD x = 0; x < desc.dwWidth; ++x) lit += row[x] != 0;
    }
    back->Unlock(nullptr);
    return lit;
}

TEST(SkinnedScene, RoomAndTwentyCharactersFromAnArchiveRender) {
    plat::SetTestClock(1000);
    {
        QlnScene scene(20);
        ASSERT_TRUE(scene.ok());
        ASSERT_EQ(scene.characters.size(), 20u);
        // The room alone, then with the crowd.
        for (SKINNEDCOMPLEX* c : scene.characters) c->flags &= ~COMPLEX_ACTIVE;
        scene.Frame(33);
        const int room = LitPixels();
        for (SKINNEDCOMPLEX* c : scene.characters) c->flags |= COMPLEX_ACTIVE;
        for (int i = 0; i < 5; ++i) scene.Frame(33);
        EXPECT_GT(room, 1000);
        EXPECT_GT(LitPixels(), room + 200);
        for (SKINNEDCOMPLEX* c : scene.characters) {
            EXPECT_NE(c->visible, 0);
            EXPECT_EQ(c->vertexGroups[kBonesInScene - 1].stamp, static_cast<std::int32_t>(FrameState.frameStamp));
        }
        // The crowd moves: its bones' matrices follow the animation.
        const MATRIX a = scene.characters[0]->vertexGroups[kBonesInScene - 1].currentMatrix;
        scene.Frame(200);
        const MATRIX b = scene.characters[0]->vertexGroups[kBonesInScene - 1].currentMatrix;
        EXPECT_NE(a.m[3][0], b.m[3][0]);
    }
    plat::UseRealClock();
}

}  // namespace
