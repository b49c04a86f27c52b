/*
 * Keeps named function pointers in a doubly linked list and calls the enabled ones from head to
 * tail. Both other ways of adding end in InsertAt, which links a zeroed step stamped with the
 * current group id, and Remove is the one place that unlinks and frees a step. The stored count
 * must match the chain, because positions are checked against it.
 */
#include "Orvane/Modulate.h"

#include "Orvane/Memory.h"
#include "Orvane/String.h"

ModStep* MODLIST::NewStep(const char* stepName, void (*function)()) {
    auto* step = static_cast<ModStep*>(MemAllocZero(sizeof(ModStep), "Orvane/Modulate", __LINE__));
    if (!step) return nullptr;
    step->name = StrDup(stepName);
    step->function = function;
    step->flags = kStepEnabled;
    step->group = currentId;
    return step;
}

void MODLIST::NewId() {
    // Ids start at 0: the first call makes 0 current, the second makes 1.
    currentId = nextId;
    ++nextId;
}

void MODLIST::SetCurrentId(std::int32_t id) {
    if (id >= 0 && id < nextId) currentId = id;
}

ModStep* MODLIST::Add(const char* stepName, void (*function)()) {
    return InsertAt(stepName, function, count);
}

ModStep* MODLIST::InsertAt(const char* stepName, void (*function)(), std::int32_t position) {
    if (position < 0 || position > count) return nullptr;
    ModStep* step = NewStep(stepName, function);
    if (!step) return nullptr;
    ModStep* after = position < count ? StepAt(position) : nullptr;  // null: append
    step->next = after;
    // A new head gets a null prev; an appended step takes the old tail.
    step->prev = after ? after->prev : tail;
    (step->prev ? step->prev->next : head) = step;
    (after ? after->prev : tail) = step;
    ++count;
    return step;
}

ModStep* MODLIST::InsertBefore(const char* stepName, void (*function)(), const char* before) {
    std::int32_t at = IndexOfName(before);
    return at < 0 ? nullptr : InsertAt(stepName, function, at);
}

int MODLIST::Remove(ModStep* step) {
    // Unlinking a step of another list would damage both chains, so membership is checked by
    // walking this one.
    if (!step || IndexOf(step) < 0) return 0;
    (step->prev ? step->prev->next : head) = step->next;
    (step->next ? step->next->prev : tail) = step->prev;
    --count;
    StrFree(&step->name);
    MemFree(step);
    return 1;
}

std::int32_t MODLIST::IndexOf(const ModStep* step) const {
    std::int32_t i = 0;
    for (const ModStep* s = head; s; s = s->next, ++i)
        if (s == step) return i;
    return -1;
}

ModStep* MODLIST::StepAt(std::int32_t position) const {
    if (position < 0 || position >= count) return nullptr;
    ModStep* s = head;
    while (position-- > 0) s = s->next;
    return s;
}

ModStep* MODLIST::FindStep(const char* stepName) const {
    for (ModStep* s = head; s; s = s->next)
        if (StrEqual(s->name, stepName)) return s;
    return nullptr;
}

void MODLIST::Run() const {
    // The next link is read after the function returns, so a step must not remove itself while it
    // runs.
    for (const ModStep* s = head; s; s = s->next)
        if ((s->flags & kStepEnabled) && s->function) s->function();
}

void MODLIST::Clear() {
    while (head) Remove(head);
    StrFree(&name);
    count = 0;
    head = tail = nullptr;
}
