/*
 * Loads or adopts the one bitmap of a base image and frees it with the spare buffer; Load reuses a
 * held bitmap, while Create replaces it once the new one exists.
 */
#include "client/toolkit/Base.h"

#include <cstdlib>
#include <new>

#include "client/toolkit/bmp.h"

Base::~Base() {
    delete image;
    image = nullptr;
    std::free(extra);
    extra = nullptr;
}

bool Base::Load(const char* fileName) {
    if (!fileName) return false;
    if (!image) image = new (std::nothrow) bmp;
    if (!image) return false;
    if (!image->LoadBMP(fileName)) return false;
    image->SetName(fileName);
    return true;
}

bool Base::Create(unsigned char* pixels, int width, int height, int format) {
    bmp* made = new (std::nothrow) bmp(pixels, width, height, format);
    if (!made) return false;
    delete image;
    image = made;
    return true;
}
