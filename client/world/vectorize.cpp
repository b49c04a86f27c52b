// Depth meshes and their VCR cache files.

#include "client/world/vectorize.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>

#include <unistd.h>
#include <zlib.h>

#include "Orvane/Camera.h"
#include "Orvane/Login.h"
#include "Orvane/Render.h"
#include "Orvane/VBManager.h"
#include "Orvane/Video.h"
#include "Orvane/Video3D.h"
#include "Orvane/World.h"
#include "Orvane/math3d.h"
#include "platform/byteorder.h"
#include "platform/files.h"

namespace {

// The mesh's vertex in its buffer (kDepthMeshFVF).
struct MeshBufferVertex {
    // Position already in screen space, with the stored depth in sz, so Direct3D applies no
    // transform. The order of the fields is fixed by the vertex format.
    float sx, sy, sz, rhw;
    std::uint32_t colour;
    float tu, tv;
};
// Four floats, a colour and two texture coordinates: 16 + 4 + 8 bytes. Padding would shift every
// vertex after the first in the buffer.
static_assert(sizeof(MeshBufferVertex) == 28);

// VCR layout: header of 16 bytes, 12 per vertex, the index count, 2 per index,
// then the stamp of the depth image it was made from.
constexpr std::size_t kVcrHeader = 16, kVcrVertex = 12, kVcrStamp = 16;
// Stands between the indices and the stamp's numbers; a file without it is refused by DecodeVcr.
constexpr char kVcrStampTag[4] = {'D', 'P', 'T', 'H'};
// Keeps both counts within 16 bits; with 65535 vertices the highest index is 65534.
constexpr std::uint32_t kVcrMaxCount = 65535;
// Comes to 917526 bytes. ReadWholeFile stops at this size, so an oversized file is not loaded into
// memory.
constexpr std::size_t kVcrMaxSize = kVcrHeader + kVcrVertex * kVcrMaxCount + 4 + 2 * kVcrMaxCount + kVcrStamp;
// Largest depth image a mesh is made of (the RLZ reader's limit).
constexpr std::uint32_t kMaxDepthSide = 4096;

}  // namespace

// ---- VCR files ---------------------------------------------------------------------

std::uint32_t DepthImageCrc(const std::uint16_t* depth, int width, int height) {
    // The CRC of no bytes, 0, is also the result for a missing or empty image.
    uLong crc = crc32(0L, Z_NULL, 0);
    if (!depth || width <= 0 || height <= 0) return static_cast<std::uint32_t>(crc);
    std::uint8_t row[2 * 1024];
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    for (std::size_t at = 0; at < count;) {
        // Works through the image 1024 pixels at a time: 2500 pixels are taken as 1024, 1024 and
        // 452.
        const std::size_t n = std::min<std::size_t>(count - at, sizeof row / 2);
        // Pixels are stored through StoreU16 instead of being hashed from memory, so the CRC
        // follows the file's byte order and not the machine's.
        for (std::size_t k = 0; k < n; ++k) plat::StoreU16(row + 2 * k, depth[at + k]);
        crc = crc32(crc, row, static_cast<uInt>(2 * n));
        at += n;
    }
    return static_cast<std::uint32_t>(crc);
}

// Writes exactly the layout DecodeVcr reads, so the two must change together. Nothing is checked
// here; the counts are within limits because BuildTriangles refuses larger meshes. One quad with 4
// vertices and 6 indices takes 16 + 48 + 4 + 12 + 16 = 96 bytes.
std::vector<std::uint8_t> EncodeVcr(const VcrContents& c) {
    std::vector<std::uint8_t> out;
    out.reserve(kVcrHeader + kVcrVertex * c.vertices.size() + 4 + 2 * c.indices.size() + kVcrStamp);
    plat::AppendF32(out, c.flatnessCosine);
    plat::AppendU32(out, static_cast<std::uint32_t>(c.cellWidth));
    plat::AppendU32(out, static_cast<std::uint32_t>(c.cellHeight));
    plat::AppendU32(out, static_cast<std::uint32_t>(c.vertices.size()));
    for (const DepthMeshVertex& v : c.vertices) {
        plat::AppendF32(out, v.x);
        plat::AppendF32(out, v.y);
        plat::AppendF32(out, v.z);
    }
    plat::AppendU32(out, static_cast<std::uint32_t>(c.indices.size()));
    for (const std::uint16_t i : c.indices) plat::AppendU16(out, i);
    out.insert(out.end(), kVcrStampTag, kVcrStampTag + 4);
    plat::AppendU32(out, c.depthWidth);
    plat::AppendU32(out, c.depthHeight);
    plat::AppendU32(out, c.depthCrc);
    return out;
}

