// Every test of this program runs between engine start-up and shutdown, as the
// game does: the default material library and the render object exist. The
// program runs in a temporary game folder, so that what a test writes without
// a folder of its own (the debug log) does not land in the build tree.

#include <gtest/gtest.h>

#include <memory>

#include "Orvane/Engine.h"
#include "Orvane/Login.h"
#include "game_folder.h"

namespace {

class EngineEnvironment : public ::testing::Environment {
public:
    // Quietly: the tests' own log checks start from a fresh log in their folder.
    void SetUp() override {
        folder_ = std::make_unique<TempGameFolder>();
        Quiet(EngineStartup);
    }
    void TearDown() override {
        Quiet(EngineShutdown);
        folder_.reset();
    }

private:
    std::unique_ptr<TempGameFolder> folder_;

    template <class F>
    static void Quiet(F f) {
        const int saved = LogSwitches.enabled;
        LogSwitches.enabled = 0;
        f();
        LogSwitches.enabled = saved;
    }
};

[[maybe_unused]] ::testing::Environment* const Registered =
    ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

}  // namespace
