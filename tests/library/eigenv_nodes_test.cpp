// The getEigenValue statement through the real grammar: the eigenvalue and
// its tables, infinite ends, limit-circle ends whose boundary functions are
// differentiated as derivative trees, the errors of bad input and of a
// failed search, the variables given back, and a second solve started
// while one runs. The solver's numbers are tested in
// tests/numerics/eigenv_test.cpp.
#include <cmath>
#include <string>

#include "core/objects/KMdObjs.h"
#include "platform/KPlatform.h"
#include "tests/library/SymbolicFixture.h"

namespace {

using namespace kvtest;

constexpr long double kPi = 3.141592653589793238462643383279502884L;

class EigenValue : public SymbolicFixture {
protected:
    void SetUp() override
    {
        SymbolicFixture::SetUp();
        Declare("x = 0.7; s = 0; lambda = 0; xs = Table; us = Table; thetas = Table; rhos = Table");
    }
    void TearDown() override { SetPlatform(nullptr); }

    static std::string Solve(const std::string& k, const std::string& coefficients, const std::string& ends)
    {
        return "getEigenValue(number = " + k + ", " + coefficients + ", " + ends +
               ") to lambda, xs, us, thetas, rhos";
    }
    // The error code and position a statement gives (0 when it runs).
    int Fails(const std::string& text)
    {
        Kv().Err.ErrorPos = 0;
        if (ExecuteText(text)) return 0;
        return Kv().Err.ErrorCode;
    }
    Tabl& Table(const std::string& name) { return *dynamic_cast<Tabl*>(MainModl()->FindByName(name)); }
};

const char* const kSine = "p(x) = 1, q(x) = 0, w(x) = 1";
const char* const kDirichlet = "interval = 0..pi, left = regular(1, 0), right = regular(1, 0)";

TEST_F(EigenValue, EigenvalueAndItsTables)
{
    Run(Solve("2", kSine, kDirichlet));
    EXPECT_LE(Off(Value("lambda"), 9.0L), 1e-10L);
    EXPECT_EQ(Value("x"), 0.7L); // the coefficients' variable has its value back
    Tabl& xs = Table("xs");
    Tabl& us = Table("us");
    const int n = xs.nx;
    ASSERT_GT(n, 10);
    EXPECT_LE(n, 600);
    for (Tabl* t : {&xs, &us, &Table("thetas"), &Table("rhos")}) {
        EXPECT_EQ(t->nx, n);
        EXPECT_EQ(t->ny, 0);
        EXPECT_EQ(t->ix0, 1);
        EXPECT_EQ(t->x0, 1.0L);
        EXPECT_EQ(t->x1, static_cast<long double>(n));
        EXPECT_EQ(t->dx, 1.0L);
    }
    // u is sqrt(2/pi) sin(3x) up to its sign, with two zeros inside.
    const long double sign = us.V(n / 3, 1) * std::sin(3.0L * xs.V(n / 3, 1)) > 0.0L ? 1.0L : -1.0L;
    int zeros = 0;
    for (int i = 1; i <= n; ++i) {
        EXPECT_NEAR(sign * us.V(i, 1), std::sqrt(2.0L / kPi) * std::sin(3.0L * xs.V(i, 1)), 1e-8L);
        if (i > 1 && (us.V(i - 1, 1) > 0.0L) != (us.V(i, 1) > 0.0L)) ++zeros;
        EXPECT_NEAR(Table("rhos").V(i, 1) * std::sin(Table("thetas").V(i, 1)), us.V(i, 1), 1e-15L);
    }
    EXPECT_EQ(zeros, 2);
    EXPECT_EQ(Value("tableIndex(xs, 1)"), 1.0L); // plotted against X, not the table's own grid
}

TEST_F(EigenValue, InfiniteEnds)
{
    // q = x on (0, infinity): the zeros of Ai; q = x^2 on the whole line: 2k + 1.
    Run(Solve("1", "p(x) = 1, q(x) = x, w(x) = 1", "interval = 0..infinity, left = regular(1, 0), right = limitPoint"));
    EXPECT_LE(Off(Value("lambda"), 4.087949444130971L), 1e-9L);
    Run(Solve("0", "p(x) = 1, q(x) = x^2, w(x) = 1",
              "interval = -infinity..infinity, left = limitPoint, right = limitPoint"));
    EXPECT_LE(Off(Value("lambda"), 1.0L), 1e-9L);
    EXPECT_GT(Table("xs").V(1, 1), -100.0L);
    EXPECT_LT(Table("xs").V(1, 1), -2.0L);
}

TEST_F(EigenValue, LimitCircleEndsTakeDerivativesOfTheBoundaryFunctions)
{
    // Legendre: -((1 - x^2) y')' = lambda y, the bounded solutions: k (k + 1).
    Run(Solve("1", "p(x) = 1 - x^2, q(x) = 0, w(x) = 1, u(x) = 1, v(x) = ln((1 + x)/(1 - x))/2",
              "interval = -1..1, left = limitCircle(1, 0), right = limitCircle(1, 0)"));
    EXPECT_LE(Off(Value("lambda"), 2.0L), 1e-9L);
    // The Liouville form of Bessel's equation of order 0: j_{0,1}^2; each
    // coefficient may have a variable of its own.
    Run(Solve("0", "p(s) = 1, q(x) = -1/(4*x^2), w(x) = 1, u(x) = sqrt(x), v(s) = sqrt(s)*ln(s)",
              "interval = 0..1, left = limitCircle(1, 0), right = regular(1, 0)"));
    EXPECT_LE(Off(Value("lambda"), 5.783185962946784L), 1e-9L);
    EXPECT_EQ(Value("x"), 0.7L);
    EXPECT_EQ(Value("s"), 0.0L);
}

TEST_F(EigenValue, BadInput)
{
    struct Case {
        std::string text;
        int code;
    };
    const Case cases[] = {
        {Solve("-1", kSine, kDirichlet), 18},
        {Solve("2147483647", kSine, kDirichlet), 18},
        {Solve("1", kSine, "interval = 2..1, left = regular(1, 0), right = regular(1, 0)"), 82},
        {Solve("1", kSine, "interval = 1..1, left = regular(1, 0), right = regular(1, 0)"), 82},
        {Solve("1", kSine, "interval = infinity..infinity, left = limitPoint, right = limitPoint"), 82},
        // a limit-circle end needs the boundary functions u and v
        {Solve("1", kSine, "interval = 0..1, left = limitCircle(1, 0), right = regular(1, 0)"), 13},
        // an error inside a coefficient ends the statement as it is
        {Solve("0", "p(x) = 1, q(x) = 1/(x - pi/2), w(x) = 1", kDirichlet), 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Set("lambda", 5.0L);
        EXPECT_EQ(Fails(c.text), c.code);
        EXPECT_EQ(Value("lambda"), 5.0L);
        EXPECT_EQ(Value("x"), 0.7L);
    }
    // Syntax: an end condition is one of the six.
    EXPECT_EQ(Fails(Solve("1", kSine, "interval = 0..1, left = regulr(1, 0), right = regular(1, 0)")), 1);
}

TEST_F(EigenValue, FailedSearchIsAnErrorWithItsReason)
{
    // q = cos(x)^2 on (0, infinity): p q has no limit at infinity.
    Set("lambda", 5.0L);
    EXPECT_EQ(Fails(Solve("0", "p(x) = 1, q(x) = cos(x)^2, w(x) = 1",
                          "interval = 0..infinity, left = regular(1, 0), right = limitPoint")),
              154);
    EXPECT_NE(Kv().Err.ErrorName.find("status 15"), std::string::npos) << Kv().Err.ErrorName;
    EXPECT_NE(Kv().Err.ErrorName.find("behave badly"), std::string::npos) << Kv().Err.ErrorName;
    EXPECT_EQ(Value("lambda"), 5.0L);
    // A true eigenvalue 0 is no failure.
    Run(Solve("0", kSine, "interval = 0..pi, left = regular(0, 1), right = regular(0, 1)"));
    EXPECT_LT(std::fabs(Value("lambda")), 1e-12L);
}

// A user interface whose handler starts another solve while one runs.
class TNestedSolve : public TPlatform {
public:
    explicit TNestedSolve(std::string text) : text_(std::move(text)) {}
    void ProcessMessages() override
    {
        ++calls;
        if (calls > 1) return;
        Kv().Err.ErrorPos = 0;
        if (!ExecuteText(text_)) code = Kv().Err.ErrorCode;
    }
    int calls = 0, code = 0;

private:
    std::string text_;
};

TEST_F(EigenValue, OneSolveAtATime)
{
    TNestedSolve ui(Solve("0", kSine, kDirichlet));
    SetPlatform(&ui);
    Run(Solve("1", kSine, kDirichlet));
    SetPlatform(nullptr);
    EXPECT_GT(ui.calls, 1);             // the search let the interface work
    EXPECT_EQ(ui.code, 47);             // the nested solve was refused
    EXPECT_LE(Off(Value("lambda"), 4.0L), 1e-10L); // the outer one is whole
    // And afterwards a solve runs again.
    Run(Solve("0", kSine, kDirichlet));
    EXPECT_LE(Off(Value("lambda"), 1.0L), 1e-10L);
}

TEST_F(EigenValue, SolvesInANewProject)
{
    // Nothing of a solve (the parsed second derivatives of u and v) is kept
    // for the next one: a new project with other objects of those names
    // solves afresh.
    const std::string legendre = Solve("0", "p(x) = 1 - x^2, q(x) = 0, w(x) = 1, u(x) = 1, v(x) = ln((1 + x)/(1 - x))/2",
                                       "interval = -1..1, left = limitCircle(1, 0), right = limitCircle(1, 0)");
    Run(legendre);
    RecreateProject();
    Kv().Reset();
    Declare("x = 2; lambda = 0; xs = Table; us = Table; thetas = Table; rhos = Table");
    Run(legendre);
    EXPECT_LT(std::fabs(Value("lambda")), 1e-12L);
    EXPECT_EQ(Value("x"), 2.0L);
}

} // namespace
