/*
 * Drives the world through its public calls and reads its fields back to check list order, counts
 * and ownership. For the complex lists, Named builds entries on the engine heap and Walk turns a
 * list into a string, so an expected state can be written as "BAC". Whatever is linked into a
 * world is freed through it, by DeleteComplexes, DeleteAnis or Delete, so the tests don't free
 * those objects themselves. The drawing pools are different: they are global, and outlive any
 * single world. Tests that read the log call FreshDebugLog before they create their world.
 */
#include "Orvane/World.h"

#include <gtest/gtest.h>

#include <string>

#include "Orvane/Complex.h"
#include "Orvane/Material.h"
#include "Orvane/Memory.h"
#include "Orvane/Sprite3D.h"
#include "Orvane/String.h"
#include "debug_log.h"
#include "game_folder.h"

namespace {

// The names along a list, forwards, then backwards from the tail (they must agree).
template <class Next, class Prev>
std::string Walk(COMPLEX* head, COMPLEX* tail, Next next, Prev prev) {
    // The backward walk puts each name in front, so both strings match when the next and prev
    // links mirror each other. If B's prev were lost in a list of A and B, the result would be
    // "AB|B", which equals no expected text and shows both readings.
    std::string forward, backward;
    for (COMPLEX* c = head; c; c = c->*next) forward += c->name;
    for (COMPLEX* c = tail; c; c = c->*prev) backward.insert(0, c->name);
    return forward == backward ? forward : forward + "|" + backward;
}

// The flag has to be set before the complex is added, because AddComplex picks the transparent or
// opaque sub-list from it.
COMPLEX* Named(const char* name, bool transparent) {
    COMPLEX* c = MemNew<COMPLEX>("test", __LINE__);
    c->name = StrDup(name);
    if (transparent) c->flags |= COMPLEX_TRANSPARENT;
    return c;
}

}  // namespace

// Main list and sub-lists through adds, removes and a re-flag: head, tail, order and
// counts stay consistent.
TEST(World, ComplexListsStayConsistent) {
    WORLD world;
    COMPLEX* a = Named("A", false);
    COMPLEX* b = Named("B", true);
    COMPLEX* c = Named("C", false);
    enum Op { Add, Remove, Flag };
    const struct {
        Op op;
        COMPLEX* complex;
        // Expected main, transparent and opaque lists after the step. Names are one letter long,
        // so the length of each string is also the expected count: "BAC" means 3.
        const char *all, *transparent, *opaque;
    } steps[] = {
        {Add, a, "A", "", "A"},
        {Add, b, "AB", "B", "A"},
        {Add, c, "ABC", "B", "AC"},
        {Remove, c, "AB", "B", "A"},  // the tail moves back
        {Remove, a, "B", "B", ""},    // the head moves on
        {Flag, a, "B", "B", ""},
        {Add, a, "BA", "BA", ""},     // flagged transparent before it was added
        {Add, c, "BAC", "BA", "C"},
        {Remove, b, "AC", "A", "C"},
        {Remove, a, "C", "", "C"},
        {Remove, c, "", "", ""},
        {Add, nullptr, "", "", ""},
        {Remove, nullptr, "", "", ""},
    };
    // The rows share one world, so each starts from the state the row before it left, and they
    // can't be reordered freely. A is flagged while it is out of the world, which is why the flag
    // shows only at its next add, where it moves from the opaque to the transparent list.
    for (const auto& s : steps) {
        if (s.op == Add) world.AddComplex(s.complex);
        else if (s.op == Remove) world.RemoveComplex(s.complex);
        else s.complex->flags |= COMPLEX_TRANSPARENT;
        // Labels a failure with the row's main list. Some rows share that text, so it narrows the
        // search without always naming a single step.
        SCOPED_TRACE(s.all);
        EXPECT_EQ(Walk(world.complexHead, world.complexTail, &COMPLEX::next, &COMPLEX::prev), s.all);
        EXPECT_EQ(Walk(world.transparentHead, world.transparentTail, &COMPLEX::nextTransparent,
                       &COMPLEX::prevTransparent),
                  s.transparent);
        EXPECT_EQ(Walk(world.opaqueHead, world.opaqueTail, &COMPLEX::nextOpaque, &COMPLEX::prevOpaque), s.opaque);
        EXPECT_EQ(world.complexCount, std::string(s.all).size());
        EXPECT_EQ(world.transparentCount, std::string(s.transparent).size());
        EXPECT_EQ(world.opaqueCount, std::string(s.opaque).size());
    }
    // All three were removed by now, yet each still points at the world: removal doesn't clear the
    // back pointer. Adding them again in this order puts C at index 2.
    for (COMPLEX* x : {a, b, c}) {
        EXPECT_EQ(x->world, &world);
        world.AddComplex(x);
    }
    EXPECT_EQ(world.ComplexIndex(c), 2);
    // The lookup ignores case.
    EXPECT_EQ(world.FindComplex("b"), b);
    world.DeleteComplexes();  // destroys all three
    EXPECT_EQ(world.complexHead, nullptr);
    // C was the one opaque complex, so a zero here shows that the sub-lists are emptied along with
    // the main list.
    EXPECT_EQ(world.opaqueCount, 0u);
}

