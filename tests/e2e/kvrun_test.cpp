// Program text through the real Kivrel.syn and kvrun.
#include <gtest/gtest.h>

#include "tests/support/KvrunCases.h"
#include "tests/support/RunProgram.h"

using kvtest::RunProgram;

namespace {

using kvtest::Case;
using kvtest::Check;

// A row holds the arguments, the expected output, the expected error text and the exit status. A
// number that is not negative is printed with a space where the minus would stand, so " 7" and
// "-4" are both exact.
TEST(Kvrun, ArithmeticAndPrecedence)
{
    // Powers group from the right, 2^(3^2) = 512 and not 64, and bind tighter than a leading
    // minus, so -2^2 is -4. Minus and division group from the left: (10-4)-3 = 3. The literals #ff
    // and 0(2)101 are 255 and 5, which add up to 260. A product too small to be held becomes 0
    // without an error.
    Check({
        {{"-x", "1+2*3"}, " 7\n", "", 0},
        {{"-x", "(1+2)*3"}, " 9\n", "", 0},
        {{"-x", "2^3^2"}, " 512\n", "", 0},
        {{"-x", "-2^2"}, "-4\n", "", 0},
        {{"-x", "2^-1"}, " 0.5\n", "", 0},
        {{"-x", "2*-3"}, "-6\n", "", 0},
        {{"-x", "10-4-3"}, " 3\n", "", 0},
        {{"-x", "12/4/3"}, " 1\n", "", 0},
        {{"-x", "1/3"}, " 0.333333333333333\n", "", 0},
        {{"-x", "#ff + 0(2)101"}, " 260\n", "", 0},
        {{"-x", "1e-5000 * 1e-5000"}, " 0\n", "", 0},
        {{"-x", "1", "-x", "2.5e7", "-x", "123456.5"}, " 1\n 2.5E+7\n 123456.5\n", "", 0},
    });
}

TEST(Kvrun, ArithmeticFaults)
{
    // Positions count from 1. Dividing by zero points at the slash, also for 0/0; the overflows
    // point one character past the star, 8 and 15. The literals 1e4000 and 1e4932 are accepted
    // themselves, and it is their products that do not fit. A negative base with a fractional
    // exponent is an error, although -8 has a real cube root.
    Check({
        {{"-x", "1/0"}, "", "error 16 at 2: Dividing by zero\n", 1},
        {{"-x", "0/0"}, "", "error 16 at 2: Dividing by zero\n", 1},
        {{"-x", "(-8)^(1/3)"}, "", "error 88 at 8: Invalid floating point operation\n", 1},
        {{"-x", "1e4000*1e4000"}, "", "error 89 at 8: Floating point overflow\n", 1},
        {{"-x", "1e4000+1e4932*10"}, "", "error 89 at 15: Floating point overflow\n", 1},
        // A fault in an operand is reported by the operation around it.
        {{"-x", "1 + 1/0"}, "", "error 16 at 6: Dividing by zero\n", 1},
    });
}

TEST(Kvrun, SyntaxErrors)
{
    // Error 1 carries a list of what was expected, error 2 does not. Text that ends too early is
    // reported one past its end: "1+" fails at 3. In "sleep(#fg)" the number is read as #f, so the
    // g at 9 is the symbol left over. In the last row the first _if closes an empty branch and the
    // second, at 19, has nothing to close.
    Check({
        {{"-x", "1+"}, "",
         "error 1 at 3: Invalid symbol; expected \"-\", number, \"(\", function, \"errorPosition\", \"errorCode\", name\n", 1},
        {{"-x", "2 3"}, "", "error 2 at 3: Invalid symbol\n", 1},
        // A lexer's own error stands in statements; an expression evaluation
        // reports the text that it left over instead.
        {{"-e", "sleep(0(40)1)"}, "", "error 107 at 7: Error: Base out of range\n", 1},
        {{"-x", "0(40)1"}, "", "error 2 at 1: Invalid symbol\n", 1},
        {{"-e", "sleep(#fg)"}, "", "error 2 at 9: Invalid symbol\n", 1},
        {{"-e", "if 1 < 2 then _if _if"}, "", "error 2 at 19: Invalid symbol\n", 1},
    });
}

TEST(Kvrun, SyntaxErrorListsWhatCouldStandThere)
{
    auto r = RunProgram(KV_KVRUN, {"-e", "if 1 < 2 then 5 _if"});
    EXPECT_EQ(r.status, 1);
    // Only the beginning and the tail of the list are compared, so a statement added to the middle
    // of it does not break the test. Position 15 is the 5, where a statement should start.
    EXPECT_EQ(r.err.rfind("error 1 at 15: Invalid symbol; expected \"if\", \"while\", ", 0), 0u) << r.err;
    // The tail shows that the branch may also be empty: what can follow "then" includes the words
    // that continue or close the if.
    EXPECT_NE(r.err.find(" name, \";\", \"elseif\", \"else\", \"_if\"\n"), std::string::npos) << r.err;
}

TEST(Kvrun, Strings)
{
    // Indexes start at 1 and a range includes both ends, so [2..4] of hello is ell. An index error
    // is placed at the closing bracket, and the second index of a range is checked against the
    // first: after 4 the limits are 4 and 5. An unclosed string is placed at its opening quote.
    Check({
        {{"-x", "'ab' + \"cd\""}, "abcd\n", "", 0},
        {{"-x", "'hello'[2..4]"}, "ell\n", "", 0},
        {{"-x", "'hello'[5]"}, "o\n", "", 0},
        {{"-x", "'say \"hi\"'"}, "say \"hi\"\n", "", 0},
        {{"-x", "'hello'[0]"}, "", "error 18 at 10: Parameter must be in [ 1 .. 5 ], but is equal to 0\n", 1},
        {{"-x", "'hello'[4..2]"}, "", "error 18 at 13: Parameter must be in [ 4 .. 5 ], but is equal to 2\n", 1},
        {{"-x", "''[1]"}, "", "error 18 at 5: Parameter must be in [ 1 .. 0 ], but is equal to 1\n", 1},
        {{"-e", "act('unclosed)"}, "", "error 112 at 5: Unclosed string\n", 1},
    });
}

TEST(Kvrun, ConditionsAndControlFlow)
{
    // Conditions print nothing, so a row shows its branch through raise, whose text comes back as
    // error 152, or through quit, which ends the program before a later raise. Strings compare by
    // character code, which puts 'B' before 'a', and [1..2) leaves out 2. A try without
    // onException swallows the error, while quit and a stray break pass through a handler
    // uncaught. A bare raise keeps the position of the first error, 18. An error inside act is
    // counted in the text given to act: 14 is the length of that inner text.
    Check({
        {{"-e", "if {1 < 2} and {'a' < 'b'} then quit _if; raise('not reached')"}, "", "", 0},
        {{"-e", "if 'ab' < 'abc' then raise('yes') _if"}, "", "error 152 at 34: yes\n", 1},
        {{"-e", "if 'a' < 'B' then raise('yes') else raise('no') _if"}, "", "error 152 at 48: no\n", 1},
        {{"-e", "if 2 in [1..2) then raise('in') elseif 2 in (1, 2, 3) then raise('listed') _if"}, "",
         "error 152 at 75: listed\n", 1},
        {{"-e", "if not {1 = 1} or {1 <> 1} then raise('x') _if"}, "", "", 0},
        {{"-e", "if 'b' in ('a', 'b') xor 1 > 2 then quit _if; raise('no')"}, "", "", 0},
        {{"-e", "do break _do; while 1 < 2 do break _while"}, "", "", 0},
        {{"-e", "break"}, "", "error 11 at 1: Break error: Cycle not found.\n", 1},
        {{"-e", "continue"}, "", "error 136 at 1: Continue error: Cycle not found.\n", 1},
        {{"-e", "try raise('boom') onException raise _try"}, "", "error 152 at 18: boom\n", 1},
        {{"-e", "try raise('boom') _try; try sleep(1/0) _try"}, "", "", 0},
        {{"-e", "try quit onException raise('caught') _try"}, "", "", 0},
        {{"-e", "try break onException raise('caught') _try"}, "", "error 11 at 1: Break error: Cycle not found.\n", 1},
        {{"-e", "raise"}, "", "error 137 at 5: Impossible use \"raise\"\n", 1},
        {{"-e", "act('raise(\"inner\")')"}, "", "error 152 at 14: inner\n", 1},
        {{"-e", "sleep(-5); sleep(1)"}, "", "", 0},
        {{"-e", "quit; raise('after quit')"}, "", "", 0},
        {{"-e", "protect processMessages _protect"}, "", "", 0},
    });
}

TEST(Kvrun, CaughtErrorFunctions)
{
    // The first row shows that an error raised in a handler replaces the caught one and leaves the
    // try. The other two reach quit only if the function returns the right number; otherwise
    // raise('no') makes the row fail. The two 16s are unrelated: one is the code for dividing by
    // zero, the other the place of the slash in the program text.
    Check({
        {{"-e", "try sleep(1/0) onException raise('code ' + 'x') _try"}, "", "error 152 at 48: code x\n", 1},
        {{"-e", "try sleep(1/0) onException if errorCode() = 16 then quit _if _try; raise('no')"}, "", "", 0},
        {{"-e", "try sleep(1 + 1/0) onException if errorPosition() = 16 then quit _if _try; raise('no')"}, "", "",
         0},
    });
}

TEST(Kvrun, UsageAndBadGrammar)
{
    auto r = RunProgram(KV_KVRUN, {});
    EXPECT_EQ(r.status, 2);
    // The usage text is searched for its start only, so that options can be added without changing
    // this test.
    EXPECT_NE(r.err.find("usage: kvrun"), std::string::npos);
    // The expression is valid, so the failure can come only from the grammar file.
    r = RunProgram(KV_KVRUN, {"--grammar", "/nonexistent.syn", "-x", "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Can't open file"), std::string::npos);
}

} // namespace

