#include "Orvane/MultiPackFile.h"

#include <cstdio>

#include "Orvane/Login.h"
#include "Orvane/Memory.h"
#include "Orvane/String.h"

MultiPackFile PackSet;

namespace {

constexpr const char* kModule = "Orvane/MultiPackFile";

PackedFile* NewPack() { return MemNew<PackedFile>(kModule, __LINE__); }

}  // namespace

int MultiPackFile::Add(const char* base) {
    if (!base) return 0;
    PackedFile* pack = NewPack();
    if (!pack) return 0;
    STRING name(base);
    name += ".pak";
    if (!pack->ReadDirectory(name.Text())) {
        LogPrintf("\nError Cargando fichero %s", name.Text());
        if (count_ == 0) {
            // Loose files still open through an archive without a directory.
            LogPrintf("insertando packed-file igualmente");
            Append(pack);
        } else {
            MemDelete(pack);
        }
        return 0;
    }
    LogPrintf("\nCargado fichero %s", name.Text());
    Append(pack);

    // Continuations are probed by their bare numbered name, without ".pak".
    for (int k = 2;; ++k) {
        std::snprintf(NameScratch, sizeof NameScratch, "%s%d", base, k);
        PackedFile* next = NewPack();
        if (!next) break;
        if (!next->ReadDirectory(NameScratch)) {
            MemDelete(next);
            break;
        }
        LogPrintf("\nCargado fichero %s", NameScratch);
        Append(next);
    }
    return 1;
}

PFSTREAM* MultiPackFile::Open(const char* name, const char* mode) {
    if (!name || !mode) return nullptr;
    // The first archive with a free slot looks for a loose file; the disk
    // gives the others the same answer, so they skip it.
    bool looseTried = false;
    for (Node* n = tail_; n; n = n->prev) {
        if (!n->pack || !n->pack->HasFreeSlot()) continue;
        if (PFSTREAM* s = n->pack->Open(name, mode, !looseTried)) return s;
        looseTried = true;
    }
    return nullptr;
}

std::intptr_t MultiPackFile::FindFirst(const char* pattern, datafind* found) {
    bool diskAsked = false;  // as with Open: the disk answers every archive alike
    for (Node* n = tail_; n; n = n->prev) {
        if (!n->pack) continue;
        std::intptr_t handle = n->pack->FindFirst(pattern, found, !diskAsked);
        if (handle != -1) return handle;
        diskAsked = true;
    }
    return -1;
}

void MultiPackFile::Destroy(Node* node) {
    MemDelete(node->pack);  // its destructor releases the directory and open streams
    MemFree(node);
}

void MultiPackFile::Clear() {
    while (head_) {
        Node* next = head_->next;
        Destroy(head_);
        head_ = next;
    }
    tail_ = nullptr;
    count_ = 0;
}

void MultiPackFile::Remove(PackedFile* pack) {
    for (Node* n = head_; n; n = n->next) {
        if (n->pack != pack) continue;
        (n->prev ? n->prev->next : head_) = n->next;
        (n->next ? n->next->prev : tail_) = n->prev;
        --count_;
        Destroy(n);
        return;
    }
}

void MultiPackFile::CloseAll() {
    for (Node* n = head_; n; n = n->next)
        if (n->pack) n->pack->CloseAll();
}

void MultiPackFile::Append(PackedFile* pack) {
    auto* node = static_cast<Node*>(MemAlloc(sizeof(Node), kModule, __LINE__));
    if (!node) {
        MemDelete(pack);  // not registered: nothing would ever free it
        return;
    }
    *node = Node{nullptr, tail_, pack};
    (tail_ ? tail_->next : head_) = node;
    tail_ = node;
    ++count_;
}