TEST(World, LoadComplexThatFailsLeavesNothing) {
    TempGameFolder folder;
    FreshDebugLog();
    WORLD world;
    // Taken after the world is built, so that the comparison covers only what the loads allocate.
    const std::size_t blocks = MemBlocksInUse();
    EXPECT_EQ(world.LoadComplex("arbol.txt", 0), nullptr);
    EXPECT_EQ(world.complexCount, 0u);
    EXPECT_EQ(MemBlocksInUse(), blocks);

    // The loader hook ignores the path, so no model file is needed. It adds one object and returns
    // 1 for success.
    LoadQLNModel = [](COMPLEX* c, const char*, std::uint32_t) {
        c->NewObject("Tronco");
        return 1;
    };
    COMPLEX* tree = world.LoadComplex("arbol.qln", 0);
    // The hook is global. It is reset before the first assertion that can leave the test, or later
    // tests would load through this lambda.
    LoadQLNModel = nullptr;
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(world.complexHead, tree);
    EXPECT_NE(world.FindObject("TRONCO"), nullptr);
    world.Delete();
    EXPECT_EQ(world.complexCount, 0u);
    // Back to the baseline: the complex, its object and their names were all freed with the world.
    EXPECT_EQ(MemBlocksInUse(), blocks);
    EXPECT_NE(ReadDebugLog().find("\nWORLD::Delete () --> Destruyendo mundo"), std::string::npos);
}

TEST(World, LinesStayWithinTheBuffer) {
    WORLD world;
    world.AddLine3D(0, 0, 0, 1, 1, 1);  // no buffer: nothing
    EXPECT_EQ(world.lines3DUsed, 0);
    ASSERT_EQ(world.Allocate3DLines(2), 1u);
    // Two lines fit, so the third add is dropped and the used count stops at 2.
    for (int i = 0; i < 3; ++i) world.AddLine3D(0, 0, 0, 1, 1, static_cast<float>(i));
    EXPECT_EQ(world.lines3DUsed, 2);
    EXPECT_EQ(world.lines3D[1].green, 255);
    world.SetLine3D(2, 0, 0, 0, 0, 0, 0);  // past the capacity: ignored
    world.SetLine3D(-1, 0, 0, 0, 0, 0, 0);
    world.SetLine3D(0, 9, 9, 9, 0, 0, 0);
    EXPECT_EQ(world.lines3D[0].a.x, 9.0f);
    EXPECT_EQ(world.lines3D[0].blue, 200);
    // A negative size returns 0 and also takes away the earlier room for two lines.
    EXPECT_EQ(world.Allocate3DLines(-5), 0u);
    EXPECT_EQ(world.lines3DCapacity, 0);
}

TEST(World, SharedPools) {
    ASSERT_EQ(WORLD::AllocLists(), 1u);
    EXPECT_NE(DeferredPool, nullptr);
    EXPECT_NE(ClipVertexPool, nullptr);
    EXPECT_NE(PolygonPool, nullptr);
    // Kept to show that deleting a world neither frees the pools nor puts new ones in their place.
    DeferredRecord* const deferred = DeferredPool;
    MeshFace* const polygons = PolygonPool;
    // A screen's world deleted while another world's frame uses the pools
    // leaves them where they are.
    WORLD world;
    world.Delete();
    EXPECT_EQ(DeferredPool, deferred);
    EXPECT_EQ(PolygonPool, polygons);
    WORLD::FreeLists();  // the engine's shutdown
    EXPECT_EQ(DeferredPool, nullptr);
    EXPECT_EQ(PolygonPool, nullptr);
}

