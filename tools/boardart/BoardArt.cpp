/*
 * Draws the board and box pictures pixel by pixel, builds the board, marker and piece models, and
 * encodes the map of squares. The flat shapes seen by the board camera take one path: a world
 * rectangle goes through ProjectQuad to four screen points, and FillPolygon hands the covered
 * pixels to a small callback that paints a colour or stores a map value. The picture, the map and
 * the camera written into the board model share kCameraAt, kCameraTarget and kFov, so they stay
 * aligned only while they all read those constants. PackFiles and DiskMap gather the finished
 * bytes under their game names; nothing here touches the disk.
 */
#include "tools/boardart/BoardArt.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "tools/qln/QlnWriter.h"
#include "tools/uiart/UiArt.h"

namespace boardart {

namespace {

using uiart::Image;

constexpr std::uint32_t kMagenta = 0xFF00FF;
constexpr float kSquare = 50.0f;  // world units of a square's side
constexpr float kFov = 0.8f;      // the board camera's field of view, radians
// Camera and target must differ in x or z, because ProjectBoardPoint divides by their horizontal
// distance, here 580.
constexpr qln::Vec3 kCameraAt{0, 800, -640}, kCameraTarget{0, 0, -60};
// The box beside the board (world x, z rectangle at y 0).
constexpr float kBoxX0 = 240, kBoxX1 = 305, kBoxZ0 = -110, kBoxZ1 = 110;
// The box view's camera looks straight down at the box scene, far from the board.
constexpr float kBoxSceneX = 5000, kBoxCameraY = 600;

std::uint32_t Rgb(int r, int g, int b) {
    // Each channel is clamped before the shift, since a value over 255 would spill into the
    // channel above it. The result is 0xRRGGBB.
    return static_cast<std::uint32_t>(std::clamp(r, 0, 255)) << 16 |
           static_cast<std::uint32_t>(std::clamp(g, 0, 255)) << 8 | static_cast<std::uint32_t>(std::clamp(b, 0, 255));
}

// Distance in pixels at which 640 pixels fill the field of view: 320 / tan(0.4), about 757.
// BoxViewModel uses the same value to go back from pixels to world units.
float Focal() { return 320.0f / std::tan(kFov / 2); }

struct Pt {
    float x, y;
};

// Fills the convex polygon of screen points (scaled by s) in a map or image.
template <class Put>
void FillPolygon(const std::vector<Pt>& poly, int width, int height, float s, Put put) {
    // The start values are inverted, so an empty polygon gives an empty row range. They also still
    // fit an int, which the casts below rely on.
    float y0 = 1e9f, y1 = -1e9f;
    for (const Pt& p : poly) y0 = std::min(y0, p.y * s), y1 = std::max(y1, p.y * s);
    for (int y = std::max(0, static_cast<int>(std::floor(y0))); y < std::min(height, static_cast<int>(std::ceil(y1)) + 1); ++y) {
        // A row is tested at its pixel centres. Together with the half-open tests below, this
        // gives a pixel on the edge between two neighbouring squares to one of them, with no gap
        // and no double paint.
        const float cy = static_cast<float>(y) + 0.5f;
        float xl = 1e9f, xr = -1e9f;
        for (std::size_t k = 0; k < poly.size(); ++k) {
            const Pt a{poly[k].x * s, poly[k].y * s}, b{poly[(k + 1) % poly.size()].x * s, poly[(k + 1) % poly.size()].y * s};
            // Skips the edges this row does not cross. Horizontal edges always fall out here too,
            // so the division by b.y - a.y never meets a zero.
            if ((cy < a.y) == (cy < b.y)) continue;
            const float x = a.x + (cy - a.y) * (b.x - a.x) / (b.y - a.y);
            xl = std::min(xl, x), xr = std::max(xr, x);
        }
        // Takes the pixels whose centre lies in [xl, xr): with xl 10.2 and xr 13.5 it puts 10, 11
        // and 12. A row that crosses no edge keeps xl 1e9 and xr -1e9 and puts nothing.
        for (int x = std::max(0, static_cast<int>(std::ceil(xl - 0.5f))); x < std::min(width, static_cast<int>(std::ceil(xr - 0.5f))); ++x)
            put(x, y);
    }
}

std::vector<Pt> ProjectQuad(float x0, float z0, float x1, float z1) {
    // The corners go round the rectangle, as FillPolygon joins each point to the next and the last
    // to the first. The result of ProjectBoardPoint is not looked at: the rectangles used here lie
    // well in front of the camera, and a corner behind it would stay at (0, 0).
    std::vector<Pt> out;
    for (auto [x, z] : std::array<std::array<float, 2>, 4>{{{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}}}) {
        Pt p{};
        ProjectBoardPoint(x, 0, z, p.x, p.y);
        out.push_back(p);
    }
    return out;
}

void SquareBounds(int i, int j, float& x0, float& z0, float& x1, float& z1) {
    float cx = 0, cz = 0;
    SquareCentre(i, j, cx, cz);
    // Neighbouring squares get the same edge coordinates, so their projected sides coincide.
    x0 = cx - kSquare / 2, x1 = cx + kSquare / 2, z0 = cz - kSquare / 2, z1 = cz + kSquare / 2;
}

// ---- Pictures ----

Image BoardPicture() {
    // Painted from back to front: the background gradient, the frame, the squares over the frame,
    // then the box. Later shapes overwrite earlier ones, so the order matters.
    Image image(640, 480);
    for (int y = 0; y < 480; ++y) image.FillRect(0, y, 640, 1, Rgb(40 + y / 16, 26 + y / 24, 20));
    // The table's frame around the squares.
    const float edge = 4 * kSquare + 14;
    // The frame reaches 214 units from the centre and the squares 200, which leaves a border 14
    // units wide. The box starts at x 240, clear of it.
    FillPolygon(ProjectQuad(-edge, -edge, edge, edge), 640, 480, 1.0f, [&](int x, int y) { image.Set(x, y, Rgb(92, 56, 30)); });
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) {
            float x0, z0, x1, z1;
            SquareBounds(i, j, x0, z0, x1, z1);
            // An even i + j is a dark square, so (0, 0), the far left one, is dark.
            const std::uint32_t c = (i + j) % 2 ? Rgb(226, 204, 160) : Rgb(104, 70, 44);
            FillPolygon(ProjectQuad(x0, z0, x1, z1), 640, 480, 1.0f, [&](int x, int y) { image.Set(x, y, c); });
        }
    // The box: a dark tray with a lighter rim.
    FillPolygon(ProjectQuad(kBoxX0, kBoxZ0, kBoxX1, kBoxZ1), 640, 480, 1.0f, [&](int x, int y) { image.Set(x, y, Rgb(150, 110, 60)); });
    // Insetting the dark quad by 6 world units leaves the lighter one visible as the rim, which
    // perspective makes thinner at the far end.
    FillPolygon(ProjectQuad(kBoxX0 + 6, kBoxZ0 + 6, kBoxX1 - 6, kBoxZ1 - 6), 640, 480, 1.0f,
                [&](int x, int y) { image.Set(x, y, Rgb(60, 36, 20)); });
    return image;
}

// The open box seen from above: a wooden tray with four rows of cells.
Image BoxPicture() {
    // The outer 4 pixels keep kMagenta; everything inside them is painted over.
    Image image(kBoxWidth, kBoxHeight, kMagenta);
    image.FillRect(4, 4, kBoxWidth - 8, kBoxHeight - 8, Rgb(120, 80, 44));
    image.FillRect(12, 12, kBoxWidth - 24, kBoxHeight - 24, Rgb(54, 30, 18));
    // With a 400 x 300 picture the cells are 47 wide and the rows 69 high, and both divide the
    // inner 376 x 276 area without a remainder. Another picture size may leave a strip at the
    // right or the bottom.
    const int cell = (kBoxWidth - 24) / 8, row = (kBoxHeight - 24) / 4;
    for (int c = 1; c < 8; ++c) image.FillRect(12 + c * cell, 12, 1, kBoxHeight - 24, Rgb(84, 52, 30));
    for (int r = 1; r < 4; ++r) image.FillRect(12, 12 + r * row, kBoxWidth - 24, 2, Rgb(96, 60, 34));
    image.Frame(4, 4, kBoxWidth - 8, kBoxHeight - 8, Rgb(200, 160, 100));
    return image;
}

// ---- Models ----

qln::Object Flat(const std::string& name, float x0, float z0, float x1, float z1, float y, std::uint8_t r,
                 std::uint8_t g, std::uint8_t b) {
    // Builds a horizontal rectangle of two triangles that faces up. It expects x0 < x1 and z0 <
    // z1: swapping one pair would turn the winding against the stored normals and upset min and
    // max.
    qln::Object o;
    o.name = name;
    o.vertices = {{x0, y, z0}, {x1, y, z0}, {x1, y, z1}, {x0, y, z1}};
    qln::Polygon p, q;
    // With this corner order the cross product of the triangle's edges points to +y, the same rule
    // Lathe uses for its outward faces.
    p.corner = {0, 2, 1};
    q.corner = {0, 3, 2};
    o.polygons = {p, q};
    o.vertexNormals = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
    o.faceNormals = {{0, 1, 0}, {0, 1, 0}};
    o.colours = {{r, g, b}, {r, g, b}, {r, g, b}, {r, g, b}};
    o.min = {x0, y, z0};
    o.max = {x1, y, z1};
    o.transform = qln::Transform{};
    return o;
}

// A turned piece: rings of the profile's radii from the top (radius 0) down
// to the base (radius 0), standing on y 0.
qln::Object Lathe(const std::string& name, const std::vector<std::array<float, 2>>& profile, std::uint8_t shade) {
    // Each profile point becomes a ring of 12 vertices, so vertex s of ring r has the index r * 12
    // + s. The nine points of kPawn give 108 vertices, 192 triangles and as many face normals.
    qln::Object o;
    o.name = name;
    constexpr int kSides = 12;
    const float pi = 3.14159265f;
    float top = 0, widest = 0;
    for (const auto& p : profile) top = std::max(top, p[1]), widest = std::max(widest, p[0]);
    for (const auto& p : profile)
        for (int s = 0; s < kSides; ++s) {
            const float a = 2 * pi * static_cast<float>(s) / kSides;
            o.vertices.push_back({p[0] * std::cos(a), p[1], p[0] * std::sin(a)});
            // Fakes a light from the angle 0.8 radians: lift runs from 0.55 on the far side to 1
            // facing it. A shade of 50 thus gives greys of about 47 to 70, and 215 about 138 to
            // 235.
            const float lift = 0.55f + 0.45f * (0.5f + 0.5f * std::cos(a - 0.8f));
            const auto c = static_cast<std::uint8_t>(std::clamp(static_cast<float>(shade) * lift + 20.0f, 0.0f, 255.0f));
            o.colours.push_back({c, c, static_cast<std::uint8_t>(std::min(255, c + 8))});
            // The vertex normals point straight out sideways, on the flat tops and undersides as
            // well; only the face normals follow the slope.
            o.vertexNormals.push_back({std::cos(a), 0, std::sin(a)});
        }
    const int rings = static_cast<int>(profile.size());
    for (int r = 0; r + 1 < rings; ++r)
        for (int s = 0; s < kSides; ++s) {
            // The modulo joins the last side back to the first; without it side 11 would reach
            // into the next ring.
            const auto a = static_cast<std::uint32_t>(r * kSides + s), b = static_cast<std::uint32_t>(r * kSides + (s + 1) % kSides);
            const std::uint32_t c = a + kSides, d = b + kSides;
            // Going round the upper ring first and then down makes the edges' cross product point
            // away from the axis. This holds only for a profile listed from the top down.
            o.polygons.push_back({{a, b, d}, 0, {}});
            o.polygons.push_back({{a, d, c}, 0, {}});
            // Outward face normals (the renderer culls the faces turned away from the camera).
            for (const auto& corner : {std::array<std::uint32_t, 3>{a, b, d}, std::array<std::uint32_t, 3>{a, d, c}}) {
                const qln::Vec3 &p0 = o.vertices[corner[0]], &p1 = o.vertices[corner[1]], &p2 = o.vertices[corner[2]];
                const qln::Vec3 u{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z}, v{p2.x - p0.x, p2.y - p0.y, p2.z - p0.z};
                qln::Vec3 n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
                const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
                // At a ring of radius 0 its twelve vertices coincide, so one triangle of each side
                // has no area and no direction. Dividing by its length would give NaN; it gets a
                // plain up or down normal instead, chosen by the half of the piece it lies in.
                if (length > 0) n = {n.x / length, n.y / length, n.z / length};
                else n = {0, p0.y > top / 2 ? 1.0f : -1.0f, 0};
                o.faceNormals.push_back(n);
            }
        }
    o.min = {-widest, 0, -widest};
    o.max = {widest, top, widest};
    o.transform = qln::Transform{};
    return o;
}

// The pieces' colour comes from a texture of one colour (the lights shade it).
constexpr char kBlackTexture[] = "PIEZANEGRA.PCX", kWhiteTexture[] = "PIEZABLANCA.PCX";

// One name serves the material and the object. The texture name must match a file that PackFiles
// writes, which is why both take it from the same constants.
std::string PieceModel(const std::string& name, const std::vector<std::array<float, 2>>& profile, bool black) {
    qln::Model m;
    const float v = black ? 0.25f : 0.9f;
    m.materials.push_back({0, name, {v, v, v, 1}, std::string(black ? kBlackTexture : kWhiteTexture)});
    qln::Object o = Lathe(name, profile, black ? 50 : 215);
    // The texture has a single colour, so every corner can use its middle; the lathe needs no
    // unwrapping.
    for (qln::Polygon& p : o.polygons) p.uv = {{{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}}};
    m.objects.push_back(o);
    return qln::Write(m);
}

Image PieceTexture(bool black) {
    Image image(8, 8, black ? Rgb(48, 40, 36) : Rgb(236, 226, 200));
    return image;
}

// Profiles from the top down: {radius, height}.
using Profile = std::vector<std::array<float, 2>>;
// The profiles must start and end with radius 0, or the piece is left open at that end. The widest
// radius is 19, which fits a square of half-width 25.
const Profile kPawn = {{0, 34}, {7, 32}, {8, 27}, {5, 22}, {6, 18}, {9, 8}, {14, 4}, {14, 0}, {0, 0}};
const Profile kRook = {{0, 46}, {12, 46}, {12, 38}, {9, 34}, {9, 10}, {15, 5}, {15, 0}, {0, 0}};
const Profile kKnight = {{0, 50}, {6, 50}, {11, 42}, {7, 32}, {10, 12}, {15, 5}, {15, 0}, {0, 0}};
const Profile kBishop = {{0, 56}, {3, 55}, {8, 46}, {6, 36}, {8, 12}, {15, 5}, {15, 0}, {0, 0}};
const Profile kQueen = {{0, 64}, {5, 63}, {11, 56}, {7, 44}, {9, 12}, {16, 5}, {16, 0}, {0, 0}};
const Profile kKing = {{0, 72}, {3, 71}, {3, 64}, {10, 60}, {7, 46}, {9, 12}, {16, 5}, {16, 0}, {0, 0}};
const Profile kMan = {{0, 10}, {17, 10}, {19, 6}, {19, 0}, {0, 0}};
const Profile kCrowned = {{0, 22}, {13, 22}, {15, 18}, {15, 12}, {19, 10}, {19, 0}, {0, 0}};

// Must carry the same constants as ProjectBoardPoint, or the models would be seen from another
// place than the drawn board.
qln::Camera BoardCamera() {
    qln::Camera c;
    c.name = "Camara01";
    c.position = kCameraAt;
    c.targetPosition = kCameraTarget;
    c.fov = kFov;
    return c;
}

std::string BoardModel() {
    qln::Model m;
    m.materials.push_back({0, "TABLERO", {0.6f, 0.4f, 0.25f, 1}, {}});
    m.objects.push_back(Flat("TABLERO", -4 * kSquare, -4 * kSquare, 4 * kSquare, 4 * kSquare, 0, 120, 80, 50));
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) {
            float x = 0, z = 0;
            SquareCentre(i, j, x, z);
            // The names count from 1 while the indices count from 0: square (0, 0) becomes "1_1"
            // at x -175, z 175.
            m.dummies.push_back({std::to_string(i + 1) + "_" + std::to_string(j + 1), "", {x, 0, z}, {}});
        }
    m.cameras.push_back(BoardCamera());
    return qln::Write(m);
}

