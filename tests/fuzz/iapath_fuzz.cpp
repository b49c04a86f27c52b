// The path finder on arbitrary masks and points: the size, the start, the end,
// the radii, the retry flag and up to three obstacles from the first bytes, the
// mask from the rest (cells past the input are walkable). Every search must end
// with a result of 0..4, give the mask back unchanged, route only over free cells
// of a mask without obstacles, and leave the search buffer ready: the same search
// again gives the same route.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "client/world/iapath.h"

namespace {

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    template <class T>
    T Take() {
        T v{};
        const std::size_t n = size < sizeof v ? size : sizeof v;
        std::memcpy(&v, data, n);
        data += n, size -= n;
        return v;
    }
};

struct Input {
    float sx, sy, ex, ey, destination, radius;
    int retry;
};

void Load(const Input& in, std::vector<std::uint8_t>& mask, int w, int h, PathObstacle* obstacles) {
    PathFindParams.mask = mask.data();
    PathFindParams.width = w, PathFindParams.height = h;
    PathFindParams.startX = in.sx, PathFindParams.startY = in.sy;
    PathFindParams.endX = in.ex, PathFindParams.endY = in.ey;
    PathFindParams.destinationRadius = in.destination;
    PathFindParams.agentRadius = in.radius;
    PathFindParams.retry = in.retry;
    PathFindParams.obstacles = obstacles;
    PathFindParams.ownObstacle = obstacles;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool ready = false;
    if (!ready) InitPathFinder(), ready = true;
    Reader r{data, size};
    const int w = r.Take<std::uint8_t>() + 1, h = r.Take<std::uint8_t>() + 1;
    Input in{r.Take<float>(), r.Take<float>(), r.Take<float>(), r.Take<float>(),
             r.Take<float>(), r.Take<float>(), r.Take<std::uint8_t>() & 1};
    const int count = r.Take<std::uint8_t>() % 4;
    PathObstacle obstacles[3];
    for (int i = 0; i < count; ++i) {
        obstacles[i].cellX = r.Take<std::int8_t>();
        obstacles[i].cellY = r.Take<std::int8_t>();
        obstacles[i].next = i + 1 < count ? &obstacles[i + 1] : nullptr;
    }
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(w) * h, 0);
    std::memcpy(mask.data(), r.data, r.size < mask.size() ? r.size : mask.size());
    const std::vector<std::uint8_t> original = mask;

    PathObstacle* list = count ? obstacles : nullptr;
    Load(in, mask, w, h, list);
    const int result = path_find();
    if (result < 0 || result > 4 || mask != original) std::abort();
    const int points = PathFindParams.pointCount;
    if (points < 0 || points > kPathMaxPoints) std::abort();
    std::vector<float> route(&PathFindParams.route[0][0], &PathFindParams.route[0][0] + 2 * points);
    if (result == 0 || result == 4) {
        for (int i = 0; i < points; ++i) {
            const float x = route[2 * i], y = route[2 * i + 1];
            if (!(x >= 0 && y >= 0 && x < 10.0f * w && y < 10.0f * h)) std::abort();
            if (count <= 1 && mask[static_cast<int>(y / 10) * w + static_cast<int>(x / 10)] != 0) std::abort();
        }
    }
    Load(in, mask, w, h, list);
    if (path_find() != result || PathFindParams.pointCount != points ||
        std::memcmp(route.data(), &PathFindParams.route[0][0], route.size() * sizeof(float)) != 0)
        std::abort();
    Load(in, mask, w, h, list);
    const int truncated = PathFindTruncate();
    if (truncated < 0 || truncated > 2 || mask != original) std::abort();
    return 0;
}
