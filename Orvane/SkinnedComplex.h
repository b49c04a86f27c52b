#pragma once
// The skinned model instance: a complex whose first mesh is deformed by a
// hierarchy of vertex groups (bones), each owning one range of its vertices.

#include <atomic>
#include <cstdint>
#include <vector>

#include "Orvane/Complex.h"
#include "Orvane/Vector.h"

// One bone.
struct VertexGroup {
    char* name = nullptr;  // upper case
    std::int32_t firstVertex = 0;
    std::int32_t endVertex = 0;  // one past the last vertex owned
    std::int32_t vertexCount = 0;
    std::int32_t index = -1;  // in the array; also the track of the bone in an animation
    QUATERNION restRotation;  // relative to the parent
    MATRIX restMatrix;        // rest rotation with the rest position in its translation row
    QUATERNION extraRotation; // applied after the animated or rest rotation
    VertexGroup* parent = nullptr;
    MATRIX currentMatrix;     // world space, rebuilt by each update
    std::int32_t stamp = -1;
    float colourA = 1.0f, colourR = 1.0f, colourG = 1.0f, colourB = 1.0f;
    float emissiveR = 0.0f, emissiveG = 0.0f, emissiveB = 0.0f;

    VertexGroup() = default;
    ~VertexGroup();
    VertexGroup(const VertexGroup&) = delete;
    VertexGroup& operator=(const VertexGroup&) = delete;

    // Copies every field into target, the name as a new copy, and leaves
    // target without parent; 0 for a null target.
    int CopyTo(VertexGroup* target) const;
    VECTOR RestPosition() const { return restMatrix.Translation(); }
};

// An array of n default groups (engine allocator); null when n is negative or
// memory is short.
VertexGroup* NewVertexGroups(int n);
// Destroys an array of NewVertexGroups (every name freed); null is ignored.
void DeleteVertexGroups(VertexGroup* groups, int n);
// The first of groups 0 .. count - 1 whose name equals name, case ignored; null when none.
VertexGroup* FindVertexGroupByName(const char* name, VertexGroup* groups, int count);

class SKINNEDCOMPLEX : public COMPLEX {
public:
    VertexGroup* vertexGroups = nullptr;  // the bones in file order; null when none
    std::int32_t vertexGroupCount = 0;
    MATRIX placement;  // applied by the render with COMPLEX_PLACEMENT

    SKINNEDCOMPLEX();
    ~SKINNEDCOMPLEX() override;

    // The first group whose name matches pattern ("?" one character, "*" the rest, any case).
    VertexGroup* FindVertexGroup(const char* pattern) const;

    void SetColor(const COLOR* colour) override;
    void SetEmissive(const COLOR* colour) override;
    void UpdateFrame() override;
    // Skins, lights and draws the first mesh.
    void Render() override;
    // Skins and lights the first mesh for this frame into the instance's own
    // vertex list, which the next Render draws instead of skinning again.
    // Touches only this instance, so instances may be skinned at once.
    void Skin();

    // Where the instance's skinning for the next Render stands: queued by
    // StartSkinning, then taken by one thread (a drawing thread, or Render
    // when none has begun it).
    enum SkinState : int { kNotSkinned, kQueued, kSkinning, kSkinned };
    std::atomic<int> skinState_{kNotSkinned};
    // Skins the instance when it is queued and no thread has taken it yet.
    void TakeQueuedSkin();
    COMPLEX* Clone() override;
    void LinkClonedParents(COMPLEX* copy) override;
    // Loads the model and takes over the vertex groups its file carries.
    int Load(const char* fileName, std::uint32_t flags) override;
    void Delete() override;

private:
    // Skins, lights and writes the first mesh's vertices to out.
    void SkinInto(D3DTLVERTEX* out);
    std::vector<D3DTLVERTEX> skinned_;  // what Skin made, for the Render that follows
    // Skin into skinned_; false when the instance has no mesh to skin.
    bool SkinOwn();
    // Whether skinned_ holds this frame's vertices, once the thread that took
    // a queued skinning is done (taking it here when none has).
    bool AwaitSkin();
    // The bone's matrix relative to its parent for this frame.
    MATRIX BoneMatrix(const VertexGroup& g, const AnimState& s) const;
};

// Starts skinning count instances (Skin) on the drawing threads, beside the
// drawing, and returns at once; each instance's Render waits for its own (or
// skins it itself when no thread has begun it), and each comes out as skinned
// alone. Null entries are skipped. FinishSkinning waits for every task to
// have ended: the caller calls it before the list changes (late, so that no
// frame waits for a thread the machine has paused), and an instance that
// goes calls it itself.
void StartSkinning(SKINNEDCOMPLEX* const* instances, int count);
void FinishSkinning();

// The vertex groups the last model read left for a skinned load to take.
extern VertexGroup* PendingVertexGroups;
extern std::int32_t PendingVertexGroupCount;
// Frees the pending groups.
void FreePendingVertexGroups();
