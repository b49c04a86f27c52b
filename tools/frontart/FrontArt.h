#pragma once
// The pictures and stage models of the character choice and the new-account
// screens of the sample game folder, drawn and modelled by program (the same
// bytes on every run): the two page backgrounds of the character choice, its
// slot highlight and empty-slot pictures, its stage with three places and
// three cameras, the new-account background, scene and block arrows, and the
// book picture of the server-choice window.

#include <string>
#include <vector>

#include "tools/artfiles/ArtFiles.h"

namespace frontart {

using artfiles::ArtFile;

// The stage: dummies PERSONAJE1..3 and cameras Camara01..03, each camera
// looking at its place so that the figure stands in its slot's picture area.
std::string StageModel();
// The new-account scene: one dummy and one camera over a pedestal.
std::string NewAccountScene();
// Every file, for the DATA pack.
std::vector<ArtFile> FrontArt();

}  // namespace frontart
