// The chain of message procedures on its own, as the client's input uses it
// without the network library: the order, a procedure that ends the walk, and
// the reports of a second registration or an unknown id, which go to the
// notice when one is installed and nowhere when none is.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "common/MessageProcs.h"

namespace {

std::vector<std::string> Calls, Notices;

DWORD First(HWND, UINT m, WPARAM, DWORD_PTR, DWORD) { return Calls.push_back("first:" + std::to_string(m)), 1; }
DWORD Stops(HWND, UINT m, WPARAM, DWORD_PTR, DWORD) { return Calls.push_back("stops:" + std::to_string(m)), m != 7; }
DWORD Last(HWND, UINT m, WPARAM, DWORD_PTR, DWORD) { return Calls.push_back("last:" + std::to_string(m)), 1; }

void Capture(const char* format, ...) {
    char line[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    Notices.push_back(line);
}

class MessageProcs : public ::testing::Test {
protected:
    void SetUp() override {
        ClearMessageProcs();
        Calls.clear();
        Notices.clear();
        kept_ = MessageProcNotice;
    }
    void TearDown() override {
        ClearMessageProcs();
        MessageProcNotice = kept_;
    }
    void (*kept_)(const char*, ...) = nullptr;
};

}  // namespace

TEST_F(MessageProcs, ProceduresRunInTheirOrderUntilOneReturnsZero) {
    AddMessageProc(First);
    const DWORD stops = AddMessageProc(Stops);
    AddMessageProc(Last);
    CallMessageProcs(nullptr, 5, 0, 0, 0);
    CallMessageProcs(nullptr, 7, 0, 0, 0);
    EXPECT_EQ(Calls, (std::vector<std::string>{"first:5", "stops:5", "last:5", "first:7", "stops:7"}));
    Calls.clear();
    RemoveMessageProc(stops);
    CallMessageProcs(nullptr, 7, 0, 0, 0);
    EXPECT_EQ(Calls, (std::vector<std::string>{"first:7", "last:7"}));
}

TEST_F(MessageProcs, ASecondRegistrationOrAnUnknownIdIsOnlyReported) {
    MessageProcNotice = nullptr;
    const DWORD id = AddMessageProc(First);
    EXPECT_EQ(AddMessageProc(First), id);
    RemoveMessageProc(id + 50);  // nothing to report to: silent
    MessageProcNotice = Capture;
    EXPECT_EQ(AddMessageProc(First), id);
    RemoveMessageProc(id);
    RemoveMessageProc(id);
    ASSERT_EQ(Notices.size(), 2u);
    EXPECT_EQ(Notices[0].rfind("Proc ya registrado! (", 0), 0u);
    EXPECT_EQ(Notices[1], "Proc ya eliminado! (" + std::to_string(id) + ")");
    CallMessageProcs(nullptr, 5, 0, 0, 0);
    EXPECT_TRUE(Calls.empty());
}
