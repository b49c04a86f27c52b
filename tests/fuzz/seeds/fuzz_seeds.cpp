// Writes a small seed corpus for every fuzz target, made by the project's own
// writers and sample files, so that each run starts past the readers' header
// checks: fuzz_seeds <output folder> <source folder> makes
// <output folder>/<target>/<seed>. The build runs it after the targets (see
// tests/fuzz/README.md).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "WQBLibrary/LoginPackets.h"
#include "WQBLibrary/LoginTypes.h"
#include "WQBLibrary/Quopak.h"
#include "WQBLibrary/UpdateFiles.h"
#include "ZRN2Library/Wire.h"
#include "client/gameplay/GameCombat/FightPackets.h"
#include "client/gameplay/GameKeyboard.h"
#include "client/kernel/Brenmoor.h"
#include "client/minigames/BoardGame.h"
#include "client/minigames/BoardGame/BoardGameState.h"
#include "client/minigames/CardTable.h"
#include "client/net/GameNetworkBox.h"
#include "client/net/GameNetworkPackets.h"
#include "client/net/GameNetworkPackets/GamePackets.h"
#include "client/windows/TextWindows.h"
#include "client/world/vectorize.h"
#include "login_accounts.h"
#include "login_records.h"
#include "login_script.h"
#include "update_fileset.h"
#include "pak_writer.h"
#include "pcx_writer.h"
#include "platform/byteorder.h"
#include "bmp_writer.h"
#include "rla_writer.h"
#include "room_content.h"
#include "tools/qln/QlnWriter.h"
#include "tools/roombaker/RoomFiles.h"
#include "tools/tff/TffWriter.h"
#include "wav_writer.h"
// Ambient environments.
#include "env_writer.h"

namespace fs = std::filesystem;

namespace {

fs::path Out;
fs::path Source;
int Failures = 0;

std::string Text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::string Le16(unsigned v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)}; }

std::string ReadSource(const std::string& relative) {
    std::ifstream in(Source / relative, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "fuzz_seeds: cannot read %s\n", (Source / relative).c_str());
        ++Failures;
        return {};
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Seed(const char* target, const std::string& name, const std::string& bytes) {
    const fs::path folder = Out / target;
    fs::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "fuzz_seeds: cannot write %s\n", (folder / name).c_str());
        ++Failures;
    }
}

template <class T>
std::string Packet(const T& packet) {
    std::vector<BYTE> bytes;
    WritePacket(packet, bytes);
    return std::string(bytes.begin(), bytes.end());
}

std::vector<std::uint32_t> Gradient(int w, int h) {
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixels.push_back(static_cast<std::uint32_t>(x * 40 << 16 | y * 40 << 8 | 0x30));
    return pixels;
}

std::vector<tff::Layer> Layers(int n, int bytesPerPixel) {
    std::vector<tff::Layer> layers;
    for (int i = 0; i < n; ++i) {
        tff::Layer l;
        l.x = 3 * i, l.y = 2 * i;
        l.width = 2, l.height = 2;
        for (int k = 0; k < 4 * bytesPerPixel; ++k) l.pixels.push_back(static_cast<std::uint8_t>(17 * i + k));
        layers.push_back(l);
    }
    return layers;
}

// ---- Files ------------------------------------------------------------------------------------