TEST(World, AnimationList) {
    WORLD world;
    ANIMATION* walk = MemNew<ANIMATION>("test", __LINE__);
    ANIMATION* run = MemNew<ANIMATION>("test", __LINE__);
    ASSERT_EQ(walk->Create("Walk", 2, 1), 1);
    ASSERT_EQ(run->Create("Run", 2, 1), 1);
    world.AddAnimation(walk);
    world.AddAnimation(run);
    EXPECT_EQ(world.FindAnimation("RUN"), run);
    // Run is the tail, so the tail has to step back to Walk. Removal only unlinks, which is why
    // the same pointer can be added again below.
    world.RemoveAnimation(run);
    EXPECT_EQ(world.animationTail, walk);
    EXPECT_EQ(world.animationCount, 1u);
    // Linked again so that DeleteAnis frees it too; outside the list nothing would.
    world.AddAnimation(run);
    world.DeleteAnis();  // frees both
    EXPECT_EQ(world.animationHead, nullptr);
}

// The world owns its sprites: found by name, counted through removals, and
// destroyed with their materials when the world is emptied.
TEST(World, SpriteList) {
    TempGameFolder folder;
    FreshDebugLog();
    WORLD world;
    // A library of the world's own, so the material count checked below comes from these sprites
    // alone.
    world.materialLibrary = MemNew<MATLIB>("test", __LINE__);
    world.materialLibrary->Clear();
    SPRITE3D* spark = world.AddSprite3D("spark.pcx", 0);  // no such file: untextured
    // An empty handle makes a sprite without a material, so the library holds only the one made
    // for spark.
    SPRITE3D* smoke = world.AddSprite3DByMaterial(SmartPtr<MATERIAL>());
    SPRITE3D* loose = MemNew<SPRITE3D>("test", __LINE__);
    ASSERT_TRUE(spark && smoke && loose);
    spark->name = StrDup("Spark");
    smoke->name = StrDup("smoke");
    world.LinkSprite3D(loose);
    world.LinkSprite3D(nullptr);
    world.RemoveSprite3D(nullptr);
    const struct {
        const char* name;
        SPRITE3D* found;
    } names[] = {{"SPARK", spark}, {"Smoke", smoke}, {"fire", nullptr}, {nullptr, nullptr}};
    // The unnamed sprite is in the list as well: searches must step over it, and a null name must
    // not match it.
    for (const auto& c : names) EXPECT_EQ(world.FindSprite3D(c.name), c.found) << (c.name ? c.name : "null");
    const struct {
        SPRITE3D* sprite;
        int index;
    } indices[] = {{spark, 0}, {smoke, 1}, {loose, 2}, {nullptr, -1}};
    for (const auto& c : indices) EXPECT_EQ(world.Sprite3DIndex(c.sprite), c.index);
    EXPECT_EQ(world.sprite3DCount, 3u);

    world.RemoveSprite3D(smoke);  // only unlinked
    EXPECT_EQ(world.sprite3DCount, 2u);
    // Smoke was in the middle, so loose moves up from index 2 to 1. Linking smoke again puts it at
    // the tail, not back in its old place.
    EXPECT_EQ(world.Sprite3DIndex(loose), 1);
    EXPECT_EQ(spark->next, loose);
    world.LinkSprite3D(smoke);
    EXPECT_EQ(world.sprite3DTail, smoke);

    ASSERT_NE(spark->material.Get(), nullptr);
    EXPECT_EQ(world.materialLibrary->count, 1);
    world.Delete();  // every sprite goes with the world (a leak shows under the sanitizer)
    EXPECT_EQ(world.sprite3DHead, nullptr);
    EXPECT_EQ(world.sprite3DTail, nullptr);
    EXPECT_EQ(world.sprite3DCount, 0u);
    const std::string log = ReadDebugLog();
    const auto sprites = log.find("\nWORLD::DeleteSprites3D () --> Destruyendo sprites3D");
    ASSERT_NE(sprites, std::string::npos);
    // Positions in the log stand for order in time: cameras go first, then the sprites, then the
    // 3D lines.
    EXPECT_LT(log.find("\nWORLD::DeleteCameras () --> Destruyendo cameras"), sprites);
    EXPECT_LT(sprites, log.find("\nSPRITE3D::Delete () --> Destruyendo sprite3D Spark"));
    EXPECT_LT(sprites, log.find("\nSPRITE3D::Delete () --> Destruyendo sprite3D without name"));
    EXPECT_LT(sprites, log.find("\nWORLD::Delete3DLines ()"));
}

