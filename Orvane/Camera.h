#pragma once
// A viewpoint of a world: position, target and roll, from which the view and
// camera matrices, the view pyramid, the projection and the focal length are
// built; projection of points and picking through a depth surface.

#include "Orvane/Vector.h"
#include "Orvane/Video3D.h"

struct BLOCK;

struct ViewPyramid {
    VECTOR apex{0, 0, 0}, target{0, 0, 0};
    VECTOR farCorner[4] = {};  // top-left, bottom-left, top-right, bottom-right
    VECTOR direction{0, 0, 0}, unitDirection{0, 0, 0};
    float plane[5][4] = {};    // right, left, top, bottom, far: a, b, c, d (positive outside)
    float slopeX = 0, slopeY = 0;
    DWORD dominantAxis = 0;    // 1 x, 2 y, 4 z
};

class CAMERA {
public:
    CAMERA();
    CAMERA(const CAMERA&) = delete;
    CAMERA& operator=(const CAMERA&) = delete;
    virtual void RotateAround(float a, float b, float c, float px, float py, float pz);
    virtual void Rotate(float a, float b, float c);
    virtual void Update();
    virtual void Delete();
    virtual ~CAMERA();

    // The first of at most n + 1 cameras from this one whose name matches (any case).
    CAMERA* FindInList(const char* name, int n);
    void MoveForward(float distance);
    // Places the camera on side 1..6 of a box of the given size around a position.
    void PlaceOnBox(const VECTOR& boxPosition, const VECTOR& size, int side);
    void LookAt(const VECTOR& point);
    void SetCentre();
    void UpdateFocal();
    void SetLens(float millimetres);
    void GetProjection(MATRIX& out);

    void Project(VECTOR& point) const;
    void ProjectToVector(const VECTOR& point, VECTOR& out) const;
    void ProjectXY(const VECTOR& point, float* x, float* y) const;
    void Unproject(float x, float y, float z, VECTOR& out) const;
    int PointVisible(float x, float y, float z) const;

    // Depth under a screen point, from a depth block or (null) the device Z-buffer.
    float GetZAt(float x, float y, BLOCK* depth) const;
    float GetDepthAt(float x, float y, BLOCK* depth) const;
    void PickCameraPoint(float x, float y, VECTOR& out, BLOCK* depth) const;
    void PickPoint(float x, float y, VECTOR& out, BLOCK* depth) const;

    int SphereVisible(const VECTOR& centre, float radius) const;
    int SphereClassify(const VECTOR& centre, float radius) const;

    char* name = nullptr;
    CAMERA* next = nullptr;
    CAMERA* prev = nullptr;
    VECTOR position{0, 0, 0};
    VECTOR target{0, 0, 1000};
    float roll = 0;
    MATRIX view;
    MATRIX cameraMatrix;
    ViewPyramid pyramid;
    VIEWPORT viewport;
    float fov = 63.0f;
    float focal = 0;
    float centreFractionX = 0.5f, centreFractionY = 0.5f;
    float centreX = 0, centreY = 0;
    float pitch = 0, yaw = 0, rollCopy = 0;
    MATRIX projection;
};

extern MATRIX CurrentViewMatrix;
extern MATRIX CurrentCameraMatrix;
extern MATRIX CurrentProjectionMatrix;
extern MATRIX CurrentViewProjMatrix;