std::string SelectionModel() {
    qln::Model m;
    m.materials.push_back({0, "SELECCION", {0.2f, 0.9f, 0.3f, 0.6f}, {}});
    // Half of 90 percent of a square, 22.5, which leaves 2.5 units free on each side. The marker
    // is centred on the origin and lies 0.5 above the board plane, so that the two surfaces don't
    // coincide.
    const float h = kSquare * 0.45f;
    m.objects.push_back(Flat("SELECCION", -h, -h, h, h, 0.5f, 60, 230, 90));
    return qln::Write(m);
}

std::string BoxHighlightModel() {
    qln::Model m;
    m.materials.push_back({0, "CAJA", {0.9f, 0.8f, 0.3f, 1}, {}});
    // Two bars 8 units deep, lying across the two short ends of the box (z -110 and 110) and
    // reaching 4 units past it on either side.
    m.objects.push_back(Flat("CAJA", kBoxX0 - 4, kBoxZ0 - 4, kBoxX1 + 4, kBoxZ0 + 4, 0.5f, 240, 210, 90));
    m.objects.push_back(Flat("CAJA2", kBoxX0 - 4, kBoxZ1 - 4, kBoxX1 + 4, kBoxZ1 + 4, 0.5f, 240, 210, 90));
    return qln::Write(m);
}

