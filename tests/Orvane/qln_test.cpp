/*
 * Builds small QLN files in a game folder, loads them by name and compares the result with the
 * model they were written from. Animation tests go through ReadQLNAnimation and own the record
 * they get; model tests go through WORLD::LoadComplex, where the world keeps the result. Most
 * files come from the qln fixtures, while a few are put together chunk by chunk where the exact
 * bytes matter. The loader also leaves state in globals, the pending vertex groups and the
 * material number table, which describe the latest load, so tests read them before loading another
 * file. Refused files are expected to give null and to leave the world as it was.
 */
#include "Orvane/ComplexQln.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "Orvane/Login.h"
#include "Orvane/Memory.h"
#include "Orvane/Camera.h"
#include "Orvane/Complex.h"
#include "Orvane/Lights.h"
#include "Orvane/Material.h"
#include "Orvane/String.h"
#include "Orvane/Object.h"
#include "Orvane/SkinnedComplex.h"
#include "Orvane/World.h"
#include "chunk_writer.h"
#include "debug_log.h"
#include "game_folder.h"
#include "qln_fixtures.h"

namespace {

// An animation record read from a file, freed with the holder.
struct ReadAnimation {
    // The record is null when the file is refused, which the tests on bad files rely on. Keep one
    // holder per record: two holders of the same pointer would free it twice.
    explicit ReadAnimation(const char* name) : record(ReadQLNAnimation(name)) {}
    ~ReadAnimation() {
        if (record) {
            // Free is a call on the record itself, so it has to come before MemDelete ends the
            // record's life.
            record->Free();
            MemDelete(record);
        }
    }
    ANIMATION* record;
};

// Compares component by component, signs included. A quaternion and its negative describe the same
// rotation but do not match here, which is what lets a test pin the sign of w.
void ExpectQuat(const QUATERNION& q, const qln::Quat& e) {
    EXPECT_NEAR(q.x, e.x, 1e-6);
    EXPECT_NEAR(q.y, e.y, 1e-6);
    EXPECT_NEAR(q.z, e.z, 1e-6);
    EXPECT_NEAR(q.w, e.w, 1e-6);
}

TEST(QlnAnimation, TwoTracksOfTenFramesReadAsWritten) {
    QlnFolder game;
    const qln::Model model = qln::TurningAnimation(2, 10);
    WriteQln("WALK.QLN", model);
    // Written as WALK.QLN and opened as walk.qln: the lookup ignores case, and the record's name
    // follows the spelling passed in, without the extension.
    ReadAnimation a("walk.qln");
    ASSERT_NE(a.record, nullptr);
    EXPECT_STREQ(a.record->name, "walk");
    EXPECT_EQ(a.record->frameCount, 10);
    // Fatal on a mismatch, because the loop below indexes the tracks.
    ASSERT_EQ(a.record->trackCount, 2);
    for (int t = 0; t < 2; ++t) {
        SCOPED_TRACE(t);
        const AnimTrack& track = a.record->tracks[t];
        EXPECT_STREQ(track.name, model.objects[t].name.c_str());
        for (int k = 0; k < 10; ++k) {
            ExpectQuat(track.keys[k].rotation, model.objects[t].keys[k].rotation);
            EXPECT_FLOAT_EQ(track.keys[k].translation.x, static_cast<float>(k));
        }
        EXPECT_FLOAT_EQ(track.length, static_cast<float>(t));  // key 0 lies at (0, t, 0)
        // Row 3 of the matrix holds the translation, so element [3][1] is the y offset: 0 for
        // track 0 and 1 for track 1.
        EXPECT_FLOAT_EQ(track.localMatrix.m[3][1], static_cast<float>(t));
        EXPECT_FLOAT_EQ(track.max.x, 1.0f);
    }
    EXPECT_EQ(a.record->tracks[0].parent, nullptr);
    // Parents are pointers into the record's own track array, so moving that array would leave
    // them dangling.
    EXPECT_EQ(a.record->tracks[1].parent, &a.record->tracks[0]);
    // Track 0's first key lies at the origin: the rest length falls back to 1.
    EXPECT_FLOAT_EQ(a.record->restLength, 1.0f);
    // Track 0 keeps its true length of 0, but the record's rest length is 1, so the inverse is 1
    // instead of a division by zero.
    EXPECT_FLOAT_EQ(a.record->restLengthInverse, 1.0f);
}

// The chunks are written by hand, so the order of the key's floats is fixed here and does not
// depend on what qln::Write does.
TEST(QlnAnimation, KeysAreStoredWFirstWithWNegated) {
    QlnFolder game;
    ChunkWriter w;
    w.Begin(qln::kHeader).Str("QLN").U32(420).U32(0).U32(30);
    for (int i = 0; i < 7; ++i) w.U32(0);
    // The last header field is the number of animated objects; the single object below matches it.
    w.U32(1).End();
    w.Begin(qln::kObject).Str("BONE").Str("");
    for (int i = 0; i < 9; ++i) w.F32(0);
    w.U32(0).U32(0).U32(0);
    w.Begin(qln::kAnimation).Begin(qln::kKeys).U32(0);
    w.F32(0.5f).F32(0.1f).F32(0.2f).F32(0.3f).F32(4).F32(0).F32(3);  // w, x, y, z, then translation
    // The three End calls close the keys, the animation and the object in that order, so the
    // animation lies inside the chunk of the object it moves.
    w.End().End().End();
    w.Begin(qln::kEnd).End();
    game.Write("K.QLN", w.Bytes());
    ReadAnimation a("K.QLN");
    ASSERT_NE(a.record, nullptr);
    // The file holds 0.5, 0.1, 0.2, 0.3. The reader moves the first value to the end and flips its
    // sign, giving x 0.1, y 0.2, z 0.3, w -0.5.
    ExpectQuat(a.record->tracks[0].keys[0].rotation, {0.1f, 0.2f, 0.3f, -0.5f});
    // The first key's translation is (4, 0, 3), and the root of 16 + 0 + 9 is 5. As this is track
    // 0, the record's rest length takes the same value.
    EXPECT_FLOAT_EQ(a.record->tracks[0].length, 5.0f);
    EXPECT_FLOAT_EQ(a.record->restLength, 5.0f);
    EXPECT_FLOAT_EQ(a.record->restVector.z, 3.0f);
}

// The obsolete warning and the refusal are separate outcomes: 390 and 300 are read with a warning,
// 100 is warned about and gives no record, and a wrong tag gives no record with neither warning.
TEST(QlnAnimation, TagsAndVersions) {
    struct Case {
        const char* tag;
        std::uint32_t version;
        bool record;
        bool obsolete;  // the old-version warning
        bool empty;     // the no-content warning
    } cases[] = {
        {"QLN", 420, true, false, false},
        {"HSC", 420, true, false, false},
        {"qln", 420, false, false, false},  // compared case-sensitively
        {"QLN", 400, true, false, false},
        {"QLN", 390, true, true, false},    // read, with the warning
        {"QLN", 300, true, true, false},    // no limits in the object chunk
        {"QLN", 100, false, true, true},    // no animated object count: no content
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tag << " " << c.version);
        QlnFolder game;
        // The log is searched as a whole after the load, so each case needs a new one; a warning
        // left by an earlier row would otherwise count for this one.
        FreshDebugLog();
        qln::Model m = qln::TurningAnimation(2, 10);
        m.tag = c.tag;
        m.version = c.version;
        WriteQln("A.QLN", m);
        ReadAnimation a("A.QLN");
        EXPECT_EQ(a.record != nullptr, c.record);
        const std::string log = ReadDebugLog();
        EXPECT_EQ(log.find("VERSION OBSOLETA: SOLO SOPORTADA VERSION 4.0 Y SUPERIORES") != std::string::npos,
                  c.obsolete);
        EXPECT_EQ(log.find("\nWARNING:  ********* ANIMATION WITHOUT CONTENT") != std::string::npos, c.empty);
        if (a.record) {
            // Key 9 of track 1 is the last key of the animation, so a field misread in an older
            // layout would shift the data and show up here.
            EXPECT_FLOAT_EQ(a.record->tracks[1].keys[9].translation.x, 9.0f);
        }
    }
}