void FileSeeds() {
    Seed("language_fuzz", "sample", ReadSource("tools/sample-game/texts/ES_Lan_Messages.txt").substr(0, 4096));
    Seed("language_fuzz", "formats", "[1]Uno\r\n[14]Falta %s\r\n[38]%d:%d:%d %s\r\n[2]Dos %s y %s\r\n");
    Seed("profile_fuzz", "engine", ReadSource("tools/sample-game/config/Default.INI"));
    Seed("profile_fuzz", "small", "[GameFlags]\r\nWindowMode=0\r\nLog=1\r\n\r\n[Vacia]\r\n; nota\r\nclave = valor \r\n");
    Seed("menu_layouts_fuzz", "sample", ReadSource("tools/sample-game/config/Menu2.INI"));
    Seed("console_files_fuzz", "autoexec", ReadSource("tools/sample-game/config/AUTOEXEC.TXT"));
    Seed("console_files_fuzz", "words", ReadSource("tools/sample-game/texts/ES_Lan_Console.txt").substr(0, 2048));
    Seed("character_files_fuzz", "hgen", ReadSource("tools/sample-game/config/HGen.INI"));
    Seed("character_files_fuzz", "mgen", ReadSource("tools/sample-game/config/MGen.INI"));
    Seed("character_files_fuzz", "anims", ReadSource("tools/sample-game/config/animsatribs.txt"));
    Seed("character_files_fuzz", "layers2", tff::LayerPack(Layers(7, 2), 2));
    Seed("character_files_fuzz", "layers4", tff::LayerPack(Layers(7, 4), 4));
    std::vector<tff::Palette> palettes(3);
    for (std::size_t i = 0; i < palettes.size(); ++i)
        for (std::size_t k = 0; k < palettes[i].size(); ++k) palettes[i][k] = static_cast<std::uint8_t>(i * 7 + k);
    Seed("character_files_fuzz", "palettes", tff::PalettePack(palettes));

    // Images: BMP (both readers), raw layer images, PCX, RLA, JPEG, RLZ.
    Seed("image_layers_fuzz", "bmp24", BmpFile24(5, 3, Gradient(5, 3)));
    Seed("image_layers_fuzz", "bmp24-topdown", BmpFile24(4, 2, Gradient(4, 2), true));
    std::vector<std::uint32_t> grey(256);
    for (std::uint32_t i = 0; i < 256; ++i) grey[i] = i * 0x010101u;
    Seed("image_layers_fuzz", "bmp8", BmpFile8(4, 4, grey, std::vector<std::uint8_t>(16, 9)));
    std::vector<std::uint8_t> rgba;
    for (int i = 0; i < 4 * 3 * 4; ++i) rgba.push_back(static_cast<std::uint8_t>(i * 13));
    Seed("image_layers_fuzz", "raw", tff::RawImage(4, 3, rgba));
    Seed("ui_pictures_fuzz", "pcx24", WritePcx24(16, 8, Gradient(16, 8)));
    Seed("ui_pictures_fuzz", "pcx8", WritePcx8(16, 8, std::vector<std::uint8_t>(128, 3), grey));
    // Textures: an option byte (flags 1 mip levels, 2 alpha, 4 quarter size, 8 filter,
    // 16 two frames behind a u16 length, 32 colour key), then the picture(s).
    const std::string texture = room::EncodePcx24(16, 16, Gradient(16, 16));
    Seed("pcx_texture_fuzz", "pcx24", std::string(1, '\0') + texture);
    Seed("pcx_texture_fuzz", "pcx24-mip-quarter", std::string(1, '\x0d') + texture);
    Seed("pcx_texture_fuzz", "pcx8-alpha", std::string(1, '\x22') + WritePcx8(16, 8, std::vector<std::uint8_t>(128, 3), grey));
    const std::string frame = room::EncodePcx24(8, 4, Gradient(8, 4));
    Seed("pcx_texture_fuzz", "frames", std::string(1, '\x10') + Le16(static_cast<unsigned>(frame.size())) + frame + texture);
    std::vector<std::uint8_t> rgb;
    for (std::uint32_t p : Gradient(16, 16)) {
        rgb.push_back(static_cast<std::uint8_t>(p >> 16));
        rgb.push_back(static_cast<std::uint8_t>(p >> 8));
        rgb.push_back(static_cast<std::uint8_t>(p));
    }
    Seed("jpeg_fuzz", "gradient", room::EncodeJpeg(rgb, 16, 16));
    std::vector<std::uint16_t> depth(8 * 6);
    for (std::size_t i = 0; i < depth.size(); ++i) depth[i] = static_cast<std::uint16_t>(i * 900);
    Seed("rlz_fuzz", "depth", room::EncodeRlz(8, 6, depth));
    RlaImage rla;
    rla.width = 4, rla.height = 3;
    for (int i = 0; i < 12; ++i) rla.depth.push_back(2.0f + static_cast<float>(i) * 10.0f);
    Seed("rla_fuzz", "plain", Text(WriteRla(rla)));

    // Archives and models.
    PakWriter pak;
    pak.Add("DATA\\A.TXT", TextBytes(300, 1), true);
    pak.Add("DATA\\B.BIN", NoiseBytes(90, 2));
    pak.Add("GFX\\C.PCX", TextBytes(40, 3));
    Seed("pak_fuzz", "three", pak.Bytes());
    PakWriter one;
    one.Add("A", "hola");
    Seed("pak_fuzz", "one", one.Bytes());
    Seed("qln_fuzz", "cube", qln::Write(qln::TexturedCube("T.PCX")));
    Seed("qln_fuzz", "skinned", qln::Write(qln::SkinnedStrip(3)));
    Seed("qln_fuzz", "materials", qln::Write(qln::ManyMaterials(3)));
    Seed("qln_fuzz", "bend-animation", qln::Write(qln::BendAnimation(2, 3)));
    Seed("qln_fuzz", "turn-animation", qln::Write(qln::TurningAnimation(2, 4)));

    VcrContents vcr;
    vcr.cellWidth = vcr.cellHeight = 8;
    vcr.vertices = {{0, 0, 0.5f}, {8, 0, 0.5f}, {0, 8, 0.25f}, {8, 8, 0.25f}};
    vcr.indices = {0, 1, 2, 2, 1, 3};
    vcr.depthWidth = vcr.depthHeight = 8;
    Seed("vcr_fuzz", "quad", Text(EncodeVcr(vcr)));

    // One byte of book/line length, then a books file.
    Seed("text_windows_fuzz", "books", std::string(1, '\x20') + Text(EncodeBooks({{"Primera linea", "", "Otra"}, {"Libro dos"}})));
    Seed("text_windows_fuzz", "lines", std::string(1, '\x08') + "una linea larga que se corta\r\ny otra\n");

    Seed("sound_files_fuzz", "pcm16", std::string(1, '\0') + Text(wav::PcmWave(1, 22050, 16, wav::Samples16({0, 1000, -1000, 32767, -32768}))));
    Seed("sound_files_fuzz", "pcm8-stereo", std::string(1, '\2') + Text(wav::PcmWave(2, 11025, 8, {128, 130, 126, 140})));
    Seed("sound_files_fuzz", "bmp", std::string(1, '\1') + BmpFile24(3, 2, Gradient(3, 2)));
    Seed("sound_files_fuzz", "bmp8", std::string(1, '\3') + BmpFile8(2, 2, grey, std::vector<std::uint8_t>(4, 1)));
}

// ---- Login and update ---------------------------------------------------------------------------

// A login_packets_fuzz record: the packet type's index in the target's table, a u16 size, the payload.
std::string LoginRecord(unsigned index, const std::string& payload) {
    return std::string(1, static_cast<char>(index)) + Le16(static_cast<unsigned>(payload.size())) + payload;
}

