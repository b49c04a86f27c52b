// The object image a server names (its OBJECTSINFO record's graphic): the
// input, up to its first NUL, is the name. It may only name a picture of the
// objects' folder: a picture of another size stands in the game folder, in
// its DATA folder and beside the game folder, and loading it is a fault.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Orvane/Video.h"
#include "client/gameplay/GameObjects.h"
#include "client/net/GameNetworkPackets/ObjectTypes.h"
#include "fuzz_video.h"
#include "pcx_writer.h"

namespace fs = std::filesystem;

namespace {

void Picture(const fs::path& path, int w, int h) {
    fs::create_directories(path.parent_path());
    const std::string bytes = WritePcx24(w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w * h), 0x336699));
    WriteBytes(path.c_str(), reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!StartFuzzVideo("object-image-fuzz")) std::abort();
    const fs::path box = fs::current_path();
    Picture(box / "game" / "DATA" / "OBJETOS" / "ESPADA.PCX", 3, 2);
    for (const fs::path& outside : {box / "FUERA.PCX", box / "game" / "FUERA.PCX", box / "game" / "DATA" / "FUERA.PCX"})
        Picture(outside, 7, 5);
    fs::current_path(box / "game");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string name(reinterpret_cast<const char*>(data), size);
    name.resize(name.find('\0') == std::string::npos ? name.size() : name.find('\0'));
    ObjectInfoEntry record{};
    record.id = 77;
    record.imageName = name.data();
    LoadObjectImage(&record);
    if (!record.image) return 0;
    if (record.image->width != 3 || record.image->height != 2) std::abort();
    FreeBlock(record.image);
    return 0;
}