TEST(QlnAnimation, TracksTakeTheLastTransformAndOnlyEarlierParents) {
    QlnFolder game;
    qln::Model m = qln::TurningAnimation(3, 2);
    // Track 1 has no transform: it keeps track 0's. Track 2 names a parent
    // listed after it, which is not found.
    m.objects[0].transform->translationA = {7, 8, 9};
    // With no transform of its own, track 1 ends up with the last one read, (7, 8, 9), hence the 9
    // expected at [3][2] of its world matrix.
    m.objects[1].transform.reset();
    m.objects[2].parent = "LATER";
    // The copy is taken after the parent was set to LATER, so its own parent must be cleared
    // below; otherwise the new object would name itself.
    m.objects.push_back(m.objects[2]);
    m.objects.back().name = "LATER";
    m.objects.back().parent.clear();
    WriteQln("A.QLN", m);
    ReadAnimation a("A.QLN");
    ASSERT_NE(a.record, nullptr);
    ASSERT_EQ(a.record->trackCount, 4);
    EXPECT_FLOAT_EQ(a.record->tracks[1].worldMatrix.m[3][2], 9.0f);
    EXPECT_EQ(a.record->tracks[1].parent, &a.record->tracks[0]);
    EXPECT_EQ(a.record->tracks[2].parent, nullptr);
    EXPECT_EQ(a.record->tracks[3].parent, nullptr);
}