namespace {

// Returned without a holder; the caller wraps it at once in a SmartPtr, which counts the
// references from then on.
MATERIAL* NamedMaterial(const char* name) {
    MATERIAL* m = MemNew<MATERIAL>("test", __LINE__);
    m->name = StrDup(name);
    return m;
}

}  // namespace

// Meshes share materials with their world's library; a material held by the library
// and one group only leaves the library with that group.
TEST(World, MaterialsOfAPrivateLibrary) {
    TempGameFolder folder;
    FreshDebugLog();
    WORLD world;
    world.materialLibrary = MemNew<MATLIB>("test", __LINE__);
    world.materialLibrary->Clear();
    EXPECT_EQ(world.InsertMaterial(SmartPtr<MATERIAL>(NamedMaterial("piedra"))), 0);
    EXPECT_EQ(world.InsertMaterial(SmartPtr<MATERIAL>(NamedMaterial("madera"))), 1);
    EXPECT_EQ(world.InsertMaterial(SmartPtr<MATERIAL>()), -1);
    EXPECT_EQ(world.FindMaterialIndex("MADERA"), 1);
    // Folder and extension are dropped before the name is compared, so madera is found in slot 1
    // without loading a texture.
    EXPECT_EQ(world.GetMaterialIndex("texturas\\madera.pcx", 0), 1);
    // A texture that is not there gives no slot and takes none.
    const int materials = world.materialLibrary->count;
    EXPECT_EQ(world.GetMaterialIndex("texturas\\marmol.pcx", 0), -1);
    EXPECT_EQ(world.materialLibrary->count, materials);
    EXPECT_EQ(world.FindMaterialIndex("MARMOL"), -1);

    COMPLEX* house = MemNew<COMPLEX>("test", __LINE__);
    world.AddComplex(house);
    OBJECT* wall = house->NewObject("wall", 3, 1);
    wall->AddVertex(0, 0, 0);
    wall->AddVertex(1, 0, 0);
    wall->AddVertex(0, 1, 0);
    wall->AddFace(0, 1, 2);
    CStaticObj::Done(*wall, 4);
    EXPECT_EQ(wall->slots[0].material.Get(), world.materialLibrary->slots[0].Get());
    // Two holders: the library's slot and the wall's slot. The temporary handle used for the
    // insert is gone.
    EXPECT_EQ(wall->slots[0].material.Count(), 2u);

    EXPECT_EQ(house->ReplaceMaterial(0, 7), 0);  // nothing in slot 7
    EXPECT_EQ(house->ReplaceMaterial(-1, 1), 0);
    // Taking piedra from the wall leaves the library as its last holder, so slot 0 is emptied. The
    // slots don't close up, so madera keeps number 1 and the numbers stored in slots and faces
    // stay valid.
    EXPECT_EQ(house->ReplaceMaterial(0, 1), 1);  // piedra was the wall's alone: it goes
    EXPECT_EQ(world.materialLibrary->slots[0].Get(), nullptr);
    EXPECT_EQ(wall->slots[0].materialNumber, 1);
    house->SetMaterialByName("madera");
    EXPECT_EQ(wall->faces[0].material, 1);

    world.DeleteComplexes();  // madera was held by the wall alone too
    EXPECT_EQ(world.materialLibrary->slots[1].Get(), nullptr);
    EXPECT_EQ(world.materialLibrary->count, 0);

    world.Delete();  // a private library is destroyed with the world
    EXPECT_EQ(world.materialLibrary, nullptr);
    EXPECT_EQ(world.IndexOfMaterial(nullptr), -2);
    // Without a library the lookup still returns a pointer, to the shared empty handle, not null.
    EXPECT_EQ(world.FindMaterial("x"), &EmptyMaterialHandle);
}
