#pragma once
// A room and a crowd of animated skinned characters loaded from QLN files in a
// PAK archive, drawn by the world's passes on the software 3D device. Shared by
// the end-to-end test and the scene benchmark.

#include <memory>
#include <vector>

struct WORLD;
struct ANIMATION;
class COMPLEX;
class SKINNEDCOMPLEX;
class VideoSession;

class QlnScene {
public:
    // Starts video and the 3D device, writes and registers the archive, loads
    // the room and the characters; ok() tells whether all of it worked.
    explicit QlnScene(int characters);
    ~QlnScene();
    QlnScene(const QlnScene&) = delete;
    QlnScene& operator=(const QlnScene&) = delete;

    bool ok() const { return ok_; }
    // Advances the engine clock by ms and runs one frame of the world's passes
    // (update and draw).
    void Frame(unsigned ms);

    WORLD& world() { return *world_; }
    COMPLEX* room = nullptr;
    std::vector<SKINNEDCOMPLEX*> characters;
    ANIMATION* walk = nullptr;

private:
    std::unique_ptr<VideoSession> session_;
    std::unique_ptr<WORLD> world_;
    bool ok_ = false;
};
