#pragma once
// The faces and clothes layers of the character generator. For now only the
// table the start-up prepares.

// Prepares the blending table of the layers (a seam until the faces are built).
void InitAlphaTable();
// Releases the composed face images (at the end of a game). For now there are none.
void ReleaseFaceImages();