void LoginSeeds() {
    AccountData account;
    account.account = 4242;
    account.characters[0] = MakeStandInCharacter({0, "Aldric", 1, 0, 1500, 5});
    account.characters[2] = MakeStandInCharacter({2, "Brisa", 0, 1, 300, 5});
    const std::string accountBytes = Text(BuildAccountData(account));
    NewCharacter created;
    created.slot = 1;
    created.record = MakeStandInCharacter({1, "Corvo", 1, 2, 0, 5});
    const std::string classTable = Text(BuildClassTable(SampleClassTable()));

    // The order of the target's type table: account, refusal, created, deleted,
    // channels, servers, available servers, server removed, offences, text.
    Seed("login_packets_fuzz", "account", LoginRecord(0, accountBytes));
    Seed("login_packets_fuzz", "refusal", LoginRecord(1, std::string(1, '\4')));
    Seed("login_packets_fuzz", "session",
         LoginRecord(2, Text(BuildNewCharacter(created))) + LoginRecord(3, std::string(1, '\1')) +
             LoginRecord(4, Text(BuildChannels({{1, "General"}, {2, "Comercio"}}))) +
             LoginRecord(5, Text(BuildServers({{5, {1, 100, "Brenmoor I", "127.0.0.1"}}}))) +
             LoginRecord(6, std::string("\1\3\0\0\0", 5) + "abc") + LoginRecord(7, std::string("\5\0\0\0", 4)) +
             LoginRecord(8, Text(ClassTablePayload(BuildClassTable(SampleClassTable())))) +
             LoginRecord(9, "Bienvenidos a Brenmoor"));

    std::string characters;
    for (const CharacterRecord& r : account.characters) characters += std::string(r.bytes.begin(), r.bytes.end());
    Seed("character_choice_fuzz", "account", characters);
    Seed("login_lists_fuzz", "classes", classTable);
    Seed("login_lists_fuzz", "blocks", std::string("\1\5\0\0\0\3\0\1\0\2\0\3\0", 13));
    Seed("login_standin_fuzz", "accounts",
         "\1cuenta prueba1 " + HashLoginPassword("brenmoor", "muestra") + "\npersonaje 0 Aldric 1 0 1500 5\n");
    std::vector<std::uint8_t> record(kNewCharRecordSize, 0);
    std::memcpy(record.data(), "Dalia", 5);
    record[23] = 1;
    Seed("login_standin_fuzz", "create", std::string(1, '\0') + Text(BuildCreateCharPacket(record.data(), record.size())));
    // A session of client packets: records of a pick (0 login, 1 file request,
    // 2 delete, 3 create), a length byte and the payload.
    auto standIn = [](unsigned pick, const std::vector<std::uint8_t>& payload) {
        return std::string{static_cast<char>(pick), static_cast<char>(payload.size())} + Text(payload);
    };
    const std::string login = "prueba\0secreto\0";
    const std::string wrong = "prueba\0otra\0";
    const std::vector<std::uint8_t> loginBlock = BuildLoginBlock(login.data(), login.size(), kDefaultLoginKey, 9);
    Seed("login_standin_fuzz", "login-delete",
         std::string(1, '\2') + standIn(0, BuildLoginBlock(wrong.data(), wrong.size(), kDefaultLoginKey, 9)) +
             standIn(0, loginBlock) + standIn(2, {1}) + standIn(2, {7}) +
             standIn(3, BuildCreateCharPacket(record.data(), record.size())));
    Seed("login_standin_fuzz", "file-requests",
         std::string(1, '\2') + standIn(1, BuildFileRequest(0, {"Data\\nuevo.dat", 700, 0, 0, 700})) +
             standIn(1, BuildFileRequest(650, {"DATA\\NUEVO.DAT", 700, 0, 0, 700})) +
             standIn(1, BuildFileRequest(0, {"..\\fuera.dat", 1, 0, 0, 1})));

    // Update files: the first byte picks the Quopak reader (0) or the resume file (1).
    const std::string content = TextBytes(500, 4);
    Seed("update_files_fuzz", "quopak", std::string(1, '\0') + Text(BuildQuopak("Data\\c.dat", content.data(), content.size())));
    std::string resume;
    for (std::uint32_t v : {500u, 0u, 7u, 9u})
        for (int b = 0; b < 4; ++b) resume += static_cast<char>(v >> (8 * b) & 0xFF);
    resume += std::string("Data\\c.dat") + '\0' + content.substr(0, 120);
    Seed("update_files_fuzz", "resume", std::string(1, '\1') + resume);

    // The launcher's downloads: records of a pick (0 list, 1 header, 2 data,
    // 3 end, 4 not available, 5 a resume file), a u16 length and the payload,
    // as the stand-in update server answers each request.
    auto download = [](unsigned pick, const std::string& payload) {
        return std::string(1, static_cast<char>(pick)) + Le16(static_cast<unsigned>(payload.size())) + payload;
    };
    auto downloadOf = [&](const UpdateFileSet& files, std::size_t chunk) {
        std::string out = download(0, Text(files.ListPayload()));
        for (const FileListEntry& e : files.List()) {
            const std::vector<std::uint8_t> request = BuildFileRequest(0, e);
            for (const UpdatePacket& p : files.Answer(request.data(), request.size(), chunk)) {
                const unsigned pick = p.type == PKT_FILEHEADER ? 1 : p.type == PKT_FILEDATA ? 2
                                    : p.type == PKT_FILEEND    ? 3 : 4;
                out += download(pick, Text(p.payload));
            }
        }
        return out;
    };
    const std::string small = TextBytes(300, 3);
    UpdateFileSet plain;
    plain.AddPlain("Data\\nuevo.dat", std::vector<std::uint8_t>(small.begin(), small.end()));
    plain.AddQuopak("Data\\Sub\\pack.dat.qpk", "pack.dat", std::vector<std::uint8_t>(small.begin(), small.begin() + 90));
    Seed("launcher_downloads_fuzz", "files", downloadOf(plain, 120));
    UpdateFileSet launcher;
    launcher.AddPlain(kLauncherName, std::vector<std::uint8_t>(small.begin(), small.begin() + 40));
    Seed("launcher_downloads_fuzz", "launcher", downloadOf(launcher, 64));
    UpdateFileSet hostile;
    hostile.AddRaw({"..\\fuera.dat", 20, 0, 0, 20}, std::vector<std::uint8_t>(20, 'x'));
    Seed("launcher_downloads_fuzz", "outside", downloadOf(hostile, 64));
    UpdateFileSet escaping;
    escaping.AddQuopak("Data\\x.qpk", "..\\..\\fuera.dat", std::vector<std::uint8_t>(30, 'y'));
    Seed("launcher_downloads_fuzz", "container-outside", downloadOf(escaping, 64));
    Seed("launcher_downloads_fuzz", "resumed", download(5, resume) + downloadOf(plain, 200));
}

