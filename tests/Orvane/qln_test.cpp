#include "Orvane/ComplexQln.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Orvane/Login.h"
#include "Orvane/Memory.h"
#include "Orvane/Object.h"
#include "chunk_writer.h"
#include "debug_log.h"
#include "game_folder.h"
#include "qln_fixtures.h"

namespace {

// An animation record read from a file, freed with the holder.
struct ReadAnimation {
    explicit ReadAnimation(const char* name) : record(ReadQLNAnimation(name)) {}
    ~ReadAnimation() {
        if (record) {
            record->Free();
            MemDelete(record);
        }
    }
    ANIMATION* record;
};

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
    ReadAnimation a("walk.qln");
    ASSERT_NE(a.record, nullptr);
    EXPECT_STREQ(a.record->name, "walk");
    EXPECT_EQ(a.record->frameCount, 10);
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
        EXPECT_FLOAT_EQ(track.localMatrix.m[3][1], static_cast<float>(t));
        EXPECT_FLOAT_EQ(track.max.x, 1.0f);
    }
    EXPECT_EQ(a.record->tracks[0].parent, nullptr);
    EXPECT_EQ(a.record->tracks[1].parent, &a.record->tracks[0]);
    // Track 0's first key lies at the origin: the rest length falls back to 1.
    EXPECT_FLOAT_EQ(a.record->restLength, 1.0f);
    EXPECT_FLOAT_EQ(a.record->restLengthInverse, 1.0f);
}

TEST(QlnAnimation, KeysAreStoredWFirstWithWNegated) {
    QlnFolder game;
    ChunkWriter w;
    w.Begin(qln::kHeader).Str("QLN").U32(420).U32(0).U32(30);
    for (int i = 0; i < 7; ++i) w.U32(0);
    w.U32(1).End();
    w.Begin(qln::kObject).Str("BONE").Str("");
    for (int i = 0; i < 9; ++i) w.F32(0);
    w.U32(0).U32(0).U32(0);
    w.Begin(qln::kAnimation).Begin(qln::kKeys).U32(0);
    w.F32(0.5f).F32(0.1f).F32(0.2f).F32(0.3f).F32(4).F32(0).F32(3);  // w, x, y, z, then translation
    w.End().End().End();
    w.Begin(qln::kEnd).End();
    game.Write("K.QLN", w.Bytes());
    ReadAnimation a("K.QLN");
    ASSERT_NE(a.record, nullptr);
    ExpectQuat(a.record->tracks[0].keys[0].rotation, {0.1f, 0.2f, 0.3f, -0.5f});
    EXPECT_FLOAT_EQ(a.record->tracks[0].length, 5.0f);
    EXPECT_FLOAT_EQ(a.record->restLength, 5.0f);
    EXPECT_FLOAT_EQ(a.record->restVector.z, 3.0f);
}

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
    m.objects[1].transform.reset();
    m.objects[2].parent = "LATER";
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
    auto object = [&w](const char* name) {
        w.Begin(qln::kObject).Str(name).Str("");
        for (int i = 0; i < 9; ++i) w.F32(0);
        w.U32(0).U32(0).U32(0);
    };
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
    EXPECT_EQ(a.record->tracks[0].name, nullptr);
    EXPECT_STREQ(a.record->tracks[1].name, "B");
    EXPECT_FLOAT_EQ(a.record->tracks[1].keys[0].translation.x, 2.0f);
}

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
