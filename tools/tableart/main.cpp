// tableart STAGE
// Writes the card table's sample art below STAGE as STAGE/<PACK>/<entry path>.

#include "tools/artfiles/ArtFiles.h"
#include "tools/tableart/TableArt.h"

int main(int argc, char** argv) { return artfiles::RunSinkWriter("tableart", argc, argv, tableart::WriteTableArt); }