TEST(QlnAnimation, AnimationAfterAnotherNodeIsSkippedButCounted) {
    QlnFolder game;
    ChunkWriter w;
    w.Begin(qln::kHeader).Str("QLN").U32(420).U32(0).U32(30);
    for (int i = 0; i < 7; ++i) w.U32(0);
    w.U32(2).End();
    // Leaves the object chunk open so that keys can be nested in it; the caller closes it with a
    // separate End.
    auto object = [&w](const char* name) {
        w.Begin(qln::kObject).Str(name).Str("");
        for (int i = 0; i < 9; ++i) w.F32(0);
        w.U32(0).U32(0).U32(0);
    };
    // Writes a single key. The leading -1 is w, which becomes 1 after the reader's sign change, so
    // the rotation is the identity and only x tells the two calls apart.
    auto keys = [&w](float x) {
        w.Begin(qln::kAnimation).Begin(qln::kKeys).U32(0).F32(-1).F32(0).F32(0).F32(0).F32(x).F32(0).F32(0).End().End();
    };
    w.Begin(qln::kDummy).Str("D").Str("").End();
    keys(1);  // after a dummy: skipped, yet track 0 is used up
    object("B");
    keys(2);
    w.End();
    w.Begin(qln::kEnd).End();
    game.Write("A.QLN", w.Bytes());
    ReadAnimation a("A.QLN");
    ASSERT_NE(a.record, nullptr);
    // The skipped animation used up slot 0 without filling it, so code that walks the tracks must
    // accept a null name.
    EXPECT_EQ(a.record->tracks[0].name, nullptr);
    EXPECT_STREQ(a.record->tracks[1].name, "B");
    EXPECT_FLOAT_EQ(a.record->tracks[1].keys[0].translation.x, 2.0f);
}

// Each bad file replaces the one before under the same name. A refused file and a missing one both
// give null, so the caller cannot tell them apart by the result.
TEST(QlnAnimation, MalformedFilesAreRefused) {
    QlnFolder game;
    for (const QlnHostile& h : HostileAnimations()) {
        SCOPED_TRACE(h.what);
        game.Write("BAD.QLN", h.bytes);
        ReadAnimation a("BAD.QLN");
        EXPECT_EQ(a.record, nullptr);
    }
    EXPECT_EQ(ReadQLNAnimation("MISSING.QLN"), nullptr);
}

}  // namespace

namespace {

// A game folder with a world that deletes what it holds.
struct Scene {
    // Declared before the world so that it is destroyed after it: the destructor body empties the
    // world first, and the folder goes last.
    QlnFolder folder;
    WORLD world;
    // The library must be in place before the first Load, since the loader puts the file's
    // materials there and faces refer to its slots.
    Scene() { world.materialLibrary = MemNew<MATLIB>("test", __LINE__); }
    ~Scene() { world.Delete(); }