// Fills a local copy and moves it to out only at the end, so out is untouched on failure. Each
// count is checked before it is used to compute a position, and the reason goes to why when the
// caller wants it.
bool DecodeVcr(const std::uint8_t* bytes, std::size_t size, VcrContents* out, const char** why) {
    const auto fail = [why](const char* reason) {
        if (why) *why = reason;
        return false;
    };
    if (!bytes || size < kVcrHeader + 4 + kVcrStamp) return fail("short file");
    VcrContents c;
    c.flatnessCosine = plat::LoadF32(bytes);
    c.cellWidth = plat::LoadI32(bytes + 4);
    c.cellHeight = plat::LoadI32(bytes + 8);
    const std::uint32_t n = plat::LoadU32(bytes + 12);
    // The limit comes before the multiplication below, so the computed offsets cannot overflow.
    if (n > kVcrMaxCount) return fail("vertex count");
    const std::size_t indexAt = kVcrHeader + kVcrVertex * n;
    if (size < indexAt + 4 + kVcrStamp) return fail("short file");
    const std::uint32_t m = plat::LoadU32(bytes + indexAt);
    // BuildTriangles writes six indices for each quad, so any other count was not written by it.
    if (m > kVcrMaxCount || m % 6 != 0) return fail("index count");
    const std::size_t stampAt = indexAt + 4 + 2 * static_cast<std::size_t>(m);
    // The size has to match exactly: trailing bytes are refused as well as missing ones.
    if (size != stampAt + kVcrStamp) return fail(size < stampAt + kVcrStamp ? "short file" : "long file");
    if (std::memcmp(bytes + stampAt, kVcrStampTag, 4) != 0) return fail("no depth stamp");
    c.depthWidth = plat::LoadU32(bytes + stampAt + 4);
    c.depthHeight = plat::LoadU32(bytes + stampAt + 8);
    c.depthCrc = plat::LoadU32(bytes + stampAt + 12);
    if (c.depthWidth < 2 || c.depthHeight < 2 || c.depthWidth > kMaxDepthSide || c.depthHeight > kMaxDepthSide)
        return fail("depth image size");
    // NaN would pass both range tests, hence the separate test for a finite value.
    if (!std::isfinite(c.flatnessCosine) || c.flatnessCosine < -1.0f || c.flatnessCosine > 1.0f)
        return fail("flatness cosine");
    if (c.cellWidth < 1 || c.cellHeight < 1 || static_cast<std::uint32_t>(c.cellWidth) > c.depthWidth ||
        static_cast<std::uint32_t>(c.cellHeight) > c.depthHeight)
        return fail("cell size");
    c.vertices.resize(n);
    for (std::uint32_t k = 0; k < n; ++k) {
        const std::uint8_t* p = bytes + kVcrHeader + kVcrVertex * k;
        DepthMeshVertex& v = c.vertices[k];
        v.x = plat::LoadF32(p), v.y = plat::LoadF32(p + 4), v.z = plat::LoadF32(p + 8);
        // A rectangle of whole cells may reach past the image's last column and row
        // by less than a cell.
        const float right = static_cast<float>(c.depthWidth + static_cast<std::uint32_t>(c.cellWidth));
        // For an image 480 high with cells of 2 the limit is 482.
        const float bottom = static_cast<float>(c.depthHeight + static_cast<std::uint32_t>(c.cellHeight));
        // Written as a negated range so that a NaN coordinate, for which every comparison is
        // false, is refused too.
        if (!(v.x >= 0.0f && v.x <= right && v.y >= 0.0f && v.y <= bottom && v.z >= 0.0f && v.z <= 1.0f))
            return fail("vertex out of the image");
    }
    c.indices.resize(m);
    for (std::uint32_t k = 0; k < m; ++k) {
        c.indices[k] = plat::LoadU16(bytes + indexAt + 4 + 2 * k);
        // With no vertices every index fails here, so a file cannot have indices into an empty
        // buffer.
        if (c.indices[k] >= n) return fail("index out of range");
    }
    *out = std::move(c);
    return true;
}

