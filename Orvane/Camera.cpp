// Cameras: look-at matrices with roll, the view pyramid, projection and
// picking through a 16-bit depth surface.

#include "Orvane/Camera.h"

#include <cmath>
#include <cstdlib>

#include "Orvane/Login.h"
#include "Orvane/String.h"
#include "Orvane/Video.h"
#include "Orvane/math3d.h"
#include "platform/byteorder.h"

MATRIX CurrentViewMatrix;
MATRIX CurrentCameraMatrix;
MATRIX CurrentProjectionMatrix;
MATRIX CurrentViewProjMatrix;

namespace {

// Rotates (y, z) about the x axis by a, then (x, z) about the y axis by b.
void RotateXY(VECTOR& p, float a, float b) {
    // The second turn takes z as already turned by the first, so the order of the two rotations
    // matters. With a = 0 and b a quarter turn, (0, 0, 1) becomes (1, 0, 0).
    const float y = p.y * std::cos(a) - p.z * std::sin(a);
    const float z = p.z * std::cos(a) + p.y * std::sin(a);
    const float x = p.x * std::cos(b) + z * std::sin(b);
    p = {x, y, z * std::cos(b) - p.x * std::sin(b)};
}

void AddRoll(float& roll, float c) {
    roll += c;
    while (roll >= kTwoPi) roll -= kTwoPi;
}

float Distance(const float* plane, const VECTOR& p) {
    return plane[0] * p.x + plane[1] * p.y + plane[2] * p.z + plane[3];
}

void RenderHalves(const VIEWPORT& viewport, int* halfWidth, int* halfHeight) {
    const int w = CurrentVideo && CurrentVideo->renderWidth ? CurrentVideo->renderWidth : viewport.width;
    const int h = CurrentVideo && CurrentVideo->renderHeight ? CurrentVideo->renderHeight : viewport.height;
    *halfWidth = w / 2;
    *halfHeight = h / 2;
}

struct LensRow { float millimetres, fov; };
// Rows must stay in ascending millimetres, because SetLens keeps the last row that does not exceed
// the requested length.
constexpr LensRow kLenses[] = {{15, 115},  {20, 94.28571f}, {24, 84},  {28, 76.36f}, {35, 63},
                               {50, 46},   {85, 28},        {135, 18}, {200, 12}};

}  // namespace

CAMERA::CAMERA() {
    UpdateFocal();
    // SetFullScreen may change the viewport, and both the centre and the focal length are derived
    // from it, so they are computed after this call.
    viewport.SetFullScreen();
    SetCentre();
    UpdateFocal();
}

CAMERA::~CAMERA() { Delete(); }

void CAMERA::Delete() {
    if (name) {
        LogPrintf("\nCAMERA::Delete () --> Destruyendo camera %s", name);
        std::free(name);
        name = nullptr;
    }
}

CAMERA* CAMERA::FindInList(const char* wanted, int n) {
    CAMERA* c = this;
    for (int i = 0; c && i <= n; ++i, c = c->next)
        if (c->name && wanted && StrEqualNoCase(c->name, wanted)) return c;
    return nullptr;
}

void CAMERA::RotateAround(float a, float b, float c, float px, float py, float pz) {
    AddRoll(roll, c);
    const VECTOR pivot{px, py, pz};
    for (VECTOR* p : {&position, &target}) {
        VECTOR rel = *p - pivot;
        RotateXY(rel, a, b);
        *p = rel + pivot;
    }
}

void CAMERA::Rotate(float a, float b, float c) {
    AddRoll(roll, c);
    VECTOR rel = target - position;
    RotateXY(rel, a, b);
    target = rel + position;
}

void CAMERA::MoveForward(float distance) {
    VECTOR d = target - position;
    const float length = d.Length();
    if (length == 0.0f) return;
    d = VectorScale(d, distance / length);
    position += d;
    target += d;
}

