// Every test of this program runs between engine start-up and shutdown, as the
// game does: the default material library and the render object exist.

#include <gtest/gtest.h>

#include "Orvane/Engine.h"
#include "Orvane/Login.h"

namespace {

class EngineEnvironment : public ::testing::Environment {
public:
    // Quietly: the tests' own log checks start from a fresh log in their folder.
    void SetUp() override { Quiet(EngineStartup); }
    void TearDown() override { Quiet(EngineShutdown); }

private:
    template <class F>
    static void Quiet(F f) {
        const int saved = LogEnabled;
        LogEnabled = 0;
        f();
        LogEnabled = saved;
    }
};

[[maybe_unused]] ::testing::Environment* const Registered =
    ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

}  // namespace