    // Writes and loads under the same name, so a second call with that name replaces the file. The
    // world holds the returned complex; tests must not delete it, and it is gone after
    // world.Delete.
    COMPLEX* Load(const std::string& name, const qln::Model& model, std::uint32_t flags = 0) {
        WriteQln(name, model);
        return world.LoadComplex(name.c_str(), flags);
    }
};

// Walks the world's list to its end, giving 0 for an empty one.
int AnimationCount(const WORLD& world) {
    int n = 0;
    for (ANIMATION* a = world.animationHead; a; a = a->next) ++n;
    return n;
}

TEST(QlnModel, TexturedCube) {
    Scene s;
    COMPLEX* c = s.Load("CUBE.QLN", qln::TexturedCube("TEX\\WALL.TGA"));
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->name, "CUBE");
    ASSERT_EQ(c->objectCount, 1);
    const OBJECT* o = c->objects;
    EXPECT_STREQ(o->name, "CUBE");
    EXPECT_EQ(o->vertexCount, 8);
    EXPECT_EQ(o->faceCount, 12);
    EXPECT_EQ(c->vertexCount, 8);
    EXPECT_FLOAT_EQ(c->min.x, -1);
    EXPECT_FLOAT_EQ(c->max.y, 1);
    EXPECT_FLOAT_EQ(c->rootLength, 1.0f);  // the rest translation is zero
    // Planes recomputed from the corners point out of the cube.
    for (int i = 0; i < o->faceCount; ++i) {
        const MeshFace& f = o->faces[i];
        // This is the sum of the corners, three times the centroid, which is enough because only
        // the sign of the product matters. The cube lies around the origin, so an outward normal
        // gives a positive value.
        const VECTOR centre = (f.corner[0]->position + f.corner[1]->position + f.corner[2]->position);
        EXPECT_GT(f.plane[0] * centre.x + f.plane[1] * centre.y + f.plane[2] * centre.z, 0.0f) << i;
    }
    // A model without animation still has its animation state, with a null animation in it.
    EXPECT_EQ(c->animState->animation, nullptr);
    EXPECT_EQ(PendingVertexGroups, nullptr);
}

TEST(QlnModel, ParentAndChild) {
    Scene s;
    COMPLEX* c = s.Load("PC.QLN", qln::ParentAndChild());
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->objectCount, 2);
    OBJECT* base = c->FindObject("base");
    OBJECT* top = c->FindObject("TOP");
    ASSERT_TRUE(base && top);
    EXPECT_EQ(top->parent, base);
    EXPECT_EQ(top->depth, 1);
    // The offset from the parent is kept twice, in row 3 of the local matrix and in pivotParent,
    // and the two agree.
    EXPECT_FLOAT_EQ(top->localMatrix.m[3][1], 1.0f);
    EXPECT_FLOAT_EQ(top->pivotParent.y, 1.0f);
    EXPECT_EQ(c->vertexCount, 16);
    EXPECT_FLOAT_EQ(c->max.y, 3.0f);  // the top box's limits moved by its transform
}

// Models are cut off at 310, later than animations, which are still read at 300. Between 321 and
// 320 the vertex handling also changes: the same cube keeps 8 vertices from 321 on and has 20
// below that.
TEST(QlnModel, VersionGates) {
    struct Case {
        const char* tag;
        std::uint32_t version;
        bool loads;
        const char* logged;  // a line the load must log
        int vertices;        // after drawing preparation
    } cases[] = {
        {"QLN", 420, true, "# -- .QLN 3D model loaded -- #", 8},
        {"HSC", 420, true, "# -- .QLN 3D model loaded -- #", 8},
        {"qln", 420, false, "not a QLN file", 0},
        {"QLN", 321, true, "****************** VERSION OBSOLETA: ************", 8},
        {"QLN", 320, true, "\n***** Version obsoleta, recalculando pivotparent", 20},  // vertices split by texture coordinates
        {"QLN", 310, true, "****************** VERSION OBSOLETA: ************", 20},
        {"QLN", 309, false, "VERSION OBSOLETA: SOLO SOPORTADA VERSION 3.1 Y SUPERIORES", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tag << " " << c.version);
        Scene s;
        FreshDebugLog();
        qln::Model m = qln::TexturedCube("");
        m.tag = c.tag;
        m.version = c.version;
        COMPLEX* complex = s.Load("V.QLN", m);
        EXPECT_EQ(complex != nullptr, c.loads);
        // Checked for refused files as well, since a refusal must log its reason. The vertex count
        // in the refused rows is not compared.
        EXPECT_NE(ReadDebugLog().find(c.logged), std::string::npos);
        if (complex) {
            EXPECT_EQ(complex->objects->vertexCount, c.vertices);
        }
    }
}