// ---- Network framing ----------------------------------------------------------------------------

// A user datagram of the link targets, scrambled for its connection.
std::string UserDatagram(std::uint16_t flags, std::uint8_t pieces, std::uint8_t piece, std::uint32_t packetId,
                         std::uint32_t source, std::uint32_t destination, const std::string& payload,
                         std::uint32_t connection) {
    zrn2::Layer1Header h;
    h.source = source;
    h.destination = destination;
    h.flags = flags;
    h.fragmentCount = pieces;
    h.fragmentIndex = piece;
    h.packetId = packetId;
    std::vector<std::uint8_t> b = zrn2::MakeUserDatagram(
        h, source, destination, reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size());
    zrn2::Scramble(b.data() + zrn2::kHeaderSize, b.size() - zrn2::kHeaderSize, connection);
    return Text(b);
}

// A net_framing_fuzz record: a u16 size and the datagram (size 0: a tick).
std::string Framed(const std::string& datagram) { return Le16(static_cast<unsigned>(datagram.size())) + datagram; }

// A link_fuzz record: the op, a u8 length and the bytes.
std::string LinkRecord(unsigned op, const std::string& bytes) {
    return std::string(1, static_cast<char>(op)) + std::string(1, static_cast<char>(bytes.size())) + bytes;
}

// A link_fuzz user datagram's fields: flags, piece count and index, packet id,
// sender, destination, then the payload.
std::string LinkUser(std::uint16_t flags, std::uint8_t pieces, std::uint8_t piece, std::uint32_t packetId,
                     std::uint32_t sender, std::uint32_t destination, const std::string& payload) {
    std::string b = Le16(flags) + std::string(1, static_cast<char>(pieces)) + std::string(1, static_cast<char>(piece));
    for (std::uint32_t v : {packetId, sender, destination})
        for (int i = 0; i < 4; ++i) b += static_cast<char>(v >> (8 * i) & 0xFF);
    return b + payload;
}

std::string Le32(std::uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }

// The entries of a multi-packet: each a u32 size, then sender, destination and
// the payload; a size of 0 closes the chain.
std::string MultiChain(std::uint32_t sender, std::uint32_t destination, const std::vector<std::string>& payloads) {
    std::string chain;
    for (const std::string& p : payloads)
        chain += Le32(static_cast<std::uint32_t>(8 + p.size())) + Le32(sender) + Le32(destination) + p;
    return chain + Le32(0);
}

void NetSeeds() {
    using namespace zrn2;
    constexpr std::uint16_t kMulti = kFlagGuaranteed | kFlagMulti;
    const std::uint32_t guid = 0x1234, id = 9, connection = 0x55AA;
    const std::string tick = Le16(0);
    const std::string game = Le16(5010) + "hola";  // a game packet's code and payload
    // The client's join answered, then user packets both ways, one in two
    // pieces, a multi-packet, acknowledgements, a leave and a refusal.
    Seed("net_framing_fuzz", "join",
         Framed(Text(MakeJoinRequest(guid, "prueba1", 77, 0))) + tick +
             Framed(Text(MakeJoinAccepted(guid, id, connection, 0))) + tick);
    Seed("net_framing_fuzz", "session",
         Framed(Text(MakeJoinAccepted(guid, id, connection, 1))) + tick +
             Framed(UserDatagram(kFlagGuaranteed, 1, 0, 1, kServerId, id, game, connection)) +
             Framed(UserDatagram(kFlagGuaranteed, 2, 0, 2, kServerId, id, game, connection)) +
             Framed(UserDatagram(kFlagGuaranteed, 2, 1, 3, kServerId, id, "adios", connection)) +
             Framed(UserDatagram(kMulti, 1, 0, 4, kServerId, id, MultiChain(kServerId, id, {game, Le16(5011)}),
                                 connection)) +
             tick + Framed(Text(MakeLeaveAccepted(guid, id, 90, 0))) + tick);
    Seed("net_framing_fuzz", "leave", Framed(Text(MakeLeaveRequest(guid, id, 80, 0))) + tick);
    Seed("net_framing_fuzz", "reset", Framed(Text(MakeConnectionReset(3, 4, 90))) + tick);

    // link_fuzz: the joined players are 2 (Ana, who sends) and 3 (Bea).
    Seed("link_fuzz", "user-packets",
         LinkRecord(3, LinkUser(kFlagGuaranteed, 1, 0, 1, 2, kServerId, game)) + LinkRecord(5, std::string(1, '\5')) +
             LinkRecord(4, LinkUser(kFlagGuaranteed, 1, 0, 1, kServerId, 2, game)) +
             LinkRecord(3, LinkUser(kFlagGuaranteed, 2, 0, 2, 2, 0, game)) +
             LinkRecord(3, LinkUser(kFlagGuaranteed, 2, 1, 3, 2, 0, "adios")) +
             LinkRecord(3, LinkUser(kMulti, 1, 0, 4, 2, kServerId, MultiChain(2, kServerId, {game, Le16(5011)}))) +
             LinkRecord(5, std::string(1, '\40')));
    Seed("link_fuzz", "raw",
         LinkRecord(1, Text(MakeJoinRequest(0x77, "extra", 5, 0))) + LinkRecord(0, Text(MakeLeaveRequest(0x77, 2, 6, 0))) +
             LinkRecord(2, Text(MakeConnectionReset(kServerId, 2, 7))) + LinkRecord(5, std::string(1, '\20')));
}

// ---- Game packets and tables --------------------------------------------------------------------

