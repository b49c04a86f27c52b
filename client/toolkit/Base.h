#pragma once
// The holder of a face base image of the character generator: a 24-bit image
// loaded from a BMP file, owned with a spare buffer of its own.

class bmp;

class Base {
public:
    bmp* image = nullptr;
    void* extra = nullptr;

    Base() = default;
    ~Base();
    Base(const Base&) = delete;
    Base& operator=(const Base&) = delete;

    // Makes the holder's image when it has none and loads a 24-bit BMP into it
    // (named after the file). False without a name, without memory or when the
    // load fails.
    bool Load(const char* fileName);
    // Holds a new image adopting the pixels (std::malloc).
    bool Create(unsigned char* pixels, int width, int height, int format);
};