void CAMERA::PlaceOnBox(const VECTOR& at, const VECTOR& size, int side) {
    static const struct { float ox, oy, oz; int axis; float sign; } kSides[] = {
        {0, 0, -1, 2, -1}, {0, 0, 1, 2, 1}, {0, 1, 0, 1, 1}, {0, -1, 0, 1, -1}, {-1, 0, 0, 0, -1}, {1, 0, 0, 0, 1}};
    if (side < 1 || side > 6) return;  // other sides are not used: the camera stays
    const auto& s = kSides[side - 1];
    target = at;
    position = {at.x + s.ox * size.x, at.y + (side == 1 ? 400.0f : s.oy * size.y), at.z + s.oz * size.z};
    const float extent = s.axis == 0 ? size.x : s.axis == 1 ? size.y : size.z;
    // MoveForward shifts the target too. Side 5 with size.x = 100 starts at x -100 from the box,
    // backs off to -200 and leaves the target at -100.
    MoveForward(s.sign * extent);
}

void CAMERA::LookAt(const VECTOR& point) { target = point; }

void CAMERA::SetCentre() {
    centreFractionX = centreFractionY = 0.5f;
    centreX = static_cast<float>(viewport.x) + static_cast<float>(viewport.width) * centreFractionX;
    centreY = static_cast<float>(viewport.y) + static_cast<float>(viewport.height) * centreFractionY;
}

void CAMERA::UpdateFocal() {
    // fov is the full horizontal angle in degrees, halved here. A width of 640 with 90 degrees
    // gives 320 / tan(45) = 320; a fov of zero or less keeps the old focal length.
    if (fov > 0.0f) focal = (static_cast<float>(viewport.width) * 0.5f) / std::tan(fov / 360.0f * kTwoPi * 0.5f);
}

void CAMERA::SetLens(float millimetres) {
    fov = kLenses[0].fov;
    // A length between rows takes the shorter lens: 40 stops at the 35 row and gives 63 degrees.
    // Below 20, the first row's 115 stands.
    for (std::size_t i = 1; i < std::size(kLenses); ++i)
        if (kLenses[i].millimetres <= millimetres) fov = kLenses[i].fov;
    UpdateFocal();
}

void CAMERA::GetProjection(MATRIX& out) {
    if (fov > 0.0f && fov < 180.0f && viewport.height != 0) {
        const float t = std::tan(fov / 360.0f * kTwoPi * 0.5f);
        projection = MATRIX();
        projection.m[0][0] = 1.0f / t;
        projection.m[1][1] = (static_cast<float>(viewport.width) / static_cast<float>(viewport.height)) / t;
        // Camera z goes into w, so after the division depth is 0 at ViewNear and 1 at ViewFar.
        // GetDepthAt inverts these two terms and needs this matrix built first.
        projection.m[2][2] = ViewFar / (ViewFar - ViewNear);
        projection.m[2][3] = 1.0f;
        projection.m[3][2] = -projection.m[2][2] * ViewNear;
        projection.m[3][3] = 0.0f;
    }
    out = projection;
}

