// chargen: writes the sample game folder's character data under a staging root.
//   chargen STAGE
#include <iostream>

#include "tools/chargen/CharacterArt.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: chargen STAGE\n";
        return 2;
    }
    return chargen::WriteAll(argv[1]) ? 0 : 1;
}
