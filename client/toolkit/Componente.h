#pragma once
// The holder of a layer of the character generator: an image with alpha and
// where its top-left corner lies on the base image it is laid over (0, 0
// until the layer is trimmed to the rectangle it really covers).

class bmp;

class Componente {
public:
    bmp* image = nullptr;
    int x = 0, y = 0;

    Componente() = default;
    ~Componente();
    Componente(const Componente&) = delete;
    Componente& operator=(const Componente&) = delete;

    // A raw image file as two bytes a pixel (index, alpha) or four (red, green,
    // blue, alpha) into a new image that replaces the held one; on failure the
    // held one stays. False without a name.
    bool LoadRaw16(const char* fileName);
    bool LoadRaw32(const char* fileName);
    // Holds a new image adopting the pixels (std::malloc); false without pixels,
    // width or height (the pixels then stay the caller's).
    bool Create(unsigned char* pixels, int width, int height, int format);
    // Trims the held image to its covered rectangle into x and y (bmp::Trim);
    // false without an image.
    bool Trim();

private:
    bool Load(const char* fileName, bool wide);
};
