// Skinned model instances and their vertex groups.

#include "Orvane/SkinnedComplex.h"

#include <new>

#include "Orvane/Memory.h"
#include "Orvane/String.h"

namespace {
constexpr const char* kModule = "Orvane/SkinnedComplex";
}

VertexGroup* PendingVertexGroups = nullptr;
std::int32_t PendingVertexGroupCount = 0;

VertexGroup::~VertexGroup() { StrFree(&name); }

int VertexGroup::CopyTo(VertexGroup* target) const {
    if (!target) return 0;
    StrFree(&target->name);
    target->name = name ? StrDup(name) : nullptr;
    target->firstVertex = firstVertex;
    target->endVertex = endVertex;
    target->vertexCount = vertexCount;
    target->index = index;
    target->restRotation = restRotation;
    target->restMatrix = restMatrix;
    target->extraRotation = extraRotation;
    target->parent = nullptr;
    target->currentMatrix = currentMatrix;
    target->stamp = stamp;
    target->colourA = colourA, target->colourR = colourR, target->colourG = colourG, target->colourB = colourB;
    target->emissiveR = emissiveR, target->emissiveG = emissiveG, target->emissiveB = emissiveB;
    return 1;
}

VertexGroup* NewVertexGroups(int n) {
    if (n < 0) return nullptr;
    void* block = MemAlloc(sizeof(VertexGroup) * static_cast<std::size_t>(n ? n : 1), kModule, __LINE__);
    if (!block) return nullptr;
    auto* groups = static_cast<VertexGroup*>(block);
    for (int i = 0; i < n; ++i) new (&groups[i]) VertexGroup();
    return groups;
}

void DeleteVertexGroups(VertexGroup* groups, int n) {
    if (!groups) return;
    for (int i = 0; i < n; ++i) groups[i].~VertexGroup();
    MemFree(groups);
}

VertexGroup* FindVertexGroupByName(const char* wanted, VertexGroup* groups, int count) {
    if (!wanted || !groups) return nullptr;
    for (int i = 0; i < count; ++i)
        if (groups[i].name && StrEqualNoCase(groups[i].name, wanted)) return &groups[i];
    return nullptr;
}

void FreePendingVertexGroups() {
    DeleteVertexGroups(PendingVertexGroups, PendingVertexGroupCount);
    PendingVertexGroups = nullptr;
    PendingVertexGroupCount = 0;
}