void CAMERA::Update() {
    const VECTOR d = target - position;
    const float L = d.Length(), H = std::sqrt(d.x * d.x + d.z * d.z);
    MATRIX M;
    // Columns of M are the camera's right, up and forward axes in world space. Looking along +z, H
    // equals L and M is the identity; H is tested because it divides the first two columns.
    if (H > 0.0f) {
        M.m[0][0] = d.z / H, M.m[1][0] = 0.0f, M.m[2][0] = -d.x / H;
        M.m[0][1] = -d.x * d.y / (H * L), M.m[1][1] = H / L, M.m[2][1] = -d.z * d.y / (H * L);
        M.m[0][2] = d.x / L, M.m[1][2] = d.y / L, M.m[2][2] = d.z / L;
    } else if (L > 0.0f) {
        // Straight up or down: x stays the world's x and the screen's up is world +z (looking down).
        const float s = d.y > 0.0f ? 1.0f : -1.0f;
        M.m[0][0] = 1, M.m[1][0] = 0, M.m[2][0] = 0;
        M.m[0][1] = 0, M.m[1][1] = 0, M.m[2][1] = -s;
        M.m[0][2] = 0, M.m[1][2] = s, M.m[2][2] = 0;
    }
    VECTOR u = d;
    u.Normalize();
    const float sr = std::sin(roll * 0.5f), cr = std::cos(roll * 0.5f);
    MATRIX R;
    // Roll is a turn about the viewing direction in world space, so R comes before M in the
    // row-vector product.
    QuatToMatrix(u.x * sr, u.y * sr, u.z * sr, cr, R);
    MATRIX RM;
    MatrixMultiplyTo(R, M, RM);
    view = RM;
    for (int j = 0; j < 3; ++j)
        view.m[3][j] = -(position.x * RM.m[0][j] + position.y * RM.m[1][j] + position.z * RM.m[2][j]);
    view.m[3][3] = 1.0f;
    CurrentViewMatrix = view;
    cameraMatrix = MATRIX();
    // The rotation part is orthonormal, so its transpose is its inverse; with the position as
    // translation this matrix undoes view.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) cameraMatrix.m[i][j] = view.m[j][i];
    cameraMatrix.SetTranslation(position);
    CurrentCameraMatrix = cameraMatrix;

    ViewPyramid& p = pyramid;
    p.apex = position;
    p.target = target;
    int hw, hh;
    RenderHalves(viewport, &hw, &hh);
    // Half the picture's extent per unit of depth: 320 / 320 gives a slope of 1, so the pyramid
    // reaches 10 units to each side at depth 10.
    p.slopeX = focal != 0.0f ? static_cast<float>(hw) / focal : 0.0f;
    p.slopeY = focal != 0.0f ? static_cast<float>(hh) / focal : 0.0f;
    const float fx = ViewFar * p.slopeX, fy = ViewFar * p.slopeY;
    const VECTOR corners[4] = {{-fx, fy, ViewFar}, {-fx, -fy, ViewFar}, {fx, fy, ViewFar}, {fx, -fy, ViewFar}};
    for (int i = 0; i < 4; ++i) {
        VECTOR w;
        VectorRotateTransposed(corners[i], view, w);
        p.farCorner[i] = w + position;
    }
    const VECTOR &tl = p.farCorner[0], &bl = p.farCorner[1], &tr = p.farCorner[2], &br = p.farCorner[3];
    // The order of the three points decides which side of a plane is positive. Index 4 must stay
    // the far plane, since the sphere tests pick it by number.
    const VECTOR* planes[5][3] = {{&tr, &br, &p.apex}, {&bl, &tl, &p.apex}, {&tl, &tr, &p.apex},
                                  {&br, &bl, &p.apex}, {&br, &tr, &tl}};
    for (int i = 0; i < 5; ++i)
        PlaneFrom3Points(*planes[i][0], *planes[i][1], *planes[i][2], p.plane[i][0], p.plane[i][1], p.plane[i][2],
                         p.plane[i][3]);
    p.direction = d;
    p.unitDirection = d;
    p.unitDirection.Normalize();
    const float ax = std::fabs(p.unitDirection.x), ay = std::fabs(p.unitDirection.y), az = std::fabs(p.unitDirection.z);
    p.dominantAxis = (az >= ax && az >= ay) ? 4 : (ay >= ax ? 2 : 1);

    rollCopy = roll;
    if (d.x == 0.0f && d.z == 0.0f) {
        yaw = 0.0f;
        pitch = d.y > 0.0f ? kHalfPi : kThreeHalfPi;
    } else {
        // Yaw is 0 along +z and grows towards +x; a direction of (-1, 0, 0) gives minus a quarter
        // turn, wrapped below to three quarters.
        yaw = std::atan2(d.x, d.z);
        pitch = -std::atan2(d.y, H);
        if (yaw < 0.0f) yaw += kTwoPi;
        if (pitch < 0.0f) pitch += kTwoPi;
    }
}

void CAMERA::Project(VECTOR& point) const { ProjectToVector(point, point); }

void CAMERA::ProjectToVector(const VECTOR& point, VECTOR& out) const {
    // The point is transformed before out is written, so Project may pass the same vector twice.
    // Screen y grows downwards, hence the minus; z keeps the camera depth that Unproject needs
    // back.
    const VECTOR c = point * view;
    out = {centreX + focal * c.x / c.z, centreY - focal * c.y / c.z, c.z};
}

void CAMERA::ProjectXY(const VECTOR& point, float* x, float* y) const {
    VECTOR s;
    ProjectToVector(point, s);
    *x = s.x;
    *y = s.y;
}

void CAMERA::Unproject(float x, float y, float z, VECTOR& out) const {
    out = {(x - centreX) * z / focal, (centreY - y) * z / focal, z};
}

