#include "Orvane/Chunk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Orvane/PackedFile.h"
#include "chunk_writer.h"
#include "game_folder.h"
#include "pak_writer.h"

namespace {

// The stream of a chunked file held in a one-entry archive.
class ChunkStream {
public:
    explicit ChunkStream(const std::string& bytes) {
        PakWriter w;
        w.Add("F.QLN", bytes);
        w.Write("C.pak");
        pack.ReadDirectory("C.pak");
        stream = pack.Open("F.QLN", "rb");
    }
    ~ChunkStream() { PFClose(stream); }
    PackedFile pack;
    PFSTREAM* stream = nullptr;
};

// Walks the chunks nested in parent, entering those listed as containers;
// records "id@start+length" and stops at a bad chunk.
void Walk(PFSTREAM* s, const CHUNK* parent, std::vector<std::string>& out) {
    while (PFTell(s) < (parent ? parent->end : PFSize(s))) {
        CHUNK c;
        std::uint16_t id = ReadChunkHeaderIn(&c, parent, s);
        char line[64];
        std::snprintf(line, sizeof line, "%X@%u+%u", id, c.start, c.length);
        out.push_back(line);
        if (id == 0x1000) {
            PFSeek(s, 4, 1);  // the container's own field
            Walk(s, &c, out);
        }
        SkipChunk(&c, s);
    }
}

}  // namespace

// A file of nested chunks walks in order; a chunk of length 6 has no contents.
TEST(Chunk, Walk) {
    TempGameFolder game;
    ChunkWriter w;
    w.Begin(0xCABE).Str("QLN").U32(400).End();
    w.Begin(0x1000).U32(2);
    w.Begin(0x1100).F32(1.0f).End();
    w.Begin(0x1110).End();
    w.End();
    w.Begin(0xFFFF).End();
    ChunkStream file(w.Bytes());
    ASSERT_NE(file.stream, nullptr);
    std::vector<std::string> walk;
    Walk(file.stream, nullptr, walk);
    EXPECT_EQ(walk, (std::vector<std::string>{"CABE@0+14", "1000@14+26", "1100@24+10", "1110@34+6", "FFFF@40+6"}));
}

// Malformed chunks give id 0 and end where the walk must stop, so no walk
// reads past its parent or loops.
TEST(Chunk, Malformed) {
    TempGameFolder game;
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> walk;
    };
    const Case cases[] = {
        {"length below the header", ChunkWriter().Header(0x2000, 3).Raw("abcdef").Bytes(), {"0@0+12"}},
        {"length zero", ChunkWriter().Header(0x2000, 0).Bytes(), {"0@0+6"}},
        {"past the end", ChunkWriter().Header(0x2000, 100).Raw("xx").Bytes(), {"0@0+8"}},
        {"header cut", ChunkWriter().Begin(0x2000).End().U16(0x3000).U8(1).Bytes(), {"2000@0+6", "0@6+3"}},
        {"past its parent",
         ChunkWriter().Header(0x1000, 6 + 4 + 6).U32(1).Header(0x2000, 50).Raw(std::string(40, 'p')).Bytes(),
         {"1000@0+16", "0@10+6", "0@16+40"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChunkStream file(c.bytes);
        ASSERT_NE(file.stream, nullptr);
        std::vector<std::string> walk;
        Walk(file.stream, nullptr, walk);
        EXPECT_EQ(walk, c.walk);
    }
}
