/*
 * Holds one layer bitmap and its offset; both raw loaders share Load, which like Create finishes
 * the new bitmap before it deletes the held one.
 */
#include "client/toolkit/Componente.h"

#include <new>

#include "client/toolkit/bmp.h"

Componente::~Componente() {
    delete image;
    image = nullptr;
    x = y = 0;
}

bool Componente::Load(const char* fileName, bool wide) {
    if (!fileName) return false;
    bmp* loaded = new (std::nothrow) bmp;
    if (!loaded) return false;
    if (!(wide ? loaded->LoadRaw32(fileName) : loaded->LoadRaw16(fileName))) {
        delete loaded;
        return false;
    }
    loaded->SetName(fileName);
    delete image;
    image = loaded;
    return true;
}

bool Componente::LoadRaw16(const char* fileName) { return Load(fileName, false); }

bool Componente::LoadRaw32(const char* fileName) { return Load(fileName, true); }

bool Componente::Create(unsigned char* pixels, int width, int height, int format) {
    // Refused before a bitmap takes the pixels over, so the caller still has to free them.
    if (!pixels || width <= 0 || height <= 0) return false;
    bmp* made = new (std::nothrow) bmp(pixels, width, height, format);
    if (!made) return false;
    delete image;
    image = made;
    return true;
}

// Works on x and y directly; a newly loaded or created image keeps the old offset until then.
bool Componente::Trim() { return image && image->Trim(&x, &y); }
