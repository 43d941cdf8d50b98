// The plain classes behind the player's windows: the recent entries and the
// address and calculator lists, the arrow keys of user forms, what watch
// windows list and where they go, their calculator line, and the time-out
// with a fake clock.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "core/KContext.h"
#include "core/errors/KErrorMsg.h"
#include "core/objects/KModule.h"
#include "core/parse/KExec.h"
#include "platform/KPlatform.h"
#include "shell/player/logic/KKeyRouting.h"
#include "shell/player/logic/KLists.h"
#include "shell/player/logic/KRunLoop.h"
#include "shell/player/logic/KTimeOutCommand.h"
#include "shell/player/logic/KWatch.h"
#include "shell/start/KStartup.h"

using namespace kv;

namespace kv {
void PrintTo(const TWatchRow& r, std::ostream* os) { *os << "{" << r.number << ", " << r.text << "}"; }
void PrintTo(const TWindowRect& r, std::ostream* os)
{
    *os << "{" << r.left << ", " << r.top << ", " << r.width << ", " << r.height << "}";
}
} // namespace kv

namespace {

// ------------------------------------------------------------------ lists --

TEST(RecentEntries, AtMostFiveMostRecentFirst)
{
    TRecentEntries r;
    EXPECT_FALSE(r.Add(""));
    for (const char* p : {"a", "b", "a"}) EXPECT_TRUE(r.Add(p));
    EXPECT_EQ(r.Entries(), (std::vector<std::string>{"a", "b"})); // the same application once, at the top
    for (const char* p : {"c", "d", "e", "f"}) r.Add(p);
    EXPECT_EQ(r.Entries(), (std::vector<std::string>{"f", "e", "d", "c", "a"})); // the oldest went
    r.MoveToTop(3);
    EXPECT_EQ(r.Entries(), (std::vector<std::string>{"c", "f", "e", "d", "a"}));
    r.MoveToTop(9);
    EXPECT_EQ(r.Entries().front(), "c");
}

TEST(AddressList, FoundEntriesSwapWithTheFirst)
{
    std::vector<std::string> list;
    EXPECT_FALSE(AddressListAdd(list, "   "));
    EXPECT_TRUE(AddressListAdd(list, "a"));
    AddressListAdd(list, "b");
    AddressListAdd(list, "c");
    EXPECT_EQ(list, (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_TRUE(AddressListAdd(list, "a"));
    EXPECT_EQ(list, (std::vector<std::string>{"a", "b", "c"})); // swapped, not moved
    std::vector<std::string> calc;
    CalculatorHistoryAdd(calc, "1+1");
    CalculatorHistoryAdd(calc, "1+1");
    CalculatorHistoryAdd(calc, "");
    EXPECT_EQ(calc, (std::vector<std::string>{"1+1", "1+1"}));
}

// ------------------------------------------------------------ arrow keys --

TEST(ArrowKeys, LeftAndRightWrapOverTabStops)
{
    std::vector<TFormControl> c(5);
    c[1].tabStop = false;
    c[2].windowed = false;
    c[4].canFocus = false;
    EXPECT_EQ(NextTabControl(c, 0, +1), 3);
    EXPECT_EQ(NextTabControl(c, 3, +1), 0);  // wraps past the end
    EXPECT_EQ(NextTabControl(c, 0, -1), 3);  // and past the start
    std::vector<TFormControl> alone(1);
    EXPECT_EQ(NextTabControl(alone, 0, 1), -1);
}

TEST(ArrowKeys, UpAndDownFindTheNearestOverlappingControl)
{
    //   0: top row, 1: middle, 2: bottom, 3: beside (no overlap), 4: bottom, overlapping at one edge only
    std::vector<TFormControl> c = {
        {10, 10, 100, 20}, {50, 60, 100, 20}, {10, 110, 100, 20}, {200, 60, 50, 20}, {110, 90, 40, 20},
    };
    const int h = 200;
    EXPECT_EQ(NearestVerticalControl(c, 0, false, h), 1);
    EXPECT_EQ(NearestVerticalControl(c, 1, false, h), 4);
    EXPECT_EQ(NearestVerticalControl(c, 1, true, h), 0);
    // Up from the topmost wraps to the lowest overlapping control.
    EXPECT_EQ(NearestVerticalControl(c, 0, true, h), 2);
    // Touching edges do not overlap.
    EXPECT_EQ(NearestVerticalControl(c, 3, false, h), -1);
    // Of two at the same distance the first wins.
    std::vector<TFormControl> twins = {{0, 0, 100, 10}, {0, 50, 100, 10}, {10, 50, 100, 10}};
    EXPECT_EQ(NearestVerticalControl(twins, 0, false, h), 1);
}

// --------------------------------------------------------- watch windows --

class InterpreterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static bool grammar = StartInterpreter(std::string(KV_BIN_DIR) + "/Kivrel.syn");
        ASSERT_TRUE(grammar);
    }
    void SetUp() override
    {
        RecreateProject();
        Kv().Reset();
        SetPlatform(&platform);
        SetErrorDisplayHandler([this](const TErrorDisplay& d) { shown.push_back(d.Code); });
    }
    void TearDown() override
    {
        SetErrorDisplayHandler({});
        SetPlatform(nullptr);
        ProgramTimeOut().Disarm();
        ProgramTimeOut().OnArmedChange = nullptr;
        RecreateProject();
        Kv().Reset();
    }
    void Declare(const std::string& text)
    {
        DeclareText(text);
        ASSERT_EQ(Kv().Err.ErrorPos, 0) << "code " << Kv().Err.ErrorCode << " at " << Kv().Err.ErrorPos;
    }
    TPlatform platform;
    std::vector<int> shown;
};

TEST_F(InterpreterTest, WatchListsOfModulesAndObjects)
{
    Declare("x = 2; s = 'text'; flag = true; cmd: x = 3 _command; arr = Array[1..2] of Number;"
            "Colour = Enum(red, green); c = Colour(green); y = 1.5;"
            "module Units: inch = 2.54; secret = 1; Export inch _module");
    EXPECT_EQ(ModuleRows(), (std::vector<TWatchRow>{{"1", "main"}, {"2", "Units"}}));
    EXPECT_EQ(WatchHeading("Variables", 0), "Variables of module \"main\"");
    EXPECT_EQ(WatchHeading("Tables", 7), "Tables of module \"main\""); // no such row: the main module
    EXPECT_EQ(ObjectRows(0, TWatchClass::Number), (std::vector<TWatchRow>{{"1", "x= 2"}, {"2", "y= 1.5"}}));
    EXPECT_EQ(ObjectRows(0, TWatchClass::String), (std::vector<TWatchRow>{{"1", "s='text'"}}));
    EXPECT_EQ(ObjectRows(0, TWatchClass::Command).size(), 1u);
    EXPECT_EQ(ObjectRows(0, TWatchClass::Array).size(), 1u);
    EXPECT_EQ(ObjectRows(0, TWatchClass::Enumeration).size(), 1u);
    // A boolean variable is no variable of an enumeration type here.
    EXPECT_EQ(ObjectRows(0, TWatchClass::EnumVariable).size(), 1u);
    EXPECT_EQ(ObjectRows(0, TWatchClass::Boolean).size(), 1u);
    // A module without objects of the class: one empty row.
    EXPECT_EQ(ObjectRows(0, TWatchClass::Table), (std::vector<TWatchRow>{{"", ""}}));
    // Only what a module exports, unless it shows all.
    EXPECT_EQ(ObjectRows(1, TWatchClass::Number), (std::vector<TWatchRow>{{"1", "inch= 2.54"}}));
    FindProjectModule("Units")->showAll = true;
    EXPECT_EQ(ObjectRows(1, TWatchClass::Number).size(), 2u);
    // The row of the current module.
    EXPECT_EQ(WatchRowOfCurrentModule(), 0);
    {
        TModuleScope scope(FindProjectModule("Units")->Module());
        EXPECT_EQ(WatchRowOfCurrentModule(), 1);
    }
    EXPECT_EQ(WatchKinds().size(), 8u);
    ASSERT_NE(WatchKindOfTitle("Boolean variables"), nullptr);
    EXPECT_EQ(WatchKindOfTitle("Boolean variables")->objectClass, TWatchClass::Boolean);
}

TEST(WatchPlacement, FirstNextAndOffTheScreen)
{
    const TWindowRect back{100, 50, 468, 265};
    // The first one: beside the middle of the back form.
    EXPECT_EQ(PlaceWatchWindow(nullptr, back, 460, 240, 389, 1024, 768), (TWindowRect{100 + 230 + 10, 50 + 25, 210, 389}));
    // The next one: a quarter lower and to the right, same size.
    const TWindowRect w{300, 100, 415, 389};
    EXPECT_EQ(PlaceWatchWindow(&w, back, 460, 240, 389, 1024, 768), (TWindowRect{403, 197, 415, 389}));
    // Past the bottom: at the top; past the right edge: beside the back form.
    const TWindowRect low{700, 500, 415, 389};
    EXPECT_EQ(PlaceWatchWindow(&low, back, 461, 240, 389, 1024, 768), (TWindowRect{340, 0, 415, 389}));
    // Quarters round toward zero.
    const TWindowRect odd{0, 0, 7, 7};
    EXPECT_EQ(PlaceWatchWindow(&odd, back, 460, 240, 7, 1024, 768), (TWindowRect{1, 1, 7, 7}));
}

TEST_F(InterpreterTest, WatchCalculatorValuesErrorsAndTheBusyState)
{
    struct Host : TPlayerHost {
        void ShowMainWindow() override {}
        void HideMainWindow() override {}
        void CloseMainWindow() override {}
        void EnableFileMenu(bool) override {}
        void SetBusyCursor(bool) override {}
    } host;
    TRunLoop loop(host);
    Declare("x = 4; s = 'ab'");
    int busySeen = 0;
    EXPECT_EQ(WatchCalculate("x * 2"), " 8");
    EXPECT_EQ(WatchCalculate("s + 'c'"), "abc");
    EXPECT_EQ(WatchCalculate(""), "");
    EXPECT_EQ(Kv().Err.ErrorPos, 0);
    EXPECT_EQ(WatchCalculate("x / 0"), "");
    EXPECT_EQ(Kv().Err.ErrorCode, 16);
    EXPECT_EQ(loop.BusyLevel(), 0);
    // Something other than a language error leaves the busy state too.
    loop.Busy().SetHandler([&](int level) {
        if (level == 1) {
            ++busySeen;
            throw std::runtime_error("fault in a handler");
        }
    });
    EXPECT_THROW(WatchCalculate("x"), std::runtime_error);
    loop.Busy().SetHandler({});
    EXPECT_EQ(busySeen, 1);
    EXPECT_EQ(loop.BusyLevel(), 1) << "the enter counted before the fault";
    loop.SetBusy(false);
}

// --------------------------------------------------------------- time-out --

TEST(TimeOut, FiresOncePerArmingWithAFakeClock)
{
    TTimeOut t;
    std::vector<bool> changes;
    t.OnArmedChange = [&](bool on) { changes.push_back(on); };
    EXPECT_FALSE(t.Tick(100.0L));
    t.Arm(0.5L, 10.0L);
    EXPECT_TRUE(t.Armed());
    EXPECT_FALSE(t.Tick(10.2L));
    EXPECT_FALSE(t.Tick(10.5L)); // not yet greater
    EXPECT_TRUE(t.Tick(10.6L));
    EXPECT_FALSE(t.Armed());
    EXPECT_FALSE(t.Tick(11.0L)); // once per arming
    // A time-out of 0 seconds fires at the first tick after arming.
    t.Arm(0.0L, 20.0L);
    EXPECT_TRUE(t.Tick(20.001L));
    // Cancelled before it is out.
    t.Arm(1.0L, 30.0L);
    t.Disarm();
    EXPECT_FALSE(t.Tick(40.0L));
    // A NaN length never fires.
    t.Arm(std::numeric_limits<long double>::quiet_NaN(), 0.0L);
    EXPECT_FALSE(t.Tick(1e9L));
    t.Disarm();
    EXPECT_EQ(changes, (std::vector<bool>{true, false, true, false, true, false, true, false}));
}

struct QuietHost : TPlayerHost {
    void ShowMainWindow() override {}
    void HideMainWindow() override {}
    void CloseMainWindow() override {}
    void EnableFileMenu(bool) override {}
    void SetBusyCursor(bool) override {}
};

TEST_F(InterpreterTest, TheTimeOutCommandRunsInTheMainModuleAndKeepsTheProgramsErrorState)
{
    QuietHost host;
    TRunLoop loop(host);
    Declare("hits = 0; onTimeOut: hits = hits + 1 _command; module Other: hits = 100 _module");
    // The program was interrupted with its own error state pending.
    Kv().Err.ErrorPos = 7;
    Kv().Err.ErrorCode = 24;
    Kv().Err.ErrorSource = "program text";
    {
        // Whatever module is current, the command runs in the main module.
        TModuleScope scope(FindProjectModule("Other")->Module());
        EXPECT_TRUE(RunTimeOutCommand(loop));
    }
    EXPECT_EQ(EvaluateText("hits"), 1);
    EXPECT_EQ(EvaluateText("Other::hits"), 100);
    Kv().Err.ErrorPos = 7;
    Kv().Err.ErrorCode = 24;
    Kv().Err.ErrorSource = "program text";
    ASSERT_TRUE(RunTimeOutCommand(loop));
    EXPECT_EQ(Kv().Err.ErrorPos, 7);
    EXPECT_EQ(Kv().Err.ErrorCode, 24);
    EXPECT_EQ(Kv().Err.ErrorSource, "program text");
    EXPECT_TRUE(shown.empty());
}

TEST_F(InterpreterTest, TheTimeOutCommandsErrorsAreShownAndItsQuitStays)
{
    QuietHost host;
    TRunLoop loop(host);
    Declare("late = 1; onTimeOut: if late = 1 then raise('late') _if; quit _command");
    Kv().Err.ErrorPos = 0;
    ASSERT_TRUE(RunTimeOutCommand(loop));
    EXPECT_EQ(shown, (std::vector<int>{152}));
    EXPECT_EQ(Kv().Err.ErrorPos, 0); // the program goes on as it was
    ASSERT_TRUE(ExecuteText("late = 0"));
    ASSERT_TRUE(RunTimeOutCommand(loop));
    EXPECT_EQ(Kv().Err.ErrorCode, 255); // the program ends
    EXPECT_EQ(Kv().Err.ErrorPos, 2);
    // Without the command nothing runs.
    RecreateProject();
    Kv().Reset();
    EXPECT_FALSE(RunTimeOutCommand(loop));
}

TEST_F(InterpreterTest, TheRunLoopDisarmsTheTimeOutWhenTheApplicationEnds)
{
    QuietHost host;
    TRunLoop loop(host);
    loop.Load = [](const std::string&) { RecreateProject(); };
    loop.Clear = [] {};
    loop.HasStartCommand = [](Modl*, const std::string&) { return true; };
    loop.Execute = [](const std::string&) {
        ProgramTimeOut().Arm(60.0L, 0.0L);
        return true;
    };
    loop.RunApplication(std::string(KV_BIN_DIR) + "/x.kvx");
    EXPECT_FALSE(ProgramTimeOut().Armed());
}

} // namespace
