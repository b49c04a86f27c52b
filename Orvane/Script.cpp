/*
 * Reads a script file into one heap text, cuts it into tokens in place, and keeps a linked list of
 * named integers. A name must be set before Load, which opens the stream if needed, copies it and
 * closes it; NextToken then walks the copy with no stream open. Tokens point into that text, so
 * they die with the next successful Load or Close. The variable list is global and independent of
 * the SCRIPT objects.
 */
#include "Orvane/Script.h"

#include <cstring>

#include "Orvane/Ident.h"
#include "Orvane/Memory.h"
#include "Orvane/PackedFile.h"
#include "Orvane/String.h"

char* ScriptToken = nullptr;

namespace {

constexpr const char* kSeparators = " \t\n\r,=";

// A sentinel head: VarTail points at it while the list is empty, so appending needs no special
// case.
ScriptVar VarHead{nullptr, nullptr, nullptr};
ScriptVar* VarTail = &VarHead;

}  // namespace

int SCRIPT::Open() {
    if (!name_ || stream_) return 0;
    stream_ = SearchPath.OpenFile(name_, "rt");
    if (!stream_) return 0;
    flags_ |= kStreamOpen;
    return 1;
}

int SCRIPT::SetName(const char* name) {
    StrFree(&name_);
    name_ = StrDup(name);
    return Open();
}

int SCRIPT::GetSize() {
    if (!stream_ && !Open()) {
        size_ = 0;
        return 0;
    }
    PFSeek(stream_, 0, 2);
    size_ = PFTell(stream_);
    return 1;
}

int SCRIPT::Load() {
    flags_ &= ~kTextLoaded;
    if (!GetSize() || size_ == 0) {
        CloseStream();
        return 0;
    }
    FreePointerMember(text_);
    // One byte more than the file, for the terminator: the last character of a
    // file without a final line feed is kept.
    text_ = static_cast<char*>(MemAlloc(static_cast<std::size_t>(size_) + 1, "Orvane/Script", __LINE__));
    if (!text_) {
        CloseStream();
        return 0;
    }
    // GetSize left the stream at its end.
    PFSeek(stream_, 0, 0);
    std::size_t n = PFRead(text_, 1, size_, stream_);
    text_[n] = '\0';
    cursor_ = text_;
    tokenAt_ = nullptr;
    flags_ |= kTextLoaded;
    CloseStream();
    return 1;
}

char* SCRIPT::NextToken() {
    if (!text_) return nullptr;
    // strtok_r gets the text on the first call and null afterwards, when it goes on from tokenAt_.
    // A run of separators counts as one, so "x = 5" gives "x", then "5".
    char* token = strtok_r(cursor_, kSeparators, &tokenAt_);
    cursor_ = nullptr;
    while (token && StrMatch(token, "//*")) {
        strtok_r(nullptr, "\n", &tokenAt_);  // the rest of the comment's line
        token = strtok_r(nullptr, kSeparators, &tokenAt_);
    }
    ScriptToken = token;
    return token;
}

void SCRIPT::CloseStream() {
    if (stream_) PFClose(stream_);
    stream_ = nullptr;
    flags_ &= ~kStreamOpen;
}

void SCRIPT::Close() {
    CloseStream();
    StrFree(&name_);
    // ScriptToken is shared by all scripts, so it is cleared only when it points into the text
    // about to be freed.
    if (ScriptToken && text_ && ScriptToken >= text_ && ScriptToken <= text_ + size_) ScriptToken = nullptr;
    FreePointerMember(text_);
    cursor_ = tokenAt_ = nullptr;
    flags_ = 0;
}

void RegisterScriptVar(ScriptVar* record) {
    if (!record) return;
    for (ScriptVar* v = VarHead.next; v; v = v->next)
        if (v == record) return;  // linking it again would cut or loop the list
    record->next = nullptr;
    VarTail->next = record;
    VarTail = record;
}

void RegisterScriptVars(ScriptVar* const* records) {
    if (!records) return;
    for (; *records && (*records)->name; ++records) RegisterScriptVar(*records);
}

void RegisterScriptVarName(ScriptVar* record, const char* name) {
    if (!record) return;
    record->name = StrDup(name);
    RegisterScriptVar(record);
}

void RegisterScriptVarTarget(ScriptVar* record, const char* name, std::int32_t* target) {
    if (!record) return;
    record->target = target;
    RegisterScriptVarName(record, name);
}

// When two records share a name, the one registered first wins.
ScriptVar* FindScriptVar(const char* name) {
    for (ScriptVar* v = VarHead.next; v; v = v->next)
        if (StrEqual(v->name, name)) return v;
    return nullptr;
}

int ScriptVarExists(const char* name) { return FindScriptVar(name) != nullptr; }

void SetScriptVar(const char* name, std::int32_t value) {
    ScriptVar* v = FindScriptVar(name);
    if (v && v->target) *v->target = value;
}

// 0 can also be a real value; ScriptVarExists tells whether the name is registered.
std::int32_t GetScriptVar(const char* name) {
    ScriptVar* v = FindScriptVar(name);
    return v && v->target ? *v->target : 0;
}

void ClearScriptVars() {
    // The records keep their old next pointers; RegisterScriptVar resets them on linking again.
    VarHead.next = nullptr;
    VarTail = &VarHead;
}
