// The setup program shows a real window.
#include "Setup/Setup.h"

#include "platform/backend.h"

int main() {
    plat::UseBackend(plat::Backend::Sdl);
    return SetupMain(nullptr);
}
