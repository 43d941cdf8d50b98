// The trust of a run: an untrusted run (an application from the web) may not
// reach outside the program. The table lists every node that asks the one
// check first, with a statement that makes it reach outside.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/KContext.h"
#include "core/KTrust.h"
#include "core/objects/KModule.h"
#include "core/parse/KExec.h"
#include "core/parse/KNewSynt.h"
#include "tests/support/TempDir.h"

using namespace kv;

namespace {

namespace fs = std::filesystem;

class TrustTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RecreateProject();
        Kv().Reset();
        ASSERT_TRUE(InitGrammar(std::string(KV_BIN_DIR) + "/Kivrel.syn"));
        // The temporary folder of the run is a folder of the test.
        setenv("TMPDIR", temp.Path().c_str(), 1);
        Kv().ApplicationDir = app.Path() + "/";
    }
    void TearDown() override
    {
        unsetenv("TMPDIR");
        Kv().Reset();
        RecreateProject();
    }
    // Runs text; the error code, 0 without one.
    int Run(const std::string& text)
    {
        ExecuteText(text);
        return Kv().Err.ErrorPos > 0 ? Kv().Err.ErrorCode : 0;
    }
    kvtest::TempDir temp, app, elsewhere;
};

// Every node that reaches outside: a statement of it that does.
struct TOutsideNode {
    const char* node;
    const char* statement; // "%" stands for a folder outside the allowed ones
};
const TOutsideNode kOutsideNodes[] = {
    {"TCopyToFileCmd (save ... to)", "save main to '%/out.kvx'"},
};

std::string Fill(const std::string& statement, const std::string& folder)
{
    std::string s = statement;
    const size_t at = s.find('%');
    if (at != std::string::npos) s.replace(at, 1, folder);
    return s;
}

TEST_F(TrustTest, UntrustedRunsAreRefusedByEveryOutsideNode)
{
    for (const TOutsideNode& n : kOutsideNodes) {
        const std::string text = Fill(n.statement, elsewhere.Path());
        Kv().Origin.Untrusted = true;
        EXPECT_EQ(Run(text), kErrNotAllowedFromWeb) << n.node;
        EXPECT_FALSE(fs::exists(elsewhere / "out.kvx")) << n.node;
        // The same statement in a trusted run acts.
        Kv().Origin.Untrusted = false;
        EXPECT_EQ(Run(text), 0) << n.node;
        EXPECT_TRUE(fs::exists(elsewhere / "out.kvx")) << n.node;
        fs::remove(elsewhere / "out.kvx");
    }
}

TEST_F(TrustTest, TheMessageSaysWhy)
{
    Kv().Origin.Untrusted = true;
    ASSERT_EQ(Run("save main to '" + elsewhere / "x.kvx'"), kErrNotAllowedFromWeb);
    ExecuteText("x = 1"); // clears the error
    Kv().Origin.Untrusted = true;
    ExecuteText("try save main to '" + elsewhere / "x.kvx' onException raise(errorMessage()) _try");
    EXPECT_EQ(Kv().Err.UserErrorMessage, "This operation is not allowed for an application from the web");
}

TEST_F(TrustTest, WritesIntoTheTemporaryFolderAndTheOwnFolderStayAllowed)
{
    TRunOrigin& o = Kv().Origin;
    o.Untrusted = true;
    EXPECT_EQ(Run("save main to '" + temp / "copy.kvx'"), 0);
    EXPECT_TRUE(fs::exists(temp / "copy.kvx"));
    EXPECT_EQ(Run("save main to '" + app / "copy.kvx'"), kErrNotAllowedFromWeb);
    o.OwnFolder = app.Path() + "/";
    EXPECT_EQ(Run("save main to '" + app / "copy.kvx'"), 0);
    // A relative name lies in the application folder.
    EXPECT_EQ(Run("save main to 'rel.kvx'"), 0);
    EXPECT_TRUE(fs::exists(app / "rel.kvx"));
}

TEST_F(TrustTest, PathsAreResolvedBeforeTheyAreCompared)
{
    Kv().Origin.Untrusted = true;
    // ".." out of the temporary folder.
    EXPECT_FALSE(OutsideAccessAllowed(TOutsideAccess::WriteFile, temp.Path() + "/../escape.kvx"));
    // A link inside the temporary folder that points elsewhere.
    fs::create_symlink(elsewhere.Path(), temp / "link");
    EXPECT_FALSE(OutsideAccessAllowed(TOutsideAccess::WriteFile, temp / "link/x.kvx"));
    std::ofstream(elsewhere / "target") << "x";
    fs::create_symlink(elsewhere / "target", temp / "file-link");
    EXPECT_FALSE(OutsideAccessAllowed(TOutsideAccess::WriteFile, temp / "file-link"));
    // A folder whose name only begins like the temporary folder's.
    EXPECT_FALSE(OutsideAccessAllowed(TOutsideAccess::WriteFile, temp.Path() + "x/file"));
    // The temporary folder itself is no file inside it.
    EXPECT_FALSE(OutsideAccessAllowed(TOutsideAccess::DeleteFile, temp.Path()));
    EXPECT_TRUE(OutsideAccessAllowed(TOutsideAccess::Download, temp / "sub/new.kvx"));
}

TEST_F(TrustTest, WhatNeedsNoPathIsRefusedOutrightAndTrustedRunsMayAll)
{
    Kv().Origin.Untrusted = true;
    for (TOutsideAccess a : {TOutsideAccess::Library, TOutsideAccess::Program, TOutsideAccess::Registry,
                             TOutsideAccess::Port})
        EXPECT_FALSE(OutsideAccessAllowed(a, temp / "x"));
    Kv().Origin.Untrusted = false;
    for (TOutsideAccess a : {TOutsideAccess::Library, TOutsideAccess::Program, TOutsideAccess::Registry,
                             TOutsideAccess::Port, TOutsideAccess::WriteFile})
        EXPECT_TRUE(OutsideAccessAllowed(a, elsewhere / "x"));
}

TEST_F(TrustTest, ReadingStaysAllowed)
{
    Kv().Origin.Untrusted = true;
    ASSERT_EQ(Run("save main to '" + temp / "lib.kvx'"), 0);
    EXPECT_EQ(Run("import from '" + temp / "lib.kvx'"), 0);
}

TEST_F(TrustTest, AResetTrustsAgain)
{
    Kv().Origin.Untrusted = true;
    Kv().Reset();
    EXPECT_FALSE(Kv().Origin.Untrusted);
}

} // namespace
