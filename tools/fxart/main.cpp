// fxart STAGE
// Writes the sample game's effect art below STAGE as STAGE/<PACK>/<entry path>.

#include "tools/artfiles/ArtFiles.h"
#include "tools/fxart/FxArt.h"

int main(int argc, char** argv) { return artfiles::RunSinkWriter("fxart", argc, argv, fxart::WriteFxArt); }
