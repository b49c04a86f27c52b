// qlnwrite KIND OUT.QLN [ARGS...]
// Writes one of the sample models or animations:
//   cube [TEXTURE]          textured cube
//   parent                  parent and child boxes
//   strip [SEGMENTS]        skinned strip (default 2 bones)
//   materials [COUNT]       one quad per material (default 17)
//   blob NAME RINGS SIDES   sphere-like mesh
//   anim [TRACKS FRAMES]    turning animation (default 2 x 10)

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/qln/QlnWriter.h"

namespace {

int Arg(int argc, char** argv, int i, int fallback) {
    if (i >= argc) return fallback;
    const int v = std::atoi(argv[i]);
    return v > 0 && v <= 100000 ? v : fallback;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: qlnwrite cube|parent|strip|materials|blob|anim OUT.QLN [ARGS...]\n");
        return 2;
    }
    const std::string kind = argv[1];
    qln::Model model;
    if (kind == "cube")
        model = qln::TexturedCube(argc > 3 ? argv[3] : "");
    else if (kind == "parent")
        model = qln::ParentAndChild();
    else if (kind == "strip")
        model = qln::SkinnedStrip(Arg(argc, argv, 3, 2));
    else if (kind == "materials")
        model = qln::ManyMaterials(Arg(argc, argv, 3, 17));
    else if (kind == "blob" && argc > 3)
        model = qln::Blob(argv[3], Arg(argc, argv, 4, 8), Arg(argc, argv, 5, 8), 1.0f);
    else if (kind == "anim")
        model = qln::TurningAnimation(Arg(argc, argv, 3, 2), Arg(argc, argv, 4, 10));
    else {
        std::fprintf(stderr, "qlnwrite: unknown kind %s\n", kind.c_str());
        return 2;
    }
    if (!qln::WriteFile(model, argv[2])) {
        std::fprintf(stderr, "qlnwrite: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
