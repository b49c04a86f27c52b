#pragma once
// Depth meshes: a camera's depth image turned into a screen-space triangle mesh
// whose vertices carry the image's Z values, drawn into the Z-buffer instead of
// copying the image there (ALTERNATIVE_DEPTH). The image is cut into a grid of
// cells; cells whose two triangles lie in one plane are flat, and flat
// neighbours on one plane merge into rectangles, so a wall becomes two
// triangles. A built mesh is cached in a VCR file per room, camera and quality
// (docs/vcr-format.md) and read from there by later runs.

#include <cstdint>
#include <vector>

class CVBManager;
class CAMERA;

// Most triangles of a mesh: 21835 x 3 indices fit 16 bits.
constexpr int kDepthMeshMaxTriangles = 21835;
// Vertex format of the mesh's buffer: position with reciprocal w, diffuse, one
// texture pair (28 bytes).
constexpr unsigned kDepthMeshFVF = 0x144;

// One grid point; the node at a cell's top-left corner stands for the cell.
struct DepthMeshNode {
    float z = 0;           // the depth value at the node's pixel / 65535
    float plane[4] = {};   // the cell's first triangle in world space: unit normal, d
    DepthMeshNode* right = nullptr;  // next cell of the row; null at the row's last cell
    DepthMeshNode* lower = nullptr;  // cell below; null in the last cell row
    std::int32_t state = 1;  // 0 flat, 1 not flat (and edge nodes), >= 2 rectangle number
};

// One vertex of a mesh as the VCR file and the vertex buffer hold it.
struct DepthMeshVertex {
    float x, y, z;  // screen pixels and depth value / 65535
};

class DepthMesh {
public:
    DepthMesh();
    ~DepthMesh();
    DepthMesh(const DepthMesh&) = delete;
    DepthMesh& operator=(const DepthMesh&) = delete;

    // Frees the grid, the indices and the vertex buffer; back to the defaults.
    void Reset();

    // Builds the grid of a depth image (width x height values, not copied) seen
    // from camera and marks the flat cells. False without a manager, camera or
    // data, for a bad size, or when memory runs out.
    bool VectorizeDepthImage(CVBManager* manager, CAMERA* camera, const std::uint16_t* depth, int width, int height,
                             int cellWidth, int cellHeight, int budget);
    // Grows rectangles of flat cells on one plane.
    void MergeFlatCells();
    // Turns the grid into vertices and indices (coarsening the grid while the
    // triangles exceed the budget), writes the VCR file when a name is given, and
    // fills the vertex buffer.
    void BuildDepthMeshVB(const char* vcrName);
    // Fills the mesh from a VCR file instead; false (the mesh left empty) when the
    // file is missing, malformed, or was not built from this depth image.
    bool LoadDepthMeshVCR(CVBManager* manager, const char* vcrName, const std::uint16_t* depth, int width,
                          int height);
    // Draws the mesh into the Z-buffer (depth test off); needs the render set-up.
    void RenderZoneDepthMesh();

    // The indices drawn, six a primitive.
    const std::vector<std::uint16_t>& Indices() const { return indices_; }

    float mergeDistance = 500.0f;
    float flatnessCosine = 0.9396926f;  // cos 20 degrees
    CVBManager* manager = nullptr;
    CAMERA* camera = nullptr;
    std::vector<DepthMeshNode*> rows;   // first node of each node row
    std::vector<DepthMeshNode> nodes;   // (cellsAcross + 1) x (cellsDown + 1), by rows
    std::int32_t cellsAcross = 0, nodesPerRow = 0, cellsDown = 0;
    std::int32_t cellCount = 0, flatCount = 0, mergedCells = 0, primitiveCount = 0;
    std::int32_t nextRegion = 2;
    const std::uint16_t* depth = nullptr;
    std::int32_t width = 0, height = 0;
    std::int32_t cellWidth = 2, cellHeight = 2;
    std::int32_t budget = kDepthMeshMaxTriangles;
    std::int32_t vertexBuffer = -1;
    std::uint32_t vertexCount = 0;
    std::uint16_t indexCount = 0;

private:
    DepthMeshNode& Node(int i, int j) { return nodes[static_cast<std::size_t>(j) * nodesPerRow + i]; }
    // Marks a W x H rectangle from cell (i, j) with the next region number.
    void MarkDepthRegion(int i, int j, int w, int h);
    // Cells of region number from cell (i, j) to the right and downwards.
    void DepthRegionSize(int i, int j, int* w, int* h);
    // The quads of the grid as vertices and indices; false when memory runs out.
    bool BuildTriangles();
    // Creates and fills the vertex buffer from vertices_; false when it cannot.
    bool FillVertexBuffer();
    bool SaveDepthMeshVCR(const char* vcrName) const;

    std::vector<DepthMeshVertex> vertices_;  // while building or loading only
    std::vector<std::uint16_t> indices_;
};

// ---- VCR files ---------------------------------------------------------------------

// What a VCR file holds, as read and as written.
struct VcrContents {
    float flatnessCosine = 0;
    std::int32_t cellWidth = 0, cellHeight = 0;
    std::vector<DepthMeshVertex> vertices;
    std::vector<std::uint16_t> indices;
    // The depth image the mesh was built from: size and CRC-32 of its values.
    std::uint32_t depthWidth = 0, depthHeight = 0, depthCrc = 0;
};

// The CRC-32 of width x height depth values as little-endian bytes.
std::uint32_t DepthImageCrc(const std::uint16_t* depth, int width, int height);
// The file's bytes.
std::vector<std::uint8_t> EncodeVcr(const VcrContents& contents);
// Reads a whole file; false (with the reason) unless every count, index and
// value is sound and the file ends where its counts say.
bool DecodeVcr(const std::uint8_t* bytes, std::size_t size, VcrContents* out, const char** why);