void GameSeeds() {
    const StandInContent content = SampleRoomContent();
    Seed("npc_info_fuzz", "bots", std::string(1, '\0') + Text(WriteBotsInfo(content.npcTypes)));
    for (const StandInRoomContent& room : content.rooms) {
        if (!room.mobs.empty()) Seed("npc_info_fuzz", "mobs", std::string(1, '\1') + Text(WriteRoomMobs(room.mobs)));
        if (!room.cameras.empty()) Seed("room_boxes_fuzz", "boxes", Text(WriteBoxesRecord(room.cameras)));
    }
    const std::string supplies = Text(WriteSuppliesInfo(content.supplies));
    Seed("supplies_fuzz", "table", std::string(1, '\0') + supplies);
    std::vector<BYTE> coded;
    if (BuildWordCodedFile({"Una espada", "Un escudo de madera", ""}, &coded))
        Seed("supplies_fuzz", "texts", std::string(1, '\1') + Text(coded));
    Seed("supplies_fuzz", "writer", std::string(1, '\2') + "linea uno\nlinea dos\n");

    MapInfoTable map{{{1, "Celda A", "CELDA_A", 0, {{2, "p1", 0}}}, {2, "Modulo 3N", "PASILLO", 1, {{1, "p1", 0}}}}};
    Seed("rooms_map_fuzz", "two-rooms", Packet(map));
    RoomParamsBlock params{};
    params.doorCode = 1;
    params.mapId = 1;
    params.roomId = 3;
    Seed("room_params_fuzz", "door", Packet(params));
    params.doorCode = kDoorCodeSpawn;
    params.x = 1, params.y = 2, params.z = 3, params.heading = 90;
    params.mapId = 2;
    Seed("room_params_fuzz", "spawn", Packet(params));

    const BotMovesPacket move{0x50, 10.0f, 0.0f, -4.0f, 90.0f, 1};
    const std::string moveBytes = Packet(move);
    // game_commands: two mobs (ids 0 and 1), a walk of mob 1, frames, a stack
    // cleaned, a mob destroyed, a frame.
    const BotMovesPacket walk{1, 10.0f, 0.0f, -4.0f, 90.0f, 1};
    Seed("game_commands_fuzz", "moves",
         std::string("\3\3\0", 3) + Packet(walk) + std::string("\1\1\2\0\4\0\1", 7));
    // game_packets: direction and table flags, the id, the payload.
    Seed("game_packets_fuzz", "botmoves", std::string(1, '\0') + Le16(ServerGamePacket::BOTMOVESINROOM) + moveBytes);
    Seed("game_packets_fuzz", "objects", std::string(1, '\2') + Le16(0) + supplies.substr(0, 64));
    // A status block in its short form, and padded after the surname's NUL to its fixed size.
    const std::string status = Packet(PlayerStatusPacket{7, 3, 0x16, -1, 5, 0, 0, "Ruiz"});
    Seed("game_packets_fuzz", "status", std::string(1, '\0') + Le16(ServerGamePacket::PLAYERSTATUS) + status);
    Seed("game_packets_fuzz", "status-padded", std::string(1, '\0') + Le16(ServerGamePacket::PLAYERSTATUS) + status +
                                                   std::string(PlayerStatusPacket::kBlockSize - status.size(), '\0'));
    // game_proc: op, u16 id, sender pick, length, payload.
    Seed("game_proc_fuzz", "moves",
         std::string(1, '\0') + Le16(ServerGamePacket::BOTMOVESINROOM) + std::string(1, '\0') +
             std::string(1, static_cast<char>(moveBytes.size())) + moveBytes + std::string("\3\0\0\0\0", 5));
    Seed("actor_status_fuzz", "statuses", std::string("\0\1\2\0\3\3\5\1\0\2\5\0\0\0\4\1\7\377\377\1", 20));
    // fight_packets: a duel joined (the client is id 1), a turn, a blow, a
    // joiner, the own attack, an escape and the end; records of pick, length, payload.
    {
        const auto record = [](std::uint8_t pick, const std::vector<BYTE>& payload) {
            return std::string(1, static_cast<char>(pick)) + static_cast<char>(payload.size()) +
                   std::string(payload.begin(), payload.end());
        };
        const auto fighter = [](BYTE slot, DWORD id, BYTE team) {
            FighterEntry e;
            e.slot = slot;
            e.netId = id;
            e.team = team;
            e.maxHitPoints = e.hitPoints = 30;
            e.actionPoints = 4;
            e.attacks = 2;
            return e;
        };
        JoinedToFightPacket join;
        join.fightId = 1;
        join.entries = {fighter(0, 1, 0), fighter(1, 2, 1)};
        join.names = {{"Ana"}, {"Bo"}};
        join.seconds = {{""}, {""}};
        std::vector<BYTE> b, t, a, j, e;
        WritePacket(join, b);
        WritePacket(TurnPassedPacket{0, 0, 4, 2, 0x11}, t);
        AttackDonePacket hit;
        hit.target = 1;
        hit.damage = 12;
        hit.newHitPoints = 18;
        hit.result = 1;
        WritePacket(hit, a);
        WritePacket(FighterJoinedPacket{fighter(2, 3, 2), "Cy", ""}, j);
        WritePacket(FightExperiencePacket{50.0f, 0, 0, 110, 30, 1, 0, 0}, e);
        Seed("fight_packets_fuzz", "duel",
             record(0, b) + record(5, t) + record(16, {2, 0}) + record(6, a) + record(1, j) + record(19, {}) +
                 record(4, {1}) + record(9, {0}) + record(10, e) + record(19, {}));
    }
    // game_server: join, a good definition, initial params, pass a door, leave.
    Seed("game_server_fuzz", "walk", std::string("\0\1\4\1\1\5\1\10\20\30\40\6\1\1\1\1", 16));
    // game_server: join, a definition with 102 x 5, 101 and 93 and 101 worn,
    // then use 102 x 2, wear 101 on the head, take it off, lose 102 x 9.
    Seed("game_server_fuzz", "objects",
         std::string("\0\0\13\0\3\14\5\13\1\3\1\13\62", 13) +
             std::string("\12\0\0\14\2\12\0\3\13\0\12\0\14\0\0\12\0\1\14\11", 20));
    // iapath: width, height, six floats, retry, obstacle count, mask.
    std::string path = std::string("\17\17", 2);
    for (float f : {1.0f, 1.0f, 12.0f, 12.0f, 0.5f, 0.5f}) {
        char b[4];
        std::memcpy(b, &f, 4);
        path.append(b, 4);
    }
    path += std::string("\0\1\5\5", 4) + std::string(64, '\0') + std::string(8, '\1');
    Seed("iapath_fuzz", "open-field", path);
    Seed("inflate_fuzz", "text", std::string("\1\0\0", 3) + TextBytes(200, 5));
    Seed("inflate_fuzz", "damaged", std::string("\3\7\1", 3) + TextBytes(120, 6));
    // trade_bank: the window, then records of op, length, payload: a sword
    // stored and taken back, money stored, a bag refused; an offer, an OK, the
    // completion and the close of a market.
    const auto record = [](int op, const std::string& payload) {
        return std::string(1, static_cast<char>(op)) + std::string(1, static_cast<char>(payload.size())) + payload;
    };
    const auto slot = [](WORD id, DWORD count) { return Le16(id) + Packet(U32Packet{count}) + std::string(4, '\0'); };
    Seed("trade_bank_fuzz", "bank",
         std::string(1, '\0') + record(0, slot(2, 1)) + record(1, slot(2, 1)) + record(0, slot(1, 30)) +
             record(16, Le16(3) + Packet(U32Packet{9})));
    std::string offer = Packet(U32Packet{0x0A000002}) + Packet(U32Packet{0}) + Le16(1) + Packet(U32Packet{25}) +
                        Packet(U32Packet{0});
    Seed("trade_bank_fuzz", "market",
         std::string(1, '\2') + record(7, offer) + record(8, Packet(U32Packet{0x0A000001})) + record(9, "") +
             record(11, Packet(U32Packet{0x0A000001}) + Le16(0)));
    // supply_shop: the supply (0 shop, 1 quest, 2 combinator), then records of
    // op, length, bytes: a purchase and a sale answered; a delivery taken and
    // rewarded; the give list sent; the box area from two outline points.
    auto result = [](WORD supply, DWORD money, WORD code, std::vector<GameObjectEntry> objects) {
        std::vector<BYTE> out;
        WritePacket(SupplyResultPacket{0, supply, 2, money, code, std::move(objects)}, out);
        return std::string(1, static_cast<char>(out.size())) + std::string(out.begin(), out.end());
    };
    Seed("supply_shop_fuzz", "shop",
         std::string(1, '\0') + std::string(1, '\1') + result(20, 900, 0, {{2, 3, 0}}) + std::string(1, '\2') +
             result(20, 940, 0, {{3, 1, 0}}) + std::string("\5\0", 2));
    Seed("supply_shop_fuzz", "quest",
         std::string(1, '\1') + std::string("\4\0", 2) + std::string(1, '\2') + result(21, 1000, 0, {{3, 2, 0}}) +
             std::string(1, '\1') + result(21, 1000, 1, {{7, 1, 0}}));
    std::string area = std::string(1, '\2') + std::string(1, '\6') + std::string(1, '\20');
    for (float f : {120.5f, 80.0f, 300.0f, 260.0f}) {
        char b[4];
        std::memcpy(b, &f, 4);
        area.append(b, 4);
    }
    Seed("supply_shop_fuzz", "box", area);
}