namespace {

// Puts the declaration file in front of the row's own arguments, so that its names exist before
// they are used. Rows may add a further -d after it.
std::vector<std::string> WithDecl(std::vector<std::string> more)
{
    std::vector<std::string> args = {"-d", std::string(KV_TEST_DATA) + "/decl.kv"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

TEST(Kvrun, DeclarationsAndElementAccess)
{
    // Each row starts again from the values in decl.kv: s is hello in the later rows although an
    // earlier one appended to it. Parentheses on grid interpolate, so halfway between 1 and 3
    // gives 2, while brackets read a stored element. A range assignment may change the length: two
    // characters replaced by 'ipp' turn hello into hipplo.
    Check({
        {WithDecl({"-x", "x", "-x", "s", "-x", "x * 2"}), " 1.5\nhello\n 3\n", "", 0},
        {WithDecl({"-e", "x = x + 1; s = s + '!'", "-x", "x", "-x", "s"}), " 2.5\nhello!\n", "", 0},
        {WithDecl({"-e", "a[2, 1] = 4; a[3, 0] = a[2, 1] ^ 2", "-x", "a[3, 0]"}), " 16\n", "", 0},
        // A string array element is no string variable: its characters are not assignable.
        {WithDecl({"-e", "names[2] = s; names[2][1] = 'J'", "-x", "names[2]"}), "",
         "error 1 at 23: Invalid symbol; expected \"=\"\n", 1},
        {WithDecl({"-e", "names[2] = s + s[5]", "-x", "names[2]"}), "helloo\n", "", 0},
        {WithDecl({"-e", "grid[0] = 1; grid[1] = 3", "-x", "grid(0.5)", "-x", "grid[1]"}), " 2\n 3\n", "", 0},
        {WithDecl({"-e", "s[2..3] = 'ipp'", "-x", "s"}), "hipplo\n", "", 0},
        {WithDecl({"-e", "s[1] = 'J'", "-x", "s"}), "Jello\n", "", 0},
    });
}

TEST(Kvrun, DeclarationAndElementErrors)
{
    // An element that was declared but not assigned is error 76, apart from a wrong number of
    // indexes (75, or 38 for a table). A bad index is placed at the comma or bracket after it, so
    // 4 and 7 tell which of the two failed. A table is not extended past its ends: grid(2) is an
    // error. A line break does not separate statements, hence the error at the second x.
    Check({
        {WithDecl({"-x", "a[1, 0]"}), "", "error 76 at 1: Undefined value\n", 1},
        {WithDecl({"-x", "a[1]"}), "", "error 75 at 1: Invalid number of indexes\n", 1},
        {WithDecl({"-x", "a[4, 0]"}), "", "error 18 at 4: Parameter must be in [ 1 .. 3 ], but is equal to 4\n", 1},
        {WithDecl({"-x", "a[1, 2]"}), "", "error 18 at 7: Parameter must be in [ 0 .. 1 ], but is equal to 2\n", 1},
        {WithDecl({"-x", "grid[0, 0]"}), "", "error 38 at 1: Expected 2-dimensional table\n", 1},
        {WithDecl({"-x", "grid(2)"}), "", "error 18 at 7: Parameter must be in [ 0 .. 1 ], but is equal to 2\n", 1},
        {WithDecl({"-x", "nothing"}), "", "error 1 at 8: Invalid symbol; expected \"::\", known name\n", 1},
        {WithDecl({"-x", "s * 2"}), "", "error 2 at 3: Invalid symbol\n", 1},
        // Of several files, the one with the error is named.
        {WithDecl({"-d", std::string(KV_TEST_DATA) + "/decl.kv"}), "",
         "kvrun: " + std::string(KV_TEST_DATA) + "/decl.kv: error 6 at 47: Duplicate name: \"x\"\n", 1},
        {WithDecl({"-e", "x = 1\nx = 2"}), "", "error 2 at 7: Invalid symbol\n", 1},
    });
}

TEST(Kvrun, Commands)
{
    // The caught recursion error does not undo what the calls did before it, so counter stays at
    // 1002. Position 276 cannot lie in the seven characters of "recurse"; it counts in decl.kv,
    // and editing that file ahead of the command moves it.
    Check({
        {WithDecl({"-e", "bumpTwice; bump", "-x", "counter"}), " 3\n", "", 0},
        {WithDecl({"-e", "try recurse _try", "-x", "counter"}), " 1002\n", "", 0},
        {WithDecl({"-e", "recurse"}), "",
         "error 102 at 276: Function or command is called through itself more then  1000 times\n", 1},
    });
}

} // namespace

namespace {

TEST(Kvrun, LoopEdges)
{
    // An integer loop leaves its variable at the last value used, 3, while the loop with step 0.5
    // leaves it one step further, 2.5, after adding 1 + 1.5 + 2 = 4.5. Counting down, counter * 10
    // + x records the order of passes as 3, 32, 321. The limit 2147483648 is one above the largest
    // 32-bit integer and is refused before the first pass, although the body would break at once.
    // With continue ignored, counter would end at 100 instead of 5.
    Check({
        // An integer loop from 5 to 1 runs no pass and leaves the variable alone.
        {WithDecl({"-e", "k = 42; for k = 5..1 do counter = counter + 1 _for", "-x", "k", "-x", "counter"}),
         " 42\n 0\n", "", 0},
        {WithDecl({"-e", "for k = 1..3 do counter = counter + k _for", "-x", "k", "-x", "counter"}), " 3\n 6\n", "", 0},
        // The body may change the variable without changing the passes.
        {WithDecl({"-e", "for k = 1..3 do counter = counter + 1; k = 100 _for", "-x", "counter"}), " 3\n", "", 0},
        {WithDecl({"-e", "for x = 1..2 step 0.5 do counter = counter + x _for", "-x", "x", "-x", "counter"}),
         " 2.5\n 4.5\n", "", 0},
        {WithDecl({"-e", "for x = 3..1 step -1 do counter = counter * 10 + x _for", "-x", "x", "-x", "counter"}),
         " 1\n 321\n", "", 0},
        {WithDecl({"-e", "for k = 1..2147483648 do break _for"}), "",
         "error 18 at 13: Parameter must be in [ -2.147483647E+9 .. 2.147483647E+9 ], but is equal to 2.147483648E+9\n", 1},
        // continue re-evaluates the condition; break ends only the inner loop.
        {WithDecl({"-e", "while counter < 5 do counter = counter + 1; continue; counter = 100 _while", "-x", "counter"}),
         " 5\n", "", 0},
        {WithDecl({"-e", "for k = 1..3 do while 1 < 2 do break _while; counter = counter + 1 _for", "-x", "counter"}),
         " 3\n", "", 0},
        {WithDecl({"-e", "do counter = counter + 1 _while counter < 3", "-x", "counter"}), " 3\n", "", 0},
        {WithDecl({"-e", "do counter = counter + 1; if counter > 9 then break _if _do", "-x", "counter"}), " 10\n", "",
         0},
    });
}

// Break, continue and return reach the loop or call that takes them also
// through act() and through the calls of procedures and commands; without
// one they are the errors of their statement.
TEST(Kvrun, StatusesReachTheirLoopThroughActAndCalls)
{
    const std::string d = std::string(KV_TEST_DATA) + "/statuses.kv";
    // In the second row continue skips the addition until x is 5; then 10 is added and 15 ends the
    // loop. If act lost the continue, the 10 would be added on an earlier pass. The last row shows
    // that a continue without a loop is not caught by onException: the handler would have hidden
    // the error.
    Check({
        {{"-d", d, "-e", "while x < 10 do x = x + 1; if x = 3 then act('break') _if _while", "-x", "x"}, " 3\n", "", 0},
        {{"-d", d, "-e", "while x < 10 do x = x + 1; if x < 5 then act('continue') _if; x = x + 10 _while", "-x", "x"},
         " 15\n", "", 0},
        {{"-d", d, "-e", "while x < 10 do x = x + 1; if x = 4 then leave() _if _while", "-x", "x"}, " 4\n", "", 0},
        {{"-d", d, "-e", "for x = 1..10 do if x = 6 then stop _if _for", "-x", "x"}, " 6\n", "", 0},
        {{"-d", d, "-e", "early", "-x", "x"}, " 1\n", "", 0},
        {{"-d", d, "-x", "twice(21)"}, " 42\n", "", 0},
        {{"-d", d, "-e", "act('break')"}, "", "error 11 at 1: Break error: Cycle not found.\n", 1},
        {{"-d", d, "-e", "leave()"}, "", "error 11 at 1: Break error: Cycle not found.\n", 1},
        {{"-d", d, "-e", "act('return')"}, "", "error 137 at 6: Impossible use \"return\"\n", 1},
        {{"-d", d, "-e", "try act('continue') onException x = 99 _try"}, "",
         "error 136 at 1: Continue error: Cycle not found.\n", 1},
    });
}

TEST(Kvrun, TryRestoresTheOuterCaughtError)
{
    // The inner handler sees its own error, 152. Once the inner try has ended, errorCode() must
    // give the outer error again, 16 for dividing by zero.
    Check({
        {WithDecl({"-e",
                   "try sleep(1/0) onException try raise('inner') onException counter = errorCode() _try; "
                   "x = errorCode() _try",
                   "-x", "counter", "-x", "x"}),
         " 152\n 16\n", "", 0},
    });
}

} // namespace

namespace {

// Works as WithDecl does, with modules.kv as the first file. The rows below rely on its values: x
// is 5, Shop::price is 3 and Shop::tax is 0.2.
std::vector<std::string> WithModules(std::vector<std::string> more)
{
    std::vector<std::string> args = {"-d", std::string(KV_TEST_DATA) + "/modules.kv"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

TEST(Kvrun, ModulesAndExports)
{
    // The price row is 3 * (1 + 0.2) = 3.6. In the last row a module block adds to the existing
    // Shop, and after _module the plain name x means the main module's x again.
    Check({
        {WithModules({"-x", "Geometry::pi2", "-x", "Shop::price * (1 + Shop::tax)", "-x", "Inner::deep"}),
         " 6.28318530717959\n 3.6\n 7\n", "", 0},
        // A module with an export list shows only what it lists.
        {WithModules({"-x", "Geometry::hidden"}), "", "error 1 at 17: Invalid symbol; expected member\n", 1},
        // A nested block gives the outer block's module back.
        {WithModules({"-x", "Shop::afterInner"}), " 1\n", "", 0},
        {WithModules({"-e", "module Shop: price = 10 _module", "-x", "Shop::price", "-x", "x"}), " 10\n 5\n", "", 0},
    });
}

TEST(Kvrun, CopyRenameDeleteAndLists)
{
    // The copied y and cost give 5 + 3 = 8, and show adds 1 to the copied 3, giving 4. A list is
    // followed by one empty element: with a single object names[2] is empty and names[3] is out of
    // range. Results printed before a failing -x stay in the output. A renamed module keeps its
    // place, so Store is still third in the list.
    Check({
        {WithModules({"-e", "copy x to y; copy Shop::price to Shop::cost", "-x", "y + Shop::cost"}), " 8\n", "", 0},
        // Copying onto a number keeps the object: the command that uses x sees the new value.
        {WithModules({"-e", "copy Shop::price to x; show", "-x", "x"}), " 4\n", "", 0},
        {WithModules({"-e", "rename x to x; rename x to z", "-x", "z"}), " 5\n", "", 0},
        {WithModules({"-e", "rename x to z", "-x", "x"}), "", "error 1 at 2: Invalid symbol; expected \"::\", known name\n",
         1},
        {WithModules({"-e", "rename nothing to z"}), "", "error 8 at 19: Unknown name : nothing\n", 1},
        {WithModules({"-e", "listObjects(main, 1, 1) to names", "-x", "names[1]", "-x", "names[2]", "-x", "names[3]"}),
         "x= 5\n\n", "error 18 at 8: Parameter must be in [ 1 .. 2 ], but is equal to 3\n", 1},
        // Kind 2 lists subprograms by their text, 3 commands.
        {{"-d", std::string(KV_TEST_DATA) + "/modules.kv", "-d", std::string(KV_TEST_DATA) + "/procedures.kv", "-e",
          "listObjects(main, 2) to names", "-x", "names[1]", "-x", "names[11]", "-x", "names[12]"},
         "procedure swap(var x, var y) local t = x; x = y; y = t _procedure\n"
         "function twoWays(x, var y): Number y = y * 2; x = x * 2; result = x + y _function\n\n",
         "", 0},
        {WithModules({"-e", "listObjects(main, 3) to names", "-x", "names[1]", "-x", "names[2]"}), "show: x = x + 1 _command\n\n", "", 0},
        {WithModules({"-e", "listModules() to names", "-x", "names[1] + names[2] + names[3] + names[4]"}),
         "main::Geometry::Shop::Inner::\n", "", 0},
        {WithModules({"-e", "rename module Shop to Store; listModules() to names", "-x", "names[3]", "-x", "Store::tax"}),
         "Store::\n 0.2\n", "", 0},
        // The main module is not replaced; a copy of it is a module of its own.
        {WithModules({"-e", "rename module Shop to main"}), "", "error 137 at 23: Impossible use \"main\"\n", 1},
        {WithModules({"-e", "copy module main to Copy", "-x", "Copy::x", "-x", "x"}), " 5\n 5\n", "", 0},
        {WithModules({"-e", "delete x, Geometry", "-x", "Shop::price", "-x", "x"}), " 3\n",
         "error 1 at 2: Invalid symbol; expected \"::\", known name\n", 1},
        {WithModules({"-e", "delete Geometry", "-x", "Geometry::pi2"}), "", "error 2 at 11: Invalid symbol\n", 1},
    });
}

} // namespace

namespace {

TEST(Kvrun, SaveAndImport)
{
    // The process id keeps test processes that run at the same time from writing to the same file.
    const std::string file = "/tmp/kvrun-save-" + std::to_string(getpid()) + ".kvx";
    const std::string decl = std::string(KV_TEST_DATA) + "/modules.kv";
    // The order of the rows matters: the first writes the file that the following imports read.
    // Leaving out the password gives the same error 73 as a wrong one. The sums are the lengths of
    // the statements: 13 characters before the name and a closing quote make 14, and the password
    // part adds 17 more to make 31. Saving does not create missing directories.
    Check({
        {{"-d", decl, "-e", "save Shop, x to '" + file + "' password 'pw'"}, "", "", 0},
        {{"-e", "import from '" + file + "' password 'pw'", "-x", "Shop::price + x"}, " 8\n", "", 0},
        // Only the modules named are imported.
        {{"-e", "import (Shop) from '" + file + "' password 'pw'", "-x", "Shop::tax"}, " 0.2\n", "", 0},
        // The position is the statement's end, which depends on the file name's length.
        {{"-e", "import from '" + file + "'"}, "",
         "error 73 at " + std::to_string(14 + file.size()) + ": Input error\n", 1},
        {{"-e", "import from '" + file + "' password 'wrong'"}, "",
         "error 73 at " + std::to_string(31 + file.size()) + ": Input error\n", 1},
        {{"-e", "import from ''", "-x", "1"}, " 1\n", "", 0},
        {{"-d", decl, "-e", "save Shop to '/nonexistent/dir/a.kvx'"}, "",
         "error 157 at 14: Error writing file: /nonexistent/dir/a.kvx\n", 1},
    });
    // The file can go only after the whole table has run, since its rows share it.
    std::remove(file.c_str());
}

} // namespace
