// The SDL2 backend.
#include "internal.h"

namespace plat::detail {

std::unique_ptr<BackendImpl> MakeSdlBackend() { return nullptr; }

}  // namespace plat::detail
