// Array extents and bounds, dimension counts, splitting and smoothing
// through the registered grammar actions.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "library/KNodes_ArrShape.h"
#include "tests/library/NodeFixture.h"

namespace {

using namespace kv;
using kvtest::NodeFixture;

class ArrayShapes : public NodeFixture {
protected:
    // A number array with element (i, j) = 10 * i + j (positions from 1).
    void Fill(Arrr& a, std::vector<int32_t> low, std::vector<int32_t> high, uint8_t kind = kArrNumber)
    {
        ASSERT_TRUE(a.SetShape(kind, low, high));
        if (kind != kArrNumber) return;
        const int64_t n1 = a.Extent(1);
        for (size_t k = 0; k < a.Numbers().size(); ++k)
            a.Numbers()[k] = 10.0L * static_cast<long double>(k % n1 + 1) + static_cast<long double>(k / n1 + 1);
    }
    long double Read(Arrr& a, int param, long double d = 1)
    {
        return param <= 10 ? Build("ArrIndFnc", {Ref(a), Num(d)}, param)->GetNumber()
                           : Build("ArrIndFnc", {Ref(a)}, param)->GetNumber();
    }
    std::pair<int, int> Assign(Arrr& a, int param, long double v, long double d = 1)
    {
        auto* n = static_cast<TRLeftNode*>(param <= 10 ? Build("ArrIndFnc", {Ref(a), Num(d)}, param)
                                                       : Build("ArrIndFnc", {Ref(a)}, param));
        return ErrorOf([n, v] { n->SetValue(v); });
    }
    std::vector<std::string> SplitInto(Arrr& target, const std::string& text, TNode* sep, int param)
    {
        std::vector<TNode*> ch = {Str(text), Ref(target)};
        if (sep) ch.push_back(sep);
        Build("SplitCmd", ch, param)->Execute();
        EXPECT_EQ(target.DimCount(), 1);
        EXPECT_EQ(target.Low(1), 1);
        EXPECT_EQ(target.Extent(1), static_cast<int64_t>(target.Strings().size()));
        return target.Strings();
    }
    Arrr a_, b_;
};

TEST_F(ArrayShapes, ExtentsBoundsAndDimensionCounts)
{
    Fill(a_, {0, 1}, {4, 3});
    EXPECT_EQ(Read(a_, 1, 2), 3.0L);
    EXPECT_EQ(Read(a_, 2, 2), 1.0L);
    EXPECT_EQ(Read(a_, 1, 1), 5.0L);
    EXPECT_EQ(Read(a_, 3, 1), 4.0L);
    EXPECT_EQ(Read(a_, 7, 1), 0.0L);  // no such quantity
    EXPECT_EQ(Read(a_, 2, 1.6L), 1.0L); // the dimension is rounded
    EXPECT_EQ(Build("ArrDimensionFnc", {Ref(a_)})->GetNumber(), 2.0L);
    EXPECT_EQ(Build("ArrDimensionFnc", {Ref(b_)})->GetNumber(), 0.0L);
    // dimension numbers outside [1, count]; the forms of one-dimensional arrays
    EXPECT_EQ(NumberError(Build("ArrIndFnc", {Ref(a_), Num(3)}, 1)), std::make_pair(18, 4));
    EXPECT_EQ(NumberError(Build("ArrIndFnc", {Ref(a_)}, 11)), std::make_pair(96, 3));
    EXPECT_EQ(Read(b_, 11), 0.0L); // the extent of an array without dimensions
    EXPECT_EQ(NumberError(Build("ArrIndFnc", {Ref(b_)}, 12)), std::make_pair(96, 3));
    Fill(b_, {-2}, {2});
    EXPECT_EQ(Read(b_, 11), 5.0L);
    EXPECT_EQ(Read(b_, 12), -2.0L);
    EXPECT_EQ(Read(b_, 13), 2.0L);
    EXPECT_EQ(TryBuild("ArrIndFnc", {Ref(b_)}, 1), nullptr);
    EXPECT_EQ(TryBuild("ArrIndFnc", {Ref(b_), Num(1)}, 11), nullptr);
}

TEST_F(ArrayShapes, GrowingAndShrinkingADimensionKeepsTheElements)
{
    // 5 x 3 grows to 7 rows: the 15 old values at their indices, 6 new marks
    Fill(a_, {1, 1}, {5, 3});
    EXPECT_EQ(Assign(a_, 1, 7, 1), std::make_pair(0, 0));
    ASSERT_EQ(a_.Extent(1), 7);
    ASSERT_EQ(a_.Numbers().size(), 21u);
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 7; ++i) {
            const long double v = a_.Numbers()[static_cast<size_t>(i - 1 + 7 * (j - 1))];
            if (i <= 5) EXPECT_EQ(v, 10.0L * i + j) << i << "," << j;
            else EXPECT_TRUE(IsMissingValue(v)) << i << "," << j;
        }
    // 5 x 3 shrinks to two columns: the first two columns stay
    Fill(a_, {1, 1}, {5, 3});
    EXPECT_EQ(Assign(a_, 1, 2, 2), std::make_pair(0, 0));
    ASSERT_EQ(a_.Numbers().size(), 10u);
    for (int k = 0; k < 10; ++k) EXPECT_EQ(a_.Numbers()[static_cast<size_t>(k)], 10.0L * (k % 5 + 1) + (k / 5 + 1));
    // 5 x 3 shrinks to 2 rows (the middle dimension of a block)
    Fill(a_, {1, 1}, {5, 3});
    EXPECT_EQ(Assign(a_, 1, 2.4L, 1), std::make_pair(0, 0));
    EXPECT_EQ(a_.Numbers(), (std::vector<long double>{11, 21, 12, 22, 13, 23}));
    // the same extent changes nothing
    EXPECT_EQ(Assign(a_, 1, 2, 1), std::make_pair(0, 0));
    EXPECT_EQ(a_.Numbers().size(), 6u);

