// The face layers and hair palettes of the TFF packs, read once at start-up
// through the pack set into the fixed holder arrays.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Orvane/MultiPackFile.h"
#include "Orvane/PackedFile.h"
#include "client/frontend/GeneradorDePersonajes.h"
#include "client/services/kernelvornhal.h"
#include "client/services/log.h"
#include "platform/byteorder.h"

bmp GamasPelos[kHairPalettes];
Componente PelosMendas[7], PelosPibas[7], CejasMendas[5], CejasPibas[6], BarbasMendas[7], Maquillaje[8];

namespace {

constexpr char kTffFolder[] = "DATA\\Generador de Personajes\\Datos\\";
constexpr std::size_t kEntrySize = 20, kPaletteSize = 768;

// The whole file through the pack set; false when it does not open or cannot be read.
bool ReadPackFile(const char* name, std::vector<std::uint8_t>* bytes) {
    char path[256];
    std::snprintf(path, sizeof path, "%s%s", kTffFolder, name);
    PFSTREAM* stream = PackSet.Open(path, "rb");
    if (!stream) return false;
    const std::uint32_t size = PFSize(stream);
    bool ok = size <= (64u << 20);
    if (ok) {
        bytes->resize(static_cast<std::size_t>(size));
        ok = size == 0 || PFRead(bytes->data(), 1, bytes->size(), stream) == bytes->size();
    }
    PFClose(stream);
    return ok;
}

bool LoadLayerPack(const char* name, int entries, int bytesPerPixel, Componente* holders) {
    std::vector<std::uint8_t> bytes;
    if (!ReadPackFile(name, &bytes)) return false;
    if (ReadTffLayerPack(bytes.data(), bytes.size(), entries, bytesPerPixel, holders)) return true;
    ClientDebugLog("\nERROR: broken image pack <%s>", name);
    return false;
}

}  // namespace

// The entries' blocks follow one another after the whole table. The stored
// count is not trusted: a count above the entries read sizes the table when
// that table fits and the blocks after it fit too (a pack holding more entries
// than are read still finds the first blocks); otherwise the table is the
// entries read, whatever the count says. A pack whose entries or blocks end
// early is broken. The whole pack is checked before a holder changes.
bool ReadTffLayerPack(const std::uint8_t* data, std::size_t size, int entries, int bytesPerPixel, Componente* holders) {
    if (!data || size < 4 || entries <= 0 || (bytesPerPixel != 2 && bytesPerPixel != 4)) return false;
    const std::uint32_t stored = plat::LoadU32(data);
    const std::size_t fits = (size - 4) / kEntrySize;
    if (fits < static_cast<std::size_t>(entries)) return false;
    struct Entry {
        std::int32_t x, y;
        std::uint32_t width, height;
        std::size_t at, bytes;
    };
    std::vector<Entry> list(static_cast<std::size_t>(entries));
    for (int i = 0; i < entries; ++i) {
        const std::uint8_t* e = data + 4 + kEntrySize * static_cast<std::size_t>(i);
        Entry& entry = list[static_cast<std::size_t>(i)];
        entry.x = static_cast<std::int32_t>(plat::LoadU32(e + 4));
        entry.y = static_cast<std::int32_t>(plat::LoadU32(e + 8));
        entry.width = plat::LoadU32(e + 12);
        entry.height = plat::LoadU32(e + 16);
        if (!BmpSizeAccepted(entry.width, entry.height)) return false;
        entry.bytes = static_cast<std::size_t>(entry.width) * entry.height * static_cast<std::size_t>(bytesPerPixel);
    }
    // Places the blocks after a table of that many entries; false when one ends past the pack.
    auto place = [&](std::size_t tableEntries) {
        std::size_t at = 4 + kEntrySize * tableEntries;
        for (Entry& entry : list) {
            if (size - at < entry.bytes) return false;
            entry.at = at;
            at += entry.bytes;
        }
        return true;
    };
    const bool larger = stored > static_cast<std::uint32_t>(entries) && stored <= fits;
    if (!(larger && place(stored)) && !place(static_cast<std::size_t>(entries))) return false;
    for (int i = 0; i < entries; ++i) {
        const Entry& entry = list[static_cast<std::size_t>(i)];
        auto* pixels = static_cast<std::uint8_t*>(std::malloc(entry.bytes));
        if (!pixels) return false;
        std::memcpy(pixels, data + entry.at, entry.bytes);
        Componente& holder = holders[i];
        if (!holder.Create(pixels, static_cast<int>(entry.width), static_cast<int>(entry.height),
                           bytesPerPixel == 2 ? kBmpIndexAlpha : kBmpRgba32)) {
            std::free(pixels);
            return false;
        }
        holder.x = entry.x;
        holder.y = entry.y;
    }
    return true;
}