namespace {

// The whole file by game name, at most limit bytes; false when it does not open,
// cannot be read or is longer.
bool ReadWholeFile(const char* name, std::size_t limit, std::vector<std::uint8_t>* out) {
    FILE* f = GameFileOpen(name, "rb");
    if (!f) return false;
    out->clear();
    std::uint8_t chunk[65536];
    bool ok = true;
    for (std::size_t n; ok && (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) {
        // Tested before the bytes are added, so the vector never grows past the limit. On failure
        // out may hold the part read so far.
        ok = out->size() + n <= limit;
        if (ok) out->insert(out->end(), chunk, chunk + n);
    }
    // A short read also ends the loop, so only ferror tells a read error from the end of the file.
    ok = ok && !std::ferror(f);
    std::fclose(f);
    return ok;
}

// Writes a file so that readers see the old file or the whole new one: a
// temporary beside it is written, flushed and renamed over it.
bool WriteFileAtomically(const char* name, const std::vector<std::uint8_t>& bytes) {
    const std::string temporary = std::string(name) + ".tmp";
    FILE* f = GameFileOpen(temporary.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The call stands left of ok in these lines so that it runs even after an earlier failure; the
    // file is closed in every case.
    ok = std::fflush(f) == 0 && ok;
    // The data must reach the disk before the rename, or a crash could leave the new name on an
    // incomplete file.
    ok = fsync(fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (ok) ok = MoveFileExA(temporary.c_str(), name, MOVEFILE_REPLACE_EXISTING) != FALSE;
    // A failed write leaves no temporary behind, and the old file stays as it was.
    if (!ok) DeleteFileA(temporary.c_str());
    return ok;
}

// Given a plane of four numbers it uses only the normal and ignores the distance. For unit normals
// the result is the cosine of the angle between them.
float Dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace

// ---- The mesh ------------------------------------------------------------------------

DepthMesh::DepthMesh() = default;

// Deletes the vertex buffer through the manager, so the manager must outlive the mesh.
DepthMesh::~DepthMesh() { Reset(); }

// Puts every setting back to its default, including the merge distance and the flatness cosine;
// callers that want to keep these must save them first.
void DepthMesh::Reset() {
    nodes.clear();
    nodes.shrink_to_fit();
    rows.clear();
    rows.shrink_to_fit();
    indices_.clear();
    indices_.shrink_to_fit();
    vertices_.clear();
    vertices_.shrink_to_fit();
    // Must come before manager and vertexBuffer are cleared below, or the buffer could no longer
    // be deleted.
    if (vertexBuffer >= 0 && manager) manager->DeleteVB(vertexBuffer);
    mergeDistance = 500.0f;
    // The cosine of 20 degrees: planes that differ by more are not merged.
    flatnessCosine = 0.9396926f;
    manager = nullptr;
    camera = nullptr;
    cellsAcross = nodesPerRow = cellsDown = 0;
    cellCount = flatCount = mergedCells = primitiveCount = 0;
    // States 0 and 1 mean a flat and an uneven cell, so merged regions are numbered from 2.
    nextRegion = 2;
    depth = nullptr;
    width = height = 0;
    cellWidth = cellHeight = 2;
    budget = kDepthMeshMaxTriangles;
    vertexBuffer = -1;
    vertexCount = 0;
    indexCount = 0;
}

// Lays a grid over the depth image, marks each cell flat or uneven and records the depth at its
// corners. MergeFlatCells and then BuildDepthMeshVB work on this grid. The image is not copied:
// data must stay valid until BuildDepthMeshVB has finished.
bool DepthMesh::VectorizeDepthImage(CVBManager* vbManager, CAMERA* view, const std::uint16_t* data, int w, int h,
                                    int cw, int ch, int maxTriangles) {
    if (!vbManager || !view || !data) return false;
    if (w < 2 || h < 2 || w > static_cast<int>(kMaxDepthSide) || h > static_cast<int>(kMaxDepthSide) || cw < 1 ||
        ch < 1)
        return false;
    manager = vbManager;
    camera = view;
    budget = std::clamp(maxTriangles, 1, kDepthMeshMaxTriangles);
    nextRegion = 2;
    depth = data;
    width = w, height = h, cellWidth = cw, cellHeight = ch;
    MATRIX projection;
    camera->GetProjection(projection);

    // Rounded up, and counted over w - 1 because corners lie on pixels. A width of 640 with cells
    // of 2 gives 639 / 2 = 319 and one partial cell: 320 cells, 321 nodes in a row.
    cellsAcross = (w - 1) / cw + ((w - 1) % cw ? 1 : 0);
    cellsDown = (h - 1) / ch + ((h - 1) % ch ? 1 : 0);
    nodesPerRow = cellsAcross + 1;
    cellCount = cellsAcross * cellsDown;
    flatCount = mergedCells = 0;
    primitiveCount = cellCount;
    try {
        // One node more than cells in each direction, for the corners on the right and bottom
        // edges. The rows, right and lower pointers point into this vector, so it must not be
        // resized while they are used.
        nodes.assign(static_cast<std::size_t>(nodesPerRow) * (cellsDown + 1), DepthMeshNode{});
        rows.resize(static_cast<std::size_t>(cellsDown) + 1);
    } catch (const std::bad_alloc&) {
        nodes.clear();
        rows.clear();
        return false;
    }
    for (int j = 0; j <= cellsDown; ++j) rows[j] = &Node(0, j);

    const auto value = [&](int x, int y) { return data[static_cast<std::size_t>(y) * w + x]; };
    // A pixel with its stored depth taken back into the world.
    const auto worldPoint = [&](int x, int y) {
        const float z = value(x, y) / 65535.0f;
        // Inverts the projection's z = m22 + m32 / depth to get the distance from the camera.
        const float cameraDepth = projection.m[3][2] / (z - projection.m[2][2]);
        VECTOR c, world;
        camera->Unproject(static_cast<float>(x), static_cast<float>(y), cameraDepth, c);
        // Undoes the camera's view: first its translation, then its rotation by the transposed
        // matrix.
        VectorRotateTransposed(c - camera->view.Translation(), camera->view, world);
        return world;
    };
    for (int j = 0; j < cellsDown; ++j) {
        // The last row is cut at the image edge. With a height of 480 and cells of 2, row 239 runs
        // from 478 to 479.
        const int y0 = j * ch, y1 = y0 + std::min(ch, h - 1 - y0);
        for (int i = 0; i < cellsAcross; ++i) {
            const int x0 = i * cw, x1 = x0 + std::min(cw, w - 1 - x0);
            DepthMeshNode& n = Node(i, j);
            // A node holds the depth of its cell's top left corner; the other three corners are
            // read from the neighbouring nodes.
            n.z = value(x0, y0) / 65535.0f;
            const VECTOR topLeft = worldPoint(x0, y0), topRight = worldPoint(x1, y0);
            const VECTOR bottomRight = worldPoint(x1, y1), bottomLeft = worldPoint(x0, y1);
            float second[4];
            PlaneFrom3Points(topLeft, topRight, bottomRight, n.plane[0], n.plane[1], n.plane[2], n.plane[3]);
            // The second triangle shares the diagonal from top left to bottom right and has the
            // same winding, so both normals of a flat cell point the same way. BuildTriangles
            // splits its quads along the same diagonal.
            PlaneFrom3Points(bottomRight, bottomLeft, topLeft, second[0], second[1], second[2], second[3]);
            const float c = Dot3(n.plane, second);
            // A NaN cosine (a degenerate corner) is not flat either.
            if (c >= 0.0f && c >= flatnessCosine) {
                n.state = 0;
                ++flatCount;
            } else {
                n.state = 1;
            }
            // Null at the edge of the grid; MergeFlatCells uses this to skip a cell without
            // neighbours on both sides.
            n.right = i + 1 < cellsAcross ? &Node(i + 1, j) : nullptr;
            n.lower = j + 1 < cellsDown ? &Node(i, j + 1) : nullptr;
        }
    }
    // The nodes of the right and bottom edges stand at the last pixel column and row.
    for (int j = 0; j <= cellsDown; ++j) {
        const int y = j < cellsDown ? j * ch : h - 1;
        Node(cellsAcross, j).z = value(w - 1, y) / 65535.0f;
    }
    for (int i = 0; i < cellsAcross; ++i) Node(i, cellsDown).z = value(i * cw, h - 1) / 65535.0f;
    return true;
}

// Regions get their numbers in the order in which MergeFlatCells scans the grid, and
// BuildTriangles relies on that order.
void DepthMesh::MarkDepthRegion(int i, int j, int w, int h) {
    for (int y = j; y < j + h; ++y)
        for (int x = i; x < i + w; ++x) Node(x, y).state = nextRegion;
    mergedCells += w * h;
    // The cells of the rectangle become one quad: 3 x 2 cells lower the count by 5.
    primitiveCount += 1 - w * h;
    ++nextRegion;
}

// Measures only the top row and the left column from (i, j). That is enough because a region is a
// full rectangle with a number of its own, and (i, j) is its top left cell.
void DepthMesh::DepthRegionSize(int i, int j, int* w, int* h) {
    const int region = Node(i, j).state;
    *w = *h = 0;
    while (i + *w < cellsAcross && Node(i + *w, j).state == region) ++*w;
    while (j + *h < cellsDown && Node(i, j + *h).state == region) ++*h;
}

// Greedy merging: each free flat cell, in reading order, grows right and down in turn for as long
// as the next column or row fits. Cells already taken have a state of 2 or more and fail the test,
// so regions never overlap.
void DepthMesh::MergeFlatCells() {
    // Whether count cells from (i, j), walking by (di, dj), may join the rectangle of n.
    const auto fits = [&](const DepthMeshNode& n, int i, int j, int di, int dj, int count) {
        // Normals are compared with the first cell, but distances with the previous cell of the
        // strip, so a slow drift is accepted. With a limit of 500, distances 1000, 1400 and 1800
        // pass although the ends are 800 apart.
        float previous = n.plane[3];
        for (int k = 0; k < count; ++k) {
            const DepthMeshNode& cell = Node(i + k * di, j + k * dj);
            if (cell.state != 0 || Dot3(n.plane, cell.plane) < flatnessCosine ||
                std::fabs(cell.plane[3] - previous) > mergeDistance)
                return false;
            previous = cell.plane[3];
        }
        return true;
    };
    for (int j = 0; j < cellsDown; ++j)
        for (int i = 0; i < cellsAcross; ++i) {
            const DepthMeshNode& n = Node(i, j);
            if (n.state != 0 || (!n.right && !n.lower)) continue;
            int w = 1, h = 1;
            // A direction that has failed once stays closed, even if the other one grows further.
            bool columns = i + w < cellsAcross, rowsOpen = j + h < cellsDown;
            while (columns || rowsOpen) {
                if (columns) {
                    // The new column has to fit over the whole current height, and a new row over
                    // the whole current width, so the region stays a rectangle.
                    if (fits(n, i + w, j, 0, 1, h)) {
                        ++w;
                        columns = i + w < cellsAcross;
                    } else {
                        columns = false;
                    }
                }
                if (rowsOpen) {
                    if (fits(n, i, j + h, 1, 0, w)) {
                        ++h;
                        rowsOpen = j + h < cellsDown;
                    } else {
                        rowsOpen = false;
                    }
                }
            }
            // A cell that found no partner keeps state 0 and is drawn as a quad of its own.
            if (w > 1 || h > 1) MarkDepthRegion(i, j, w, h);
        }
}

// Makes one quad for each region or single cell, with shared corners. On failure both lists are
// empty, so no partial mesh is saved or drawn.
bool DepthMesh::BuildTriangles() {
    vertices_.clear();
    indices_.clear();
    std::unordered_map<std::uint64_t, std::uint16_t> at;
    bool full = false;
    const auto vertex = [&](float x, float y, float z) -> std::uint16_t {
        // Corners are shared by position alone, and the depth of the first quad that uses a corner
        // is kept. Comparing bits is enough because the coordinates are whole numbers.
        const std::uint64_t key = static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(x)) << 32 |
                                  std::bit_cast<std::uint32_t>(y);
        const auto [it, added] = at.try_emplace(key, static_cast<std::uint16_t>(vertices_.size()));
        if (added) {
            if (vertices_.size() >= kVcrMaxCount) {
                // The 0 returned here is only a placeholder; full ends the loops and the lists are
                // thrown away.
                full = true;
                return 0;
            }
            vertices_.push_back({x, y, z});
        }
        return it->second;
    };
    const auto quad = [&](float x0, float y0, float x1, float y1, const DepthMeshNode& tl, const DepthMeshNode& tr,
                          const DepthMeshNode& br, const DepthMeshNode& bl) {
        const std::uint16_t c1 = vertex(x0, y0, tl.z), c2 = vertex(x1, y0, tr.z);
        const std::uint16_t c3 = vertex(x1, y1, br.z), c4 = vertex(x0, y1, bl.z);
        indices_.insert(indices_.end(), {c1, c2, c3, c4, c1, c3});
    };
    try {
        indices_.reserve(static_cast<std::size_t>(primitiveCount) * 6);
        // The first cell met with the expected number is the region's top left one. Its remaining
        // cells then have a lower number than expected and are skipped, so each region is written
        // once.
        int expected = 2;
        for (int j = 0; j < cellsDown && !full; ++j)
            for (int i = 0; i < cellsAcross && !full; ++i) {
                const DepthMeshNode& n = Node(i, j);
                const float x = static_cast<float>(i * cellWidth), y = static_cast<float>(j * cellHeight);
                if (n.state == 0 || n.state == 1) {
                    // Single cells are cut at the last pixel, while the rectangles below use whole
                    // cells: 320 cells of 2 reach 640 although the last column is 639. DecodeVcr
                    // allows for this overhang.
                    const float cw = static_cast<float>(std::min(cellWidth, width - 1 - i * cellWidth));
                    const float ch = static_cast<float>(std::min(cellHeight, height - 1 - j * cellHeight));
                    quad(x, y, x + cw, y + ch, n, Node(i + 1, j), Node(i + 1, j + 1), Node(i, j + 1));
                } else if (n.state == expected) {
                    int w = 0, h = 0;
                    DepthRegionSize(i, j, &w, &h);
                    quad(x, y, x + static_cast<float>(w * cellWidth), y + static_cast<float>(h * cellHeight), n,
                         Node(i + w, j), Node(i + w, j + h), Node(i, j + h));
                    ++expected;
                }
            }
    } catch (const std::bad_alloc&) {
        full = true;
    }
    // At six indices each, 10922 quads still fit, with 65532 indices.
    if (full || indices_.size() > kVcrMaxCount) {
        LogPrintf("\nERROR: depth mesh of %d x %d cells does not fit 16-bit indices", cellsAcross, cellsDown);
        vertices_.clear();
        indices_.clear();
        return false;
    }
    return true;
}

bool DepthMesh::FillVertexBuffer() {
    vertexCount = static_cast<std::uint32_t>(vertices_.size());
    indexCount = static_cast<std::uint16_t>(indices_.size());
    if (vertices_.empty()) return false;
    // The narrowing to WORD loses nothing, since both BuildTriangles and DecodeVcr limit the
    // vertices to 65535.
    vertexBuffer = manager->CreateVB(static_cast<WORD>(vertexCount), kDepthMeshFVF, 0, 2);
    if (vertexBuffer < 0) {
        LogPrintf("\nERROR creando vertex buffer para el mesh generado por la vectorizacion");
        indices_.clear();
        indexCount = 0;
        return false;
    }
    auto* out = static_cast<MeshBufferVertex*>(manager->GetPointerToVB(vertexBuffer, 2));
    if (!out) {
        LogPrintf("\nERROR Locking vertexbuffer");
        return false;
    }
    // The vertices are flat on the screen, so one value serves them all.
    const float rhw = 1.0f - GetDepth2D();
    for (const DepthMeshVertex& v : vertices_) *out++ = {v.x, v.y, v.z, rhw, 0xFFFFFFFFu, 0.0f, 0.0f};
    // Direct3D does not optimize a locked buffer, nor lock an optimized one again, so the vertices
    // are written and released first.
    manager->ReleasePointerToVB(vertexBuffer);
    manager->OptimizeVB(vertexBuffer);
    return true;
}

// Needs the depth image to be still set, because its CRC ties the file to that image. It also
// needs the vertices, which BuildDepthMeshVB drops at its end.
bool DepthMesh::SaveDepthMeshVCR(const char* vcrName) const {
    VcrContents c;
    c.flatnessCosine = flatnessCosine;
    c.cellWidth = cellWidth;
    c.cellHeight = cellHeight;
    c.vertices = vertices_;
    c.indices = indices_;
    c.depthWidth = static_cast<std::uint32_t>(width);
    c.depthHeight = static_cast<std::uint32_t>(height);
    c.depthCrc = DepthImageCrc(depth, width, height);
    if (WriteFileAtomically(vcrName, EncodeVcr(c))) return true;
    LogPrintf("\nERROR: writing %s", vcrName);
    return false;
}

void DepthMesh::BuildDepthMeshVB(const char* vcrName) {
    if (nodes.empty()) return;
    // Too many triangles: a grid one pixel coarser each way, until it fits (a
    // single cell always does).
    while (primitiveCount * 6 > budget * 3 && (cellWidth < width || cellHeight < height)) {
        // The loop's test compares two triangles per quad with the budget: 500 quads give 3000,
        // over the 2700 of a budget of 900. The settings are saved because Reset puts them back to
        // defaults, and the whole grid is computed again since merging has changed its states.
        const float keepDistance = mergeDistance, keepCosine = flatnessCosine;
        CVBManager* const keepManager = manager;
        CAMERA* const keepCamera = camera;
        const std::uint16_t* const data = depth;
        const int w = width, h = height, b = budget;
        const int cw = std::min(cellWidth + 1, w), ch = std::min(cellHeight + 1, h);
        Reset();
        // Has to be set before the grid is made again, as VectorizeDepthImage sorts the cells by
        // this cosine.
        mergeDistance = keepDistance, flatnessCosine = keepCosine;
        if (!VectorizeDepthImage(keepManager, keepCamera, data, w, h, cw, ch, b)) return;
        MergeFlatCells();
    }
    const bool built = BuildTriangles();
    // Saved before the buffer is filled, because FillVertexBuffer clears the indices when no
    // buffer can be created. A failed save is logged and does not stop the mesh from being used.
    if (built && vcrName) SaveDepthMeshVCR(vcrName);
    if (built) FillVertexBuffer();
    // Only the buffer and the indices are drawn; the grid and the caller's depth
    // data are not kept.
    vertices_.clear();
    vertices_.shrink_to_fit();
    nodes.clear();
    nodes.shrink_to_fit();
    rows.clear();
    rows.shrink_to_fit();
    // From here on the caller may free the depth image.
    depth = nullptr;
}

// Uses the cached mesh only if its stamp matches the size and CRC of the given image. Until the
// file has been accepted the current mesh stays as it is; after that it is replaced, and no camera
// or grid is set.
bool DepthMesh::LoadDepthMeshVCR(CVBManager* vbManager, const char* vcrName, const std::uint16_t* data, int w,
                                 int h) {
    if (!vbManager || !vcrName) return false;
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(vcrName, kVcrMaxSize, &bytes)) return false;
    VcrContents c;
    const char* why = "";
    if (!DecodeVcr(bytes.data(), bytes.size(), &c, &why)) {
        LogPrintf("\nVCR %s not used: %s", vcrName, why);
        return false;
    }
    // A negative size becomes a huge unsigned number here and cannot match, since DecodeVcr limits
    // both sides to 4096.
    if (c.depthWidth != static_cast<std::uint32_t>(w) || c.depthHeight != static_cast<std::uint32_t>(h) ||
        c.depthCrc != DepthImageCrc(data, w, h)) {
        LogPrintf("\nVCR %s not used: made from another depth image", vcrName);
        return false;
    }
    // The file does not hold the merge distance, so it is carried over Reset; the cosine and the
    // cell size come from the file.
    const float keepDistance = mergeDistance;
    Reset();
    mergeDistance = keepDistance;
    manager = vbManager;
    flatnessCosine = c.flatnessCosine;
    cellWidth = c.cellWidth;
    cellHeight = c.cellHeight;
    width = w, height = h;
    vertices_ = std::move(c.vertices);
    indices_ = std::move(c.indices);
    const bool filled = FillVertexBuffer();
    // The vertices now live in the buffer. The indices are kept because drawing reads them from
    // memory.
    vertices_.clear();
    vertices_.shrink_to_fit();
    if (!filled) {
        // Also deletes a buffer that was created but could not be filled.
        Reset();
        return false;
    }
    return true;
}

void DepthMesh::RenderZoneDepthMesh() {
    RENDER* render = CurrentRender;
    if (!render || !D3DDevice || !manager || vertexBuffer < 0 || indexCount == 0) return;
    BindTexture(nullptr);
    // The cache holds the cull mode last set, so the device is called only when it differs.
    if (CullModeCache != 0) {
        D3DDevice->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        CullModeCache = 0;
    }
    const DWORD shade = render->shadeMode;
    render->SetShadeMode(D3DSHADE_FLAT);
    // The mesh is the depth: it must be written whatever the last pass left.
    SetZWriteEnable(1);
    // With this test the mesh replaces whatever depth is stored, instead of competing with it.
    D3DDevice->SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_ALWAYS);
    // The vertices are already in screen space and come from the image's own area, so clipping is
    // switched off for this draw and on again after it.
    D3DDevice->SetRenderState(D3DRENDERSTATE_CLIPPING, FALSE);
    D3DDevice->BeginScene();
    manager->DrawIndexedTriangleVB(vertexBuffer, 0, vertexCount, indices_.data(), indexCount);
    D3DDevice->EndScene();
    render->SetShadeMode(shade);
    D3DDevice->SetRenderState(D3DRENDERSTATE_CLIPPING, TRUE);
    // Indexed by the renderer's cull mode, 0 to 2, so the order of the entries matters.
    static const DWORD kCull[3] = {D3DCULL_NONE, D3DCULL_CCW, D3DCULL_CW};
    if (render->cullMode >= 0 && render->cullMode <= 2) {
        D3DDevice->SetRenderState(D3DRENDERSTATE_CULLMODE, kCull[render->cullMode]);
        CullModeCache = static_cast<DWORD>(render->cullMode);
    } else {
        // A value that matches none of the three modes, so the next comparison with the cache sets
        // the state again.
        CullModeCache = 65535;
    }
    // Puts back the usual depth test, so that what is drawn next is hidden behind the mesh where
    // it lies farther away.
    D3DDevice->SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL);
}
