#pragma once
// Small value types of the engine: the reference-counted handle through which
// materials, textures and vertex arrays are shared, the colour record, a holder of
// one heap block, and the heap-check object of the program start.

#include <cstdint>

#include "Orvane/Memory.h"

// Writes the count-block failure line to the debug log.
void SmartPtrLogNoMemory();

// How the last release destroys a handle's object. The default runs the destructor
// and returns the memory to the engine allocator (a plain array only loses its
// memory); a type with another release path specialises this.
template <class T>
struct SmartPtrRelease {
    static void Destroy(T* object) { MemDelete(object); }
};

struct MATERIAL;
// A material's last release runs its destructor (which releases its texture) and
// frees it.
template <>
struct SmartPtrRelease<MATERIAL> {
    static void Destroy(MATERIAL* material);
};

// A shared handle: the object and a separately allocated 32-bit count shared by
// every handle of that object. An empty handle still owns a count block of its own.
// Objects handed to a handle come from the engine allocator (MemNew / MemAlloc).
// Main thread only: the count is a plain integer.
template <class T>
class SmartPtr {
public:
    explicit SmartPtr(T* object = nullptr) : object_(object) {
        count_ = static_cast<std::uint32_t*>(MemAlloc(sizeof(std::uint32_t), "Orvane/SmartPtr", __LINE__));
        if (count_) *count_ = 1;
        else SmartPtrLogNoMemory();
    }
    SmartPtr(const SmartPtr& other) : object_(other.object_), count_(other.count_) {
        if (count_) ++*count_;
    }
    ~SmartPtr() { Release(); }

    // Shares the other's object; nothing happens when both already share one count block.
    SmartPtr& operator=(const SmartPtr& other) {
        if (count_ == other.count_) return *this;
        Release();
        object_ = other.object_;
        count_ = other.count_;
        if (count_) ++*count_;
        return *this;
    }

    T* Get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    // Handles sharing the object (0 for a handle whose count block could not be made).
    std::uint32_t Count() const { return count_ ? *count_ : 0; }
    // True when both handles share one count block.
    bool SharesWith(const SmartPtr& other) const { return count_ == other.count_; }

    // Drops this handle's share and makes it an empty handle with a count of its own.
    void Reset() { *this = SmartPtr(); }

private:
    // The last release destroys the object (when there is one) and frees the count.
    void Release() {
        if (!count_) return;  // a failed count block is never shared nor freed
        if (--*count_ == 0) {
            if (object_) SmartPtrRelease<T>::Destroy(object_);
            MemFree(count_);
        }
    }

    T* object_;
    std::uint32_t* count_;
};

// Intrusive doubly linked lists: the owner keeps head and tail, each element its
// own links. Appends go to the tail.
template <class T>
void ListAppend(T*& head, T*& tail, T* e, T* T::*next, T* T::*prev) {
    e->*next = nullptr;
    e->*prev = tail;
    if (tail) tail->*next = e;
    else head = e;
    tail = e;
}

// Takes an element out; head and tail follow, the element's links are cleared.
template <class T>
void ListUnlink(T*& head, T*& tail, T* e, T* T::*next, T* T::*prev) {
    if (e->*prev) (e->*prev)->*next = e->*next;
    else if (head == e) head = e->*next;
    if (e->*next) (e->*next)->*prev = e->*prev;
    else if (tail == e) tail = e->*prev;
    e->*next = nullptr;
    e->*prev = nullptr;
}

// Destroys every element of a list linked through next (MemDelete, after
// before(element)) and empties it.
template <class T, class Before>
void ListDestroy(T*& head, T*& tail, Before before) {
    for (T* e = head; e;) {
        T* following = e->next;
        before(e);
        MemDelete(e);
        e = following;
    }
    head = tail = nullptr;
}

template <class T>
void ListDestroy(T*& head, T*& tail) {
    ListDestroy(head, tail, [](T*) {});
}

// A colour of four floats 0..1, stored alpha first; built as COLOR(r, g, b, a).
struct COLOR {
    float a = 0.0f, r = 0.0f, g = 0.0f, b = 0.0f;

    COLOR() = default;
    COLOR(float r_, float g_, float b_, float a_) : a(a_), r(r_), g(g_), b(b_) {}
};

// One block of the engine allocator, freed with the holder.
struct HeapPtr {
    void* block = nullptr;

    HeapPtr() = default;
    HeapPtr(const HeapPtr&) = delete;
    HeapPtr& operator=(const HeapPtr&) = delete;
    ~HeapPtr() { FreePointerMember(block); }
};

// The heap-check set-up of the program start. The sanitizer builds check the heap
// and report leaks themselves; this object keeps the order of set-up and exit check.
struct MEMCHECK {
    std::uint8_t active = 0;

    MEMCHECK() { Setup(); }
    ~MEMCHECK();
    // Switches the heap reports on (may run again; the flag only records it).
    void Setup();
};

// The program's heap-check object, constructed before everything else that logs.
extern MEMCHECK MemCheck;