// More palettes than the array holds are not read: the choices run to 40.
int ReadTffPalettePack(const std::uint8_t* data, std::size_t size, bmp* palettes) {
    if (!data || size < 4) return -1;
    const std::uint32_t count = plat::LoadU32(data);
    const std::uint32_t kept = count < static_cast<std::uint32_t>(kHairPalettes) ? count : kHairPalettes;
    if ((size - 4) / kPaletteSize < kept) return -1;
    for (std::uint32_t i = 0; i < kept; ++i) {
        auto* pixels = static_cast<std::uint8_t*>(std::malloc(kPaletteSize));
        if (!pixels) return -1;
        std::memcpy(pixels, data + 4 + kPaletteSize * i, kPaletteSize);
        palettes[i].Attach(pixels, 256, 1, kBmpRgb24);
    }
    return static_cast<int>(kept);
}

bool LoadGamasPelosTFF() {
    std::vector<std::uint8_t> bytes;
    if (!ReadPackFile("GamasPelos.TFF", &bytes)) return false;
    const int read = ReadTffPalettePack(bytes.data(), bytes.size(), GamasPelos);
    if (read < 0) {
        ClientDebugLog("\nERROR: broken image pack <%s>", "GamasPelos.TFF");
        return false;
    }
    if (read < kHairPalettes) ClientDebugLog("\nWARNING: GamasPelos.TFF holds %d palettes of %d", read, kHairPalettes);
    return true;
}

bool LoadPelosMendasTFF() { return LoadLayerPack("PelosMendas.TFF", 7, 2, PelosMendas); }
bool LoadPelosPibasTFF() { return LoadLayerPack("PelosPibas.TFF", 7, 2, PelosPibas); }
bool LoadCejasMendasTFF() { return LoadLayerPack("CejasMendas.TFF", 4, 2, CejasMendas); }
bool LoadCejasPibasTFF() { return LoadLayerPack("CejasPibas.TFF", 5, 2, CejasPibas); }
bool LoadBarbasMendasTFF() { return LoadLayerPack("BarbasMendas.TFF", 6, 2, BarbasMendas); }
bool LoadMaquillajeTFF() { return LoadLayerPack("Maquillaje.TFF", 7, 4, Maquillaje); }

bool LoadGeneradorTFF() {
    struct Pack {
        const char* name;
        bool (*load)();
    };
    static const Pack kPacks[] = {
        {"GamasPelos.TFF", LoadGamasPelosTFF},   {"PelosMendas.TFF", LoadPelosMendasTFF},
        {"PelosPibas.TFF", LoadPelosPibasTFF},   {"CejasMendas.TFF", LoadCejasMendasTFF},
        {"CejasPibas.TFF", LoadCejasPibasTFF},   {"BarbasMendas.TFF", LoadBarbasMendasTFF},
        {"Maquillaje.TFF", LoadMaquillajeTFF},
    };
    for (const Pack& p : kPacks)
        if (!p.load()) AbortGame(p.name, "%s", GetText(30));
    LoadBaseFaces();
    LoadBaseWFaces();
    return true;
}