// The clan target: Clanes.INI (first byte's top bit set) and clan packets
// (first byte clear, then the packet's index, the leader flag and its payload).
void ClanSeeds() {
    Seed("clan_fuzz", "ini", "\x80" + ReadSource("tools/sample-game/config/Clanes.INI"));
    Seed("clan_fuzz", "ini-paths", std::string("\x80[LOGOTIPOS]\r\n3\r\n..\\x.pcx\r\nsol.pcx\r\n[DIRECTRICES]\r\n40\r\n"));
    ClanListPacket list;
    list.clans = {{41, "Norte"}, {42, "Sur"}};
    std::vector<BYTE> payload;
    WritePacket(list, payload);
    // 12 is CLAN_CLANSLIST's place in the target's table.
    Seed("clan_fuzz", "clanslist", std::string("\x00\x0c\x01") + std::string(payload.begin(), payload.end()));
    Seed("clan_fuzz", "leader", std::string("\x00\x09\x01\x02\x00\x00\x00\x00", 8));
}

// Ambient environments: a file of two channels, one of fades and swings.
void SoundEnvSeeds() {
    envfile::Channel loop;
    loop.name = "T.WAV";
    loop.duration[0] = 1000, loop.duration[1] = 3000;
    loop.fadeIn[0] = loop.fadeIn[1] = 500;
    loop.volumeSwing[0] = 10, loop.volumeSwing[1] = 20;
    loop.volumeSwingSpeed = 18;
    envfile::Channel once;
    once.name = "T.WAV";
    once.delay[0] = 100, once.delay[1] = 400;
    once.frequencySwing[0] = 5, once.frequencySwing[1] = 5;
    once.frequencySwingSpeed = 30;
    Seed("sound_env_fuzz", "two", envfile::File({loop, once}));
    Seed("sound_env_fuzz", "unterminated", envfile::File({loop}, false));
    // Card table messages: receiver, transport sender, type - 6500, payload.
    const auto message = [](char receiver, char sender, int type, const std::string& payload) {
        std::string b{receiver, sender, 0, 0, 0, static_cast<char>((type - 6500) & 0xFF), 0};
        return b + std::string{sender, 0, 0, 0} + payload;
    };
    Seed("card_table_fuzz", "join", message(0, 4, 6504, ""));
    Seed("card_table_fuzz", "received", message(0, 3, 6540, ""));
    Seed("card_table_fuzz", "chat", message(0, 2, 6524, std::string("hola\0\0\0\0", 8)));
    Seed("card_table_fuzz", "info", message(1, 1, 6537, std::string(56, '\xFF')));
    Seed("card_table_fuzz", "lets", message(2, 1, 6505, std::string("\3\0\0\0\1\0\0\0", 8)));
    // Card table saved games: the game and seating byte, then the slot file
    // (header, description, the Mus or Poker block of empty hands, the deck in order).
    const auto save = [](char pick, bool poker) {
        std::string block(poker ? 168 : 156, '\xFF');
        const std::size_t deck = poker ? 64 : 52;
        for (int i = 0; i < (poker ? 52 : 40); ++i) block[deck + i] = static_cast<char>(i);
        if (!poker)
            for (int s = 0; s < 20; ++s) block[32 + s] = static_cast<char>(s % 5);
        else
            for (int k = 0; k < 24; ++k) block[40 + k] = static_cast<char>(k % 6 == 0 ? 11 : k);
        return std::string{pick, 1, 5, 0, 0, 0} + "1/2 3" + block;
    };
    Seed("card_save_fuzz", "mus", save(0, false));
    Seed("card_save_fuzz", "poker", save(3, true));
}