// The box view: its camera straight above the box scene and one place per
// piece under the centre of the piece's cell of the box picture.
std::string BoxViewModel() {
    static const char* const kBack[8] = {"TORRE01", "CABALLO01", "ALFIL01", "REINA01",
                                         "REY01",   "ALFIL02",   "CABALLO02", "TORRE02"};
    qln::Model m;
    m.materials.push_back({0, "FONDOCAJA", {0.2f, 0.12f, 0.08f, 1}, {}});
    // A small patch 40 below the places, at the middle of the view.
    m.objects.push_back(Flat("FONDOCAJA", kBoxSceneX - 10, -10, kBoxSceneX + 10, 10, -40, 50, 30, 20));
    const int W = kBoxWidth, H = kBoxHeight;
    // Takes the picture to stand in the middle of the 640 x 480 screen: 120 pixels of margin and
    // 12 of rim put the first cell at x 132.
    const int x0 = (640 - W) / 2 + 12, cell = (W - 24) / 8, quarter = (H - 24) / 4;
    const float focal = Focal();
    int top = (480 - H) / 2 + 12;
    for (int r = 0; r < 4; ++r) {
        // The outer rows are higher than the inner ones: 85, 53, 53 and 85 pixels. The 16 added
        // and taken away cancel out, so the total remains 276.
        const int rowHeight = (r == 0 || r == 3) ? quarter + 16 : quarter - 16;
        for (int c = 0; c < 8; ++c) {
            const int n = r * 8 + c;
            const float sx = static_cast<float>(x0 + c * cell) + cell / 2.0f;
            const float sy = static_cast<float>(top) + rowHeight / 2.0f;
            const float depth = kBoxCameraY;  // the places lie at y 0
            // Undoes the projection for a camera looking straight down: pixels from the screen's
            // middle times depth / focal. The first place has sx 155.5 and sy 144.5, which gives x
            // about 4869.6 and z about 75.7.
            const float x = kBoxSceneX + (sx - 320.0f) * depth / focal;
            const float z = (240.0f - sy) * depth / focal;
            std::string name;
            // Rows 0 and 1 are the C_N_ pieces and rows 2 and 3 the C_B_ ones, with the pawns in
            // the two middle rows. So n 8 is C_N_PEON01, n 16 is C_B_PEON01 and n 24 is
            // C_B_TORRE01.
            if (n >= 8 && n < 16) name = "C_N_PEON0" + std::to_string(n - 7);
            else if (n >= 16 && n < 24) name = "C_B_PEON0" + std::to_string(n - 15);
            else name = std::string(n < 16 ? "C_N_" : "C_B_") + kBack[n & 7];
            m.dummies.push_back({name, "", {x, 0, z}, {}});
        }
        top += rowHeight;
    }
    qln::Camera camera;
    camera.name = "Camara02";
    camera.position = {kBoxSceneX, kBoxCameraY, 0};
    camera.targetPosition = {kBoxSceneX, 0, 0};
    camera.fov = kFov;
    m.cameras.push_back(camera);
    return qln::Write(m);
}

}  // namespace