TEST(QlnModel, AnimationKeysAndTheLoadFlagsThatDropIt) {
    struct Case {
        std::uint32_t flags;
        bool animated;
    } cases[] = {{0, true}, {QLN_NOANIMATION, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        Scene s;
        COMPLEX* complex = s.Load("STRIP.QLN", AnimatedStrip(), c.flags);
        ASSERT_NE(complex, nullptr);
        EXPECT_EQ(AnimationCount(s.world), c.animated ? 1 : 0);
        // Checked with both flag values: dropping the animation must leave the dummies alone.
        EXPECT_EQ(complex->dummyCount, 1);
        EXPECT_FLOAT_EQ(complex->dummies->position.y, 2.0f);
        if (!c.animated) {
            EXPECT_EQ(complex->animState->animation, nullptr);
            continue;
        }
        ANIMATION* a = s.world.animationHead;
        EXPECT_STREQ(a->name, "STRIP");
        ASSERT_EQ(a->trackCount, 2);
        EXPECT_EQ(a->frameCount, 3);
        EXPECT_STREQ(a->tracks[1].name, "EXTRA");
        EXPECT_FLOAT_EQ(a->tracks[0].keys[2].translation.x, 2.0f);
        EXPECT_FLOAT_EQ(a->tracks[0].keys[2].rotation.w, 1.0f);
        EXPECT_EQ(complex->animState->animation, a);
        // The last frame is an index, so 3 frames end at 2.
        EXPECT_EQ(complex->animState->last, 2);
    }
}

TEST(QlnModel, VertexGroupsArePendingForASkinnedLoad) {
    Scene s;
    qln::Model m = qln::SkinnedStrip(3);
    m.groups[0].name = "bone0";  // upper-cased on reading
    m.groups[2].parent = "LATER";  // listed after it: no parent
    // Appended after group 2, which names it as parent. Parents are looked up among the groups
    // already read, so group 2 ends up with none.
    m.groups.push_back({"LATER", "", 0, 0, {}});
    ASSERT_NE(s.Load("S.QLN", m), nullptr);
    ASSERT_EQ(PendingVertexGroupCount, 4);
    // These are globals filled by the latest load. A skinned load has to use them before another
    // model is loaded, as the second load below replaces them with nothing.
    const VertexGroup* g = PendingVertexGroups;
    EXPECT_STREQ(g[0].name, "BONE0");
    EXPECT_EQ(g[1].parent, &g[0]);
    EXPECT_EQ(g[2].parent, nullptr);
    EXPECT_EQ(g[1].firstVertex, 8);
    EXPECT_EQ(g[1].endVertex, 12);
    EXPECT_EQ(g[3].index, 3);
    EXPECT_FLOAT_EQ(g[1].RestPosition().y, 1.0f);
    // A load without groups leaves none pending.
    ASSERT_NE(s.Load("C.QLN", qln::TexturedCube("")), nullptr);
    EXPECT_EQ(PendingVertexGroups, nullptr);
    EXPECT_EQ(PendingVertexGroupCount, 0);
}

// The cube spans -1 to 1 and is moved by 5. Unbaked, the first vertex stays at -1 and the limit is
// 1 + 5 = 6. Baked, the vertex is at -1 + 5 = 4 and the limit is still 6; applying the matrix a
// second time would give 11.
TEST(QlnModel, BakeMovesVerticesIntoTheModel) {
    struct Case {
        std::uint32_t flags;
        float firstX;  // first vertex after the load
        float maxX;    // the complex's limits
    } cases[] = {
        {0, -1.0f, 6.0f},        // limits from the boxes through the load-time matrix
        {QLN_BAKE, 4.0f, 6.0f},  // the matrix is in the vertices
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        Scene s;
        qln::Model m = qln::TexturedCube("");
        m.objects[0].transform->translationA = {5, 0, 0};
        COMPLEX* complex = s.Load("B.QLN", m, c.flags);
        ASSERT_NE(complex, nullptr);
        EXPECT_FLOAT_EQ(complex->objects->vertices[0].position.x, c.firstX);
        EXPECT_FLOAT_EQ(complex->max.x, c.maxX);
    }
}

TEST(QlnModel, NormalsColoursAndNodesThatOwnNoTransform) {
    Scene s;
    qln::Model m = qln::TexturedCube("");
    qln::Object& o = m.objects[0];
    o.colours.assign(8, {10, 20, 30});
    o.vertexNormals.assign(8, {0, 0, 1});
    o.faceNormals.assign(12, {0, 1, 0});  // kept as read, distance from the first corner
    // A transform after a dummy belongs to no object.
    m.dummies.push_back({"D", "", {1, 2, 3}, {}});
    std::string bytes = qln::Write(m);
    std::string stray;
    {
        // A second model is written only to cut its transform chunk out, header and contents, so
        // the stray bytes are a well-formed chunk in the wrong place.
        qln::Model t;
        t.objects.push_back({});
        t.objects[0].transform = qln::Transform{{}, {9, 9, 9}, {}, {9, 9, 9}};
        const std::string tb = qln::Write(t);
        const std::size_t at = FindQlnChunk(tb, qln::kTransform);
        stray = tb.substr(at, 6 + 56);
    }
    // Placed before the end chunk, it follows the dummy, so the latest node is not an object. The
    // next insertion searches again, because this one changes the string.
    bytes.insert(FindQlnChunk(bytes, qln::kEnd), stray);
    // A list before any object is skipped.
    bytes.insert(FindQlnChunk(bytes, qln::kObject), std::string("\x00\x21\x0A\x00\x00\x00\x05\x00\x00\x00", 10));
    s.folder.Write("N.QLN", bytes);
    COMPLEX* complex = s.world.LoadComplex("N.QLN", 0);
    ASSERT_NE(complex, nullptr);
    const OBJECT* obj = complex->objects;
    EXPECT_EQ(obj->vertices[3].base[2], 30);
    EXPECT_FLOAT_EQ(obj->vertices[3].normal.z, 1.0f);
    // The normals from the file all point along +Y, which does not fit most sides of a cube, so
    // finding 1 here shows that they were kept and not recomputed from the corners.
    EXPECT_FLOAT_EQ(obj->faces[0].plane[1], 1.0f);
    // A plane's distance is minus the product of normal and corner; with the normal (0, 1, 0) that
    // leaves minus the corner's y.
    EXPECT_FLOAT_EQ(obj->faces[0].plane[3], -obj->faces[0].corner[0]->position.y);
    // A 9 here would mean that the stray transform had been given to the object before the dummy.
    EXPECT_FLOAT_EQ(obj->localMatrix.m[3][0], 0.0f);
    EXPECT_EQ(complex->dummyCount, 1);
}

TEST(QlnModel, MalformedFilesAreRefusedAndLeaveNothingBehind) {
    // One world takes all the bad files, so anything a refused load failed to undo would still be
    // in its lists at the checks that follow.
    Scene s;
    for (const QlnHostile& h : HostileModels()) {
        SCOPED_TRACE(h.what);
        s.folder.Write("BAD.QLN", h.bytes);
        EXPECT_EQ(s.world.LoadComplex("BAD.QLN", 0), nullptr);
        EXPECT_EQ(AnimationCount(s.world), 0);
        EXPECT_EQ(PendingVertexGroups, nullptr);
        EXPECT_EQ(s.world.cameraHead, nullptr);
        EXPECT_EQ(s.world.currentCamera, nullptr);
        EXPECT_EQ(s.world.lightHead, nullptr);
        EXPECT_EQ(s.world.lightCount, 0u);
    }
    EXPECT_EQ(s.world.complexHead, nullptr);
    EXPECT_EQ(s.world.LoadComplex("MISSING.QLN", 0), nullptr);
}

// The library slots of a mesh's faces, in face order.
std::vector<int> FaceSlots(const OBJECT* o) {
    std::vector<int> out;
    for (int i = 0; i < o->faceCount; ++i) out.push_back(o->faces[i].material);
    return out;
}

TEST(QlnModel, SeventeenMaterialsMapThroughTheNumberTableAndAreShared) {
    Scene s;
    COMPLEX* a = s.Load("PANELS.QLN", qln::ManyMaterials(17));
    ASSERT_NE(a, nullptr);
    MATLIB& lib = *s.world.materialLibrary;  // the world's own, white default in slot 0
    // Taken after the first load, so the later comparison proves that the second model added no
    // material.
    const int before = lib.count;
    // Panel i (two faces) uses material number i, whose texture MATi went to a new slot.
    ASSERT_EQ(a->objectCount, 2);
    for (int i = 0; i < 17; ++i) {
        SCOPED_TRACE(i);
        // Panels 0 to 15 are in the first object and panel 16 in the next. With two faces each,
        // panel 5 starts at face 10, and panel 16 at face 0 of the second object.
        const OBJECT* o = i < 16 ? a->objects : a->objects->next;
        const int slot = o->faces[2 * (i % 16)].material;
        ASSERT_NE(lib.slots[slot].Get(), nullptr);
        EXPECT_STREQ(lib.slots[slot]->name, ("MAT" + std::to_string(i)).c_str());
        // The table turns a material number from the file into a library slot. It is global, so
        // this check must come before the second model is loaded.
        EXPECT_EQ(MaterialNumberTable[i], slot);
    }
    // A second model with the same textures shares the library's materials.
    COMPLEX* b = s.Load("PANELS2.QLN", qln::ManyMaterials(17));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(lib.count, before);
    EXPECT_EQ(FaceSlots(b->objects), FaceSlots(a->objects));
    EXPECT_EQ(FaceSlots(b->objects->next), FaceSlots(a->objects->next));
}

TEST(QlnModel, MaterialNumbersFlagsAndTheSweep) {
    // Materials 0 "@GLASS" (no texture), 1 "WOOD" (texture), 2 "UNUSED" (no texture);
    // the faces use numbers 1, 0, -1 and 7 (above the last number read).
    qln::Model m = qln::TexturedCube("");
    m.materials = {{0, "@glass", {1, 1, 1, 1}, {}},
                   {1, "wood", {1, 1, 1, 1}, "MAPS\\OAK.TGA"},
                   {2, "unused", {1, 1, 1, 1}, {}}};
    m.objects[0].polygons.resize(4);
    // Number 1 leads to OAK in slot 2 and number 0 to @GLASS in slot 1, while -1 and 7 fall back
    // to the default in slot 0. Textured materials go by the texture's file name, not by their
    // own.
    for (int i = 0; i < 4; ++i) m.objects[0].polygons[i].material = std::array{1, 0, -1, 7}[i];
    struct Case {
        std::uint32_t flags;
        std::vector<int> slots;  // of the four faces
        int libraryCount;        // after the load
    } cases[] = {
        {0, {2, 1, 0, 0}, 3},                // default, @GLASS (1), OAK (2); UNUSED swept
        {QLN_NOMATERIALS, {0, 0, 0, 0}, 1},  // nothing read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        Scene s;
        COMPLEX* complex = s.Load("M.QLN", m, c.flags);
        ASSERT_NE(complex, nullptr);
        EXPECT_EQ(FaceSlots(complex->objects), c.slots);
        MATLIB& lib = *s.world.materialLibrary;
        EXPECT_EQ(lib.count, c.libraryCount);
        if (c.flags == 0) {
            EXPECT_STREQ(lib.slots[1]->name, "@GLASS");
            EXPECT_STREQ(lib.slots[2]->name, "OAK");
            // Find gives -1 for a name that is not in the library. No face used number 2, so that
            // material did not outlast the load.
            EXPECT_EQ(lib.Find("UNUSED"), -1);
        }
    }
}

// The table covers numbers 0 to 1023. Faces outside that range, or at a number the file did not
// define, get slot 0.
TEST(QlnModel, MaterialNumbersOutsideTheTableUseSlotZero) {
    // Material "wood" (texture OAK) goes to slot 1 when its number lies in the
    // table; the faces use numbers 3, 1023, 1024 and 5000.
    struct Case {
        const char* what;
        std::int32_t woodNumber;
        std::vector<int> slots;  // of the four faces
    } cases[] = {
        {"number 3", 3, {1, 0, 0, 0}},
        {"number 1023", 1023, {0, 1, 0, 0}},
        {"number 1024 is read and left out", 1024, {0, 0, 0, 0}},
        {"number 5000 is read and left out", 5000, {0, 0, 0, 0}},
        {"number -7 is read and left out", -7, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qln::Model m = qln::TexturedCube("");
        m.materials = {{c.woodNumber, "wood", {1, 1, 1, 1}, "MAPS\\OAK.TGA"}};
        m.objects[0].polygons.resize(4);
        for (int i = 0; i < 4; ++i) m.objects[0].polygons[i].material = std::array{3, 1023, 1024, 5000}[i];
        Scene s;
        COMPLEX* complex = s.Load("M.QLN", m);
        ASSERT_NE(complex, nullptr);
        EXPECT_EQ(FaceSlots(complex->objects), c.slots);
        // The material joins the library in each row, even where its number is left out and no
        // face uses it.
        EXPECT_EQ(s.world.materialLibrary->Find("OAK"), 1);
    }
}

TEST(QlnModel, NewMaterialTakesTheSlotTheLibraryGave) {
    Scene s;
    MATLIB& lib = *s.world.materialLibrary;
    for (const char* name : {"A", "B"}) {
        SmartPtr<MATERIAL> h(MemNew<MATERIAL>("test", __LINE__));
        h->name = StrDup(name);
        lib.Insert(h);
    }
    lib.Remove(0);  // two in the library, the next free slot is 3
    qln::Model m = qln::TexturedCube("");
    m.materials[0].name = "X";
    COMPLEX* c = s.Load("X.QLN", m);
    ASSERT_NE(c, nullptr);
    // A and B are in slots 1 and 2 and the count is 2, so a slot worked out from the count would
    // be B's. The face must carry the slot that the insertion really used.
    const int slot = c->objects->faces[0].material;
    ASSERT_NE(lib.slots[slot].Get(), nullptr);
    EXPECT_STREQ(lib.slots[slot]->name, "X");
}

TEST(QlnModel, CamerasJoinTheWorld) {
    qln::Model m = qln::TexturedCube("");
    m.cameras.push_back({"cam01", "", {1, 2, 3}, 0.5f, 1.0f, {0, 0, 10}});
    struct Case {
        std::uint32_t flags;
        bool camera;
    } cases[] = {{0, true}, {QLN_NOCAMERAS, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        Scene s;
        ASSERT_NE(s.Load("C.QLN", m, c.flags), nullptr);
        // The file says cam01; names are upper-cased on reading.
        CAMERA* cam = s.world.FindCamera("CAM01");
        EXPECT_EQ(cam != nullptr, c.camera);
        if (!cam) continue;
        // In a world without cameras, the loaded one also becomes the current one.
        EXPECT_EQ(s.world.currentCamera, cam);
        EXPECT_FLOAT_EQ(cam->position.z, 3.0f);
        EXPECT_FLOAT_EQ(cam->target.z, 10.0f);
        EXPECT_FLOAT_EQ(cam->roll, 0.5f);
        // The file gives the field of view in radians and the camera holds degrees: 1 becomes
        // 57.29578. The roll is passed on unchanged.
        EXPECT_NEAR(cam->fov, 57.29578f, 1e-3);
    }
}

TEST(QlnModel, LightsByTypeAndFlags) {
    qln::Model m = qln::TexturedCube("");
    // After the colour come the type and the status. Types 0 and 2 become the point and the
    // directional light; the other two rows, types 1 and 3, add nothing, which is why four entries
    // give two lights.
    m.lights = {{"omni", "", {1, 2, 3}, {1, 0.5f, 0, 1}, 0, 1, 10, 50, {}},
                {"sun", "", {0, 1, 0}, {1, 1, 1, 1}, 2, 0, 0, 0, {}},
                {"spot", "", {}, {1, 1, 1, 1}, 1, 1, 0, 0, {0, 0, 0}},
                {"free", "", {}, {1, 1, 1, 1}, 3, 1, 0, 0, {}}};
    struct Case {
        std::uint32_t flags;
        int lights;
        // The expectation is the reverse of the flag: a prelit flag takes the precalc mark off
        // lights of its own type and leaves the other type marked.
        bool omniPrecalc, sunPrecalc;
    } cases[] = {
        {0, 2, true, true},
        {0x0002, 0, false, false},  // any light bit drops every light
        {QLN_OMNIPRELIT, 2, false, true},
        {QLN_DIRECTIONALPRELIT, 2, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        Scene s;
        ASSERT_NE(s.Load("L.QLN", m, c.flags), nullptr);
        EXPECT_EQ(static_cast<int>(s.world.lightCount), c.lights);
        if (!c.lights) continue;
        const LIGHT* omni = s.world.lightHead;
        // The list keeps the order of the file, so the omni light is at the head and the sun
        // follows.
        const LIGHT* sun = omni->next;
        EXPECT_STREQ(omni->name, "OMNI");
        EXPECT_EQ(omni->type, LT_POINT);
        EXPECT_FLOAT_EQ(omni->position.z, 3.0f);
        EXPECT_EQ(omni->red, 255);
        // Colours from 0 to 1 are scaled by 255, and this component keeps its fraction: 0.5 gives
        // 127.5.
        EXPECT_NEAR(omni->g, 127.5f, 0.01f);
        EXPECT_EQ(omni->flags & LF_ON, LF_ON);
        EXPECT_EQ((omni->flags & LF_PRECALC) != 0, c.omniPrecalc);
        EXPECT_EQ(sun->type, LT_DIRECTIONAL);
        EXPECT_EQ(sun->flags & LF_ON, 0);  // status 0: starts off
        EXPECT_EQ((sun->flags & LF_PRECALC) != 0, c.sunPrecalc);
    }
}

}  // namespace
