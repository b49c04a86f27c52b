#pragma once
// MODLIST: a named list of steps, each a named function called in list order.
// The render object keeps its frame as one such list.

#include <cstdint>

struct ModStep {
    char* name;
    void (*function)();  // may be null: the step is then skipped
    std::uint32_t flags; // bit 0 enabled
    std::int32_t group;  // the list's current group id when the step was made
    ModStep* next;
    ModStep* prev;
};

constexpr std::uint32_t kStepEnabled = 1;

class MODLIST {
public:
    MODLIST() = default;
    ~MODLIST() { Clear(); }
    MODLIST(const MODLIST&) = delete;
    MODLIST& operator=(const MODLIST&) = delete;

    // The next group id becomes the current one.
    void NewId();
    // Makes id current when 0 <= id < the next group id.
    void SetCurrentId(std::int32_t id);
    // Appends an enabled step; null when memory is short.
    ModStep* Add(const char* name, void (*function)());
    // Inserts a step to become the one at position (count appends); null past the count.
    ModStep* InsertAt(const char* name, void (*function)(), std::int32_t position);
    // Inserts before the first step named before; null when there is none.
    ModStep* InsertBefore(const char* name, void (*function)(), const char* before);
    // Unlinks and frees a step of this list; 1, or 0 when it is not in the list.
    int Remove(ModStep* step);
    // Position of a step from the head; -1 when absent.
    std::int32_t IndexOf(const ModStep* step) const;
    // The step at position; null when position is not below the count.
    ModStep* StepAt(std::int32_t position) const;
    // The first step with that name (byte for byte); null when none.
    ModStep* FindStep(const char* name) const;
    std::int32_t IndexOfName(const char* stepName) const { return IndexOf(FindStep(stepName)); }
    // Calls every enabled step's function, head to tail.
    void Run() const;
    // Frees every step and the list's name.
    void Clear();

    char* name = nullptr;
    std::int32_t count = 0;
    std::int32_t nextId = 0;
    std::int32_t currentId = 0;
    ModStep* head = nullptr;
    ModStep* tail = nullptr;

private:
    ModStep* NewStep(const char* stepName, void (*function)());
};