void SquareCentre(int i, int j, float& x, float& z) {
    // i runs along +x and j along -z, away from the far edge, so j 0 is the row at the top of the
    // screen. The eight centres run from -175 to 175.
    x = (static_cast<float>(i) - 3.5f) * kSquare;
    z = (3.5f - static_cast<float>(j)) * kSquare;
}

bool ProjectBoardPoint(float px, float py, float pz, float& sx, float& sy) {
    // The client's camera: a look-at with the world's up (CAMERA::Update),
    // focal from the field of view across 640 pixels, centre (320, 240).
    const float dx = kCameraTarget.x - kCameraAt.x, dy = kCameraTarget.y - kCameraAt.y, dz = kCameraTarget.z - kCameraAt.z;
    const float L = std::sqrt(dx * dx + dy * dy + dz * dz), H = std::sqrt(dx * dx + dz * dz);
    const float rx = px - kCameraAt.x, ry = py - kCameraAt.y, rz = pz - kCameraAt.z;
    // vx, vy and vz are the point's offsets along the camera's right, up and forward axes. The
    // camera's target has vx and vy 0 and lands on (320, 240).
    const float vx = rx * (dz / H) + rz * (-dx / H);
    const float vy = rx * (-dx * dy / (H * L)) + ry * (H / L) + rz * (-dz * dy / (H * L));
    const float vz = rx * (dx / L) + ry * (dy / L) + rz * (dz / L);
    // Refuses points less than one unit in front of the camera as well, which keeps the divisions
    // by vz sound; sx and sy are then left as they were. Written as a negation, the test refuses
    // NaN too.
    if (!(vz > 1.0f)) return false;
    sx = Focal() * vx / vz + 320.0f;
    sy = 240.0f - Focal() * vy / vz;
    return true;
}

