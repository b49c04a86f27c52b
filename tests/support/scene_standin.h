#pragma once
// STAND-IN until the material module is on main: the last release of a shared
// material. The real one runs the material's destructor (Delete, then the release of
// its texture handle) and frees it; the scene tests make no materials yet. Also the
// texture surface of a material (MaterialSurface), null here.