    // strings: dropped ones go, new ones are empty
    Fill(b_, {1}, {4}, kArrString);
    b_.Strings() = {"a", "b", "c", "d"};
    EXPECT_EQ(Assign(b_, 11, 2), std::make_pair(0, 0));
    EXPECT_EQ(b_.Strings(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Assign(b_, 11, 3), std::make_pair(0, 0));
    EXPECT_EQ(b_.Strings(), (std::vector<std::string>{"a", "b", ""}));
    // complex elements: new ones hold the mark in both parts
    Arrr c;
    Fill(c, {1}, {1}, kArrComplex);
    c.Complexes()[0] = {1.0L, 2.0L};
    EXPECT_EQ(Assign(c, 11, 2), std::make_pair(0, 0));
    EXPECT_EQ(c.Complexes()[0].Re, 1.0L);
    EXPECT_TRUE(IsMissingValue(c.Complexes()[1].Re) && IsMissingValue(c.Complexes()[1].Im));
}

TEST_F(ArrayShapes, MovingBoundsAndRefusedShapes)
{
    Fill(b_, {1}, {5});
    const std::vector<long double> data = b_.Numbers();
    EXPECT_EQ(Assign(b_, 12, 10), std::make_pair(0, 0));
    EXPECT_EQ(b_.Low(1), 10);
    EXPECT_EQ(b_.High(1), 14);
    EXPECT_EQ(b_.Numbers(), data);
    EXPECT_EQ(Assign(b_, 13, 3), std::make_pair(0, 0));
    EXPECT_EQ(b_.Low(1), -1);
    EXPECT_EQ(b_.High(1), 3);
    EXPECT_EQ(b_.Numbers(), data);
    // an extent below 1 (error 149 at the node), bounds beyond 32 bits and
    // arrays beyond the element limit (error 18 after the node)
    for (long double e : {0.0L, -3.0L, 0.4L, std::nanl("")}) EXPECT_EQ(Assign(b_, 11, e), std::make_pair(149, 9));
    EXPECT_EQ(Assign(b_, 12, 2147483647.0L), std::make_pair(18, 10));
    EXPECT_EQ(Assign(b_, 13, -2147483648.0L), std::make_pair(18, 10));
    EXPECT_EQ(Assign(b_, 11, 1e10L), std::make_pair(18, 10));
    EXPECT_EQ(b_.Low(1), -1);
    EXPECT_EQ(b_.Numbers(), data);
    // a one-dimensional form on a two-dimensional array
    Fill(a_, {1, 1}, {2, 2});
    EXPECT_EQ(Assign(a_, 11, 5), std::make_pair(96, 3));
}

TEST_F(ArrayShapes, SplittingTexts)
{
    Fill(a_, {1, 1}, {2, 2}, kArrString); // emptied and made one-dimensional
    using V = std::vector<std::string>;
    EXPECT_EQ(SplitInto(a_, "a,b,,c", Str(","), 2), (V{"a", "b", "", "c"}));
    EXPECT_EQ(SplitInto(a_, "", Str(","), 2), (V{""}));
    EXPECT_EQ(SplitInto(a_, "a,", Str(","), 2), (V{"a", ""}));
    EXPECT_EQ(SplitInto(a_, "a::b:c", Str("::"), 2), (V{"a", "b:c"}));
    EXPECT_EQ(SplitInto(a_, "abc", Str(""), 2), (V{"abc"}));
    EXPECT_EQ(SplitInto(a_, "one\r\ntwo\nthree\r\n", nullptr, 1), (V{"one", "two\nthree", ""}));
    // an array of separators: at each position the first that matches, in order
    Fill(b_, {1}, {3}, kArrString);
    b_.Strings() = {";", "", ";;"};
    EXPECT_EQ(SplitInto(a_, "a;;b", Ref(b_), 3), (V{"a", "", "b"}));
    b_.Strings() = {";;", "", ";"};
    EXPECT_EQ(SplitInto(a_, "a;;b;c", Ref(b_), 3), (V{"a", "b", "c"}));
    // the separators may be the target itself
    a_.Strings() = {","};
    EXPECT_EQ(SplitInto(a_, "x,y", Ref(a_), 3), (V{"x", "y"}));
    // separators of two dimensions; targets and separators that hold no strings
    Arrr two, numbers;
    Fill(two, {1, 1}, {1, 1}, kArrString);
    Fill(numbers, {1}, {2});
    auto error = [this](std::vector<TNode*> ch, int param) {
        TNode* n = Build("SplitCmd", std::move(ch), param);
        return ErrorOf([n] { n->Execute(); });
    };
    EXPECT_EQ(error({Str("a"), Ref(a_), Ref(two, 5)}, 3), std::make_pair(96, 5));
    EXPECT_EQ(error({Str("a"), Ref(numbers), Str(",")}, 2), std::make_pair(67, 3));
    EXPECT_EQ(error({Str("a"), Ref(a_), Ref(numbers)}, 3), std::make_pair(67, 3));
    EXPECT_EQ(TryBuild("SplitCmd", {Str("a"), Ref(a_)}, 2), nullptr);
}

TEST_F(ArrayShapes, SmoothingByWindowMeans)
{
    Fill(a_, {0, 5}, {9, 14}); // 10 x 10
    Build("SmoothArrayCmd", {Ref(a_), Num(3), Num(3)})->Execute();
    EXPECT_EQ(a_.Extent(1), 8);
    EXPECT_EQ(a_.Extent(2), 8);
    EXPECT_EQ(a_.Low(1), 0);
    EXPECT_EQ(a_.Low(2), 5);
    // the mean of 10i + j over i, j = 1..3 is 22
    EXPECT_EQ(a_.Numbers()[0], 22.0L);
    EXPECT_EQ(a_.Numbers()[63], 99.0L);
    // (1, 2, 4) with a window of 2 along the first index: the means 1.5 and 3, rounded to even
    Fill(b_, {1, 1}, {3, 1});
    b_.Numbers() = {1, 2, 4};
    Build("SmoothArrayCmd", {Ref(b_), Num(2), Num(1)})->Execute();
    EXPECT_EQ(b_.Numbers(), (std::vector<long double>{2, 3}));
    EXPECT_EQ(b_.High(1), 2);
    // one window over the whole array
    Fill(b_, {1, 1}, {2, 2});
    Build("SmoothArrayCmd", {Ref(b_), Num(2), Num(2)})->Execute();
    EXPECT_EQ(b_.Numbers(), (std::vector<long double>{16})); // (11 + 21 + 12 + 22) / 4 = 16.5
    // windows outside the extents; arrays of another dimension count or kind
    Fill(b_, {1, 1}, {3, 2});
    auto error = [this](TNode* array, long double w1, long double w2) {
        TNode* n = Build("SmoothArrayCmd", {array, Num(w1, 5), Num(w2, 7)});
        return ErrorOf([n] { n->Execute(); });
    };
    EXPECT_EQ(error(Ref(b_), 4, 1), std::make_pair(18, 6));
    EXPECT_EQ(error(Ref(b_), 1, 0), std::make_pair(18, 8));
    Arrr one, text;
    Fill(one, {1}, {3});
    Fill(text, {1, 1}, {2, 2}, kArrString);
    EXPECT_EQ(error(Ref(one), 1, 1), std::make_pair(108, 3));
    EXPECT_EQ(error(Ref(text), 1, 1), std::make_pair(67, 3));
    EXPECT_EQ(b_.Extent(1), 3);
}

} // namespace