std::vector<std::uint8_t> SquareMap() {
    std::vector<std::uint8_t> map(320 * 240, 255);
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) {
            float x0, z0, x1, z1;
            SquareBounds(i, j, x0, z0, x1, z1);
            // Square (3, 2) stores 19. The squares use 0 to 63, so 200 and 255 can't be mistaken
            // for one.
            const auto v = static_cast<std::uint8_t>(j * 8 + i);
            // The scale 0.5 brings the 640 x 480 projection down to the map's size, so a screen
            // point is looked up at half its coordinates.
            FillPolygon(ProjectQuad(x0, z0, x1, z1), 320, 240, 0.5f, [&](int x, int y) { map[y * 320 + x] = v; });
        }
    FillPolygon(ProjectQuad(kBoxX0, kBoxZ0, kBoxX1, kBoxZ1), 320, 240, 0.5f, [&](int x, int y) { map[y * 320 + x] = 200; });
    return map;
}

// Expects at least width * height bytes in map. For 320 x 240 the file has 1078 bytes of headers
// and palette and 76800 of pixels, 77878 together.
std::string EncodeMapBmp(const std::vector<std::uint8_t>& map, int width, int height) {
    std::string out;
    // BMP numbers are stored low byte first, whatever the machine's own order.
    const auto u16 = [&](unsigned v) { out.push_back(static_cast<char>(v & 0xFF)), out.push_back(static_cast<char>(v >> 8 & 0xFF)); };
    const auto u32 = [&](unsigned v) { u16(v & 0xFFFF), u16(v >> 16); };
    // BMP rows are padded to a multiple of 4 bytes: 320 stays 320, while 322 would become 324.
    const int stride = (width + 3) / 4 * 4;
    const unsigned data = 14 + 40 + 256 * 4;
    out += "BM";
    u32(data + static_cast<unsigned>(stride * height));
    u32(0);
    u32(data);
    u32(40);
    u32(static_cast<unsigned>(width));
    u32(static_cast<unsigned>(height));
    u16(1);
    u16(8);
    u32(0);
    u32(static_cast<unsigned>(stride * height));
    u32(2835);
    u32(2835);
    u32(256);
    u32(0);
    for (unsigned k = 0; k < 256; ++k) {  // a grey ramp: the map is data, not a picture
        out.push_back(static_cast<char>(k)), out.push_back(static_cast<char>(k)), out.push_back(static_cast<char>(k));
        out.push_back(0);
    }
    for (int y = height - 1; y >= 0; --y) {  // bottom-up rows
        out.append(reinterpret_cast<const char*>(map.data()) + static_cast<std::size_t>(y) * width, static_cast<std::size_t>(width));
        out.append(static_cast<std::size_t>(stride - width), '\0');
    }
    return out;
}