int CAMERA::PointVisible(float x, float y, float z) const {
    const VECTOR c = VECTOR{x, y, z} * view;
    // Tests in camera space against the slopes from the last Update. The near limit is 0, not
    // ViewNear.
    return c.z >= 0.0f && c.z <= ViewFar && std::fabs(c.x) <= c.z * pyramid.slopeX &&
                   std::fabs(c.y) <= c.z * pyramid.slopeY
               ? 1
               : 0;
}

namespace {

// The stored depth under (x, y) scaled to [0, 1]; false when the source cannot be locked.
// Points off the surface read as the far plane (nothing there to pick).
bool ReadZ(float x, float y, BLOCK* depth, float* value) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = 124;
    const BYTE* pixels = nullptr;
    IDirectDrawSurface7* z = nullptr;
    if (depth) {
        pixels = static_cast<const BYTE*>(depth->Lock(&desc));
    } else if (CurrentVideo3D && (z = CurrentVideo3D->zBuffer) &&
               SUCCEEDED(z->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr))) {
        pixels = static_cast<const BYTE*>(desc.lpSurface);
    }
    // Nothing is locked on this path, so there is nothing to unlock; past it, the single unlock
    // below also serves points off the surface.
    if (!pixels) return false;
    *value = 1.0f;
    // Checked as floats first: NaN and huge positions are outside without converting them.
    if (x >= 0.0f && y >= 0.0f && x < static_cast<float>(desc.dwWidth) && y < static_cast<float>(desc.dwHeight)) {
        const int px = static_cast<int>(x), py = static_cast<int>(y);
        const BYTE* row = pixels + static_cast<std::size_t>(py) * static_cast<std::size_t>(desc.lPitch);
        *value = static_cast<float>(plat::LoadU16(row + px * 2)) / 65535.0f;
    }
    if (depth) depth->Unlock();
    else z->Unlock(nullptr);
    return true;
}

}  // namespace

float CAMERA::GetZAt(float x, float y, BLOCK* depth) const {
    float v = 0.0f;
    return ReadZ(x, y, depth, &v) ? v : 0.0f;
}

float CAMERA::GetDepthAt(float x, float y, BLOCK* depth) const {
    float v = 0.0f;
    if (!ReadZ(x, y, depth, &v)) return 0.0f;
    // Solves v = m22 + m32 / z for z. With near 1 and far 101 the terms are 1.01 and -1.01, so v =
    // 0 gives 1 and v = 1 gives 101.
    return projection.m[3][2] / (v - projection.m[2][2]);
}

void CAMERA::PickCameraPoint(float x, float y, VECTOR& out, BLOCK* depth) const {
    // A depth that could not be read is 0 and yields the camera's own origin, which PickPoint
    // turns into the camera position.
    Unproject(x, y, GetDepthAt(x, y, depth), out);
}

void CAMERA::PickPoint(float x, float y, VECTOR& out, BLOCK* depth) const {
    VECTOR c;
    PickCameraPoint(x, y, c, depth);
    VectorRotateTransposed(c - view.Translation(), view, out);
}

int CAMERA::SphereVisible(const VECTOR& centre, float radius) const {
    const float df = Distance(pyramid.plane[4], centre);
    // The near plane is parallel to the far one, so its distance follows from df. With near 1, far
    // 1000 and radius 10, a centre 20 behind the camera has df = -1020, and -1020 + 999 = -21
    // rejects it.
    if (df > radius || df + (ViewFar - ViewNear) < -radius) return 0;
    for (int i = 0; i < 4; ++i)
        if (Distance(pyramid.plane[i], centre) > radius) return 0;
    return 1;
}

int CAMERA::SphereClassify(const VECTOR& centre, float radius) const {
    if (!SphereVisible(centre, radius)) return 0;
    const float df = Distance(pyramid.plane[4], centre);
    // Returns 0 outside, 1 wholly inside and 2 across a plane; inside needs a full radius of room
    // at each plane.
    bool inside = df <= -radius && df + (ViewFar - ViewNear) >= radius;
    for (int i = 0; i < 4 && inside; ++i) inside = Distance(pyramid.plane[i], centre) <= -radius;
    return inside ? 1 : 2;
}