// The card table's stream target (card_table_peer_fuzz): the messages the
// client's own senders write, caught on their way out, as records from the
// sending seat's id; one seed a receiver (the host at a Mus and at a Poker
// table, a joiner at seat 1 of each).
std::vector<std::string> CaughtMusPackets;
void CatchMusPacket(DWORD type, DWORD, const BYTE* data, DWORD size) {
    if (size < 4 || type < 6500 || type > 6544) return;
    const DWORD sender = data[0] | data[1] << 8 | data[2] << 16 | static_cast<DWORD>(data[3]) << 24;
    const std::size_t length = size - 4 < 254 ? size - 4 : 254;
    std::string record{static_cast<char>(sender >= 1 && sender <= 5 ? sender - 1 : 5),
                       static_cast<char>(type - 6500), static_cast<char>(length)};
    CaughtMusPackets.push_back(record + std::string(reinterpret_cast<const char*>(data) + 4, length));
}
void CardTablePeerSeeds() {
    MusPacketSinkHook = CatchMusPacket;
    for (int poker = 0; poker < 2; ++poker) {
        game_status = poker ? POKER : MUS;
        for (int k = 0; k < 4; ++k) MusGame.MusPlayer[k] = MusGame.MusPlayerJoin[k] = static_cast<DWORD>(k + 1);
        MusGame.MusJoinSeat[1] = 1;
        // A joiner at seat 1 (id 2) to its host: what the host reads.
        OwnPlayerId = 2;
        MusGame.MusHostId = 1;
        MusGame.MusHost = 0;
        CaughtMusPackets.clear();
        SendMusRequestJoin();
        SendMusPlayerReady();
        SendMusGameInfoReceived(MUS_GAME_INFO_RECEIVED);
        SendMusRequestChat("Envido 100%s");
        MusTable.MusMove = {2, MOVE_DEAL, 0, 0, 0};
        SendMusRequestMove();
        MusTable.MusMove = {2, MOVE_FLIP_CARD, 1, 0, 0};
        SendMusFlipCard();
        SendMusAck();
        SendMusAckStart();
        SendMusDenyStart();
        SendMusAskCards();
        SendMusAskNewGame();
        SendMusUndiscard();
        SendMusDropDeck(2);
        SendMusDropStone(1, 3);
        SendMusDropCoin(1, 4, 0);
        SendMusRequestQuit();
        std::string host(1, static_cast<char>(poker ? 2 : 0));
        for (const std::string& r : CaughtMusPackets) host += r;
        host += std::string("\xFF\0\0", 3);
        Seed("card_table_peer_fuzz", poker ? "to-poker-host" : "to-mus-host", host);
        // The host (id 1) to the joiner at seat 1: what a joiner reads.
        OwnPlayerId = 1;
        MusGame.MusHost = 1;
        CaughtMusPackets.clear();
        SendMusLetsJoin(1);
        SendMusGameInfo(1);
        SendMusChat(2, 3, "Quiero");
        MusTable.MusMove = {1, MOVE_FLIP_CARD, 1, 0, 0};
        SendMusAllowMove();
        MusTable.MusMove = {1, MOVE_GIVE_CARD, 1, 3, 7};
        SendMusGiveCard();
        SendMusStart(1);
        SendMusAllPlayersReady();
        SendMusNewGame();
        SendMusMoveDeck(3, 2);
        SendMusMoveStone(3, 1, 3);
        SendMusMoveCoin(3, 1, 4, 0);
        SendMusQuitSeat(3, 2);
        std::string joiner(1, static_cast<char>(poker ? 3 : 1));
        for (const std::string& r : CaughtMusPackets) joiner += r;
        Seed("card_table_peer_fuzz", poker ? "to-poker-joiner" : "to-mus-joiner", joiner);
    }
    MusPacketSinkHook = nullptr;
    MusGame.MusHost = 0;
    game_status = BRENMOOR;
}

// ---- Board games, the combat wheel and object images -----------------------------------------

// A board_game_fuzz record of a peer message the senders made (sender pick 0: the opponent).
std::vector<std::string> CaughtADPackets;
void CatchADPacket(DWORD type, const BYTE* payload, std::size_t size, DWORD) {
    const std::size_t n = size < 255 ? size : 255;
    CaughtADPackets.push_back(std::string{'\0', static_cast<char>(type - 6000), '\0', static_cast<char>(n)} +
                              std::string(reinterpret_cast<const char*>(payload), n));
}