std::vector<ArtFile> PackFiles() {
    const std::string models = "DATA\\JUEGOS\\Ajedrez\\Modelos\\";
    const std::string checkers = "DATA\\JUEGOS\\Ajedrez\\modelos\\damas\\";
    const std::string prerender = "DATA\\JUEGOS\\Ajedrez\\prerender\\";
    const std::string textures = "DATA\\JUEGOS\\Ajedrez\\Texturas\\";
    std::vector<ArtFile> files;
    // The texture files and the models' materials name the same two constants, so a rename keeps
    // them together.
    files.push_back({textures + kBlackTexture, uiart::EncodePcx(PieceTexture(true))});
    files.push_back({textures + kWhiteTexture, uiart::EncodePcx(PieceTexture(false))});
    files.push_back({prerender + "TableroAD.pcx", uiart::EncodePcx(BoardPicture())});
    files.push_back({prerender + "Caja.pcx", uiart::EncodePcx(BoxPicture())});
    files.push_back({models + "TABLERO.QLN", BoardModel()});
    files.push_back({models + "Seleccion.QLN", SelectionModel()});
    files.push_back({models + "Caja.QLN", BoxHighlightModel()});
    files.push_back({models + "CajaTop.QLN", BoxViewModel()});
    const struct {
        const char* name;
        const Profile* profile;
    } kChess[] = {{"TORRE", &kRook}, {"CABALLO", &kKnight}, {"Alf", &kBishop}, {"Reina", &kQueen}, {"Rey", &kKing}, {"PEON", &kPawn}};
    for (const auto& p : kChess)
        for (bool black : {true, false}) {
            const std::string name = std::string(black ? "N_" : "B_") + p.name;
            files.push_back({models + name + ".QLN", PieceModel(name, *p.profile, black)});
        }
    for (bool black : {true, false}) {
        const std::string colour = black ? "N_" : "B_";
        files.push_back({checkers + colour + "PIEZA.QLN", PieceModel(colour + "PIEZA", kMan, black)});
        files.push_back({checkers + colour + "DAMA.QLN", PieceModel(colour + "DAMA", kCrowned, black)});
    }
    return files;
}

ArtFile DiskMap() {
    // Kept out of PackFiles because it goes to another folder than the packed files.
    return {"data\\JUEGOS\\Ajedrez\\prerender\\casillas.bmp", EncodeMapBmp(SquareMap(), 320, 240)};
}

}  // namespace boardart
