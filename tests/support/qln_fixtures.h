#pragma once
// QLN fixtures for tests: files written by the QLN writer into the current game
// folder, and malformed variants of them.

#include <cstdint>
#include <string>
#include <vector>

#include "game_folder.h"
#include "tools/qln/QlnWriter.h"

// A temporary game folder with one archive "QLN.pak" in the engine's pack set,
// holding the given files; loose files of the folder open too.
class QlnFolder : public TempGameFolder {
public:
    explicit QlnFolder(const std::vector<std::pair<std::string, std::string>>& packed = {});
    ~QlnFolder();
};

// Writes a model or animation file below the current folder.
void WriteQln(const std::string& name, const qln::Model& model);

// A malformed file and what is wrong with it.
struct QlnHostile {
    std::string what;
    std::string bytes;
};

// Offset of the first chunk with the given id, walking the file the way the
// readers do (fields of known chunks are stepped over); npos when none.
std::size_t FindQlnChunk(const std::string& bytes, std::uint16_t id, int nth = 0);
// Overwrites the u32 at offset.
void PatchU32(std::string& bytes, std::size_t offset, std::uint32_t value);

// Malformed variants of a two-track animation of ten frames (the writer's
// TurningAnimation(2, 10)), each of which a reader must refuse.
std::vector<QlnHostile> HostileAnimations();

// A two-bone strip whose body and a second mesh carry three frames of keys, with
// a dummy: every chunk kind a model reader takes.
qln::Model AnimatedStrip();
// Malformed variants of AnimatedStrip(), each of which the model reader must refuse.
std::vector<QlnHostile> HostileModels();