void BoardGameSeeds() {
    constexpr DWORD kOpponent = 7;
    ADPacketSinkHook = CatchADPacket;
    for (BYTE kind = 1; kind <= 2; ++kind) {
        const char* game = kind == 1 ? "chess" : "checkers";
        // What the opponent sends: this client's own senders, run as the opponent.
        SetUpBoardWithoutSceneAD(kind, false);
        OwnPlayerId = kOpponent;
        OponenteAD = OponenteADJoin = 2;
        CaughtADPackets.clear();
        SendADLetsJoin();
        SendADPlayerReady();
        SendADGameInfo();
        SendADGameInfoReceived();
        BoardPlay.PendingMoveAD = MovimientoAD{};
        BoardPlay.PendingMoveAD.piece = kind == 1 ? 8 : 20;
        BoardPlay.PendingMoveAD.i = 3;
        BoardPlay.PendingMoveAD.j = 3;
        BoardPlay.PendingMoveAD.record = 1;
        SendADRequestMove();
        SendADAllowMove();
        SendADDenyMove();
        SendADAllowUndoRedo();
        SendADIAmReady();
        SendADLoadedGameInfo();
        SendADAckLoad();
        SendADSwap();
        SendADChat("Jaque %s");
        SendADQuit();
        // First byte: the game (bit 0 checkers) and this client hosting (bit 1).
        const char flags = static_cast<char>((kind - 1) | 2);
        // A join request (opponent's id only), then the conversation, a frame and an own move between.
        std::string peer = std::string(1, flags) + std::string("\0\1\0\4\7\0\0\0", 8);
        for (std::size_t k = 0; k < CaughtADPackets.size(); ++k) {
            peer += CaughtADPackets[k];
            if (k == 3) peer += std::string("\1\0\0\0", 4) + std::string("\2\0\0\3", 4) + std::string("\x0c\x03\x03", 3);
        }
        Seed("board_game_fuzz", std::string(game) + "-host", peer);
        Seed("board_game_fuzz", std::string(game) + "-joiner", static_cast<char>(kind - 1) + peer.substr(1));

        // A saved game of the position after the set-up and of one with a piece in the box.
        std::string folder = (fs::temp_directory_path() / "board-seeds-XXXXXX").string();
        if (!mkdtemp(folder.data())) {
            ++Failures;
            continue;
        }
        const fs::path back = fs::current_path();
        fs::current_path(folder);
        SetUpBoardWithoutSceneAD(kind, true);
        OponenteAD = 0xFFFFFFFFu;
        for (int box = 0; box < 2; ++box) {
            if (box) {
                const int piece = Casillas[1][2].piece;
                Casillas[1][2].piece = -1;
                if (piece >= 0) PieceBoxInfo[piece].inBox = 1;
            }
            if (!SaveBoardGameAD("slot.game")) ++Failures;
            std::ifstream in("slot.game", std::ios::binary);
            const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // First byte: the game, an opponent seated (bit 1), a 24-byte description buffer.
            const char saveFlags = static_cast<char>((kind - 1) | 2 | 24 << 3);
            Seed("board_save_fuzz", std::string(game) + (box ? "-boxed" : "-start"), saveFlags + file);
        }
        fs::current_path(back);
        fs::remove_all(folder);
        TearDownBoardAD();
    }
    ADPacketSinkHook = nullptr;
    OponenteAD = OponenteADJoin = 0xFFFFFFFFu;
}

void CombatSeeds() {
    // The wheel's mask: places 1 to 6 in bands across a 12 x 8 wheel, outside 0.
    std::string places;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x) places += static_cast<char>(x < 1 || x > 10 ? 0 : (x + 1) / 2);
    std::string file(8, '\0');
    plat::StoreU32(file.data(), 12);
    plat::StoreU32(file.data() + 4, 8);
    Seed("combat_mask_fuzz", "wheel", std::string(1, '\6') + file + places);
    Seed("combat_mask_fuzz", "crowded", std::string(1, '\x08') + file + places + "extra");
    Seed("combat_fuzz", "wheel", std::string("\1\x0b\7", 3) + places);
    // Thefts: a length byte before each of OBJECTSTOLEN, FAILEDTOSTEAL and the notice, in turn.
    // The own player is 1, the other 5; object 3 of the target's table, twice.
    std::string stolen(18, '\0'), failed(8, '\0'), notice(8, '\0');
    plat::StoreU32(stolen.data(), 1);
    plat::StoreU32(stolen.data() + 4, 5);
    plat::StoreU16(stolen.data() + 8, 3);
    plat::StoreU32(stolen.data() + 10, 2);
    plat::StoreU32(failed.data(), 5);
    plat::StoreU32(failed.data() + 4, 1);
    plat::StoreU32(notice.data(), 1);
    plat::StoreU32(notice.data() + 4, 5);
    auto counted = [](const std::string& packet) { return static_cast<char>(packet.size()) + packet; };
    Seed("combat_fuzz", "thefts", std::string(1, '\0') + counted(stolen) + counted(failed) + counted(notice));
}

void ObjectImageSeeds() {
    int n = 0;
    for (const char* name : {"ESPADA.PCX", "espada.pcx", "FUERA.PCX", "..\\FUERA.PCX", "..\\..\\FUERA.PCX",
                             "../../FUERA.PCX", "C:FUERA.PCX", "\\FUERA.PCX"})
        Seed("object_image_fuzz", "name" + std::to_string(++n), name);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_seeds OUTPUT_FOLDER SOURCE_FOLDER\n");
        return 2;
    }
    Out = argv[1];
    Source = argv[2];
    FileSeeds();
    LoginSeeds();
    NetSeeds();
    GameSeeds();
    ClanSeeds();
    SoundEnvSeeds();
    CardTablePeerSeeds();
    BoardGameSeeds();
    CombatSeeds();
    ObjectImageSeeds();
    return Failures ? 1 : 0;
}
