// Addresses and web applications without windows: the HTML wrapper of an
// application, the kinds of addresses, downloads into temporary files, and
// the navigation with its confirmation of applications from the web.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/KContext.h"
#include "shell/player/logic/KAddress.h"
#include "shell/player/logic/KNavigator.h"
#include "shell/player/logic/KWrapper.h"
#include "tests/support/FakeServices.h"
#include "tests/support/FileText.h"
#include "tests/support/TempDir.h"

using namespace kv;

namespace {

namespace fs = std::filesystem;

using kvtest::FileText;
using kvtest::WriteFile;

// Counts the direct entries, folders included. A folder that does not exist makes the iterator
// throw, so a result of 0 means an existing, empty folder.
int FileCount(const std::string& folder)
{
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++n;
    return n;
}

// Gives each test a temporary folder of its own by way of TMPDIR, so that files the code leaves
// behind can be counted. Downloads are answered by the fake from its pages map and noted in its
// requests.
class AddressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Kv().Reset();
        setenv("TMPDIR", temp.Path().c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("TMPDIR");
        Kv().Reset();
    }
    // Kept apart on purpose: input files go into pages, so what FileCount finds in temp was left
    // there by the tested code.
    kvtest::TempDir temp, pages;
    kvtest::FakeDownloader web;
};

// ---------------------------------------------------------------- wrapper --

TEST_F(AddressTest, WrapperMarkersAndExtraction)
{
    // The length is given because the data contains a zero byte, at which a plain C string would
    // end: 6 bytes before the split and 5 after it make 11. The literal is split because the b of
    // "bytes" would otherwise be read as another hex digit of the escape.
    const std::string app = std::string("KVX\0\x01\xFF" "bytes", 11);
    // wrapped and extracts are separate because a page can count as wrapped and still yield no
    // application.
    struct Case {
        const char* name;
        std::string page;
        bool wrapped;
        bool extracts;
        std::string extracted;
    };
    const std::string ru = WrapperClosingRussian(), en = WrapperClosingEnglish();
    // Being wrapped needs both markers somewhere on the page; extracting also needs the notice to
    // begin after the opening marker. A Russian notice takes precedence over an English one even
    // when it comes later, so "english first, russian after" keeps the English text in the result.
    // In the overlapping case the literal already spells the first 25 characters of the notice,
    // beginning with the two dashes that end the opening marker, hence substr(25). An application
    // of no bytes still counts as extracted.
    const Case cases[] = {
        {"english notice", "<html>" + std::string(kWrapperOpening) + app + en, true, true, app},
        {"russian notice", std::string(kWrapperOpening) + app + ru + "</html>", true, true, app},
        // The application ends before the Russian notice.
        {"both notices", std::string(kWrapperOpening) + app + ru + "middle" + en, true, true, app},
        {"english first, russian after", std::string(kWrapperOpening) + app + en + "x" + ru, true, true,
         app + en + "x"},
        {"opening marker in lower case", "<kivrel><!--" + app + en, true, true, app},
        {"no closing notice", std::string(kWrapperOpening) + app, false, false, ""},
        {"no opening marker", app + en, false, false, ""},
        {"closing before opening", en + app + kWrapperOpening, true, false, ""},
        // A notice that begins inside the opening marker leaves no application.
        {"overlapping markers", "<KIVREL><!--></KIVREL></HEAD><BODY>" + en.substr(25), true, false, ""},
        {"empty application", std::string(kWrapperOpening) + en, true, true, ""},
    };
    // The number gives each case its own page and target. Extraction refuses an existing target,
    // so a shared name would make later cases fail.
    int n = 0;
    for (const Case& c : cases) {
        const std::string page = pages / ("p" + std::to_string(++n) + ".html");
        const std::string target = temp / ("t" + std::to_string(n) + ".kvx");
        WriteFile(page, c.page);
        EXPECT_EQ(IsWrappedApplication(page), c.wrapped) << c.name;
        EXPECT_EQ(ExtractWrappedApplication(page, target, false), c.extracts) << c.name;
        // A failed extraction must not leave even an empty target behind.
        EXPECT_EQ(fs::exists(target), c.extracts) << c.name;
        if (c.extracts) {
            EXPECT_EQ(FileText(target), c.extracted) << c.name;
        }
        // The last argument of the extraction was false, so the page stays even after success.
        EXPECT_TRUE(fs::exists(page)) << c.name;
    }
    EXPECT_FALSE(IsWrappedApplication(pages / "missing.html"));
}

// The refused call comes first, since the successful one deletes the page that both read. The
// argument true asks for that deletion in both calls, but it takes effect only once the
// application has been written.
TEST_F(AddressTest, ExtractionNeverOverwritesAndDeletesThePageOnlyOnSuccess)
{
    const std::string page = pages / "a.html";
    WriteFile(page, WrapApplication("", "APP"));
    WriteFile(temp / "taken.kvx", "keep");
    EXPECT_FALSE(ExtractWrappedApplication(page, temp / "taken.kvx", true));
    EXPECT_EQ(FileText(temp / "taken.kvx"), "keep");
    EXPECT_TRUE(fs::exists(page));
    EXPECT_TRUE(ExtractWrappedApplication(page, temp / "new.kvx", true));
    EXPECT_EQ(FileText(temp / "new.kvx"), "APP");
    EXPECT_FALSE(fs::exists(page));
}

// ---------------------------------------------------------- classification --

TEST_F(AddressTest, SpecialAddressesInAnyCaseChangeNothing)
{
    // A marker value: classifying a special address must leave the parameter of the running
    // application alone, even when the address has a question mark of its own, as the first one
    // does.
    Kv().Origin.UrlParameter = "before";
    const std::pair<const char*, TUrlKind> cases[] = {
        {"mailto:someone@example.org?subject=x", TUrlKind::MailTo},
        {"MailTo:x", TUrlKind::MailTo},
        {"news:comp.lang", TUrlKind::News},
        {"about:blank", TUrlKind::About},
        {"res://lib.dll/page.htm", TUrlKind::Resource},
    };
    for (const auto& [address, kind] : cases) {
        std::string result;
        EXPECT_EQ(ClassifyUrl(address, result), kind) << address;
        EXPECT_EQ(result, address);
        EXPECT_EQ(Kv().Origin.UrlParameter, "before") << address;
    }
    EXPECT_TRUE(web.requests.empty());
}

// Only the two page files exist. The other paths are judged by their names alone, while a page has
// to be opened to see whether it wraps an application.
TEST_F(AddressTest, LocalAddresses)
{
    WriteFile(pages / "plain.html", "<html>text</html>");
    WriteFile(pages / "wrapped.htm", WrapApplication("<title>x</title>", "APPBYTES"));
    struct Case {
        std::string address;
        TUrlKind kind;
        std::string result; // empty: a new temporary file
        std::string parameter;
    };
    const Case cases[] = {
        {pages / "app.KVX", TUrlKind::LocalApplication, pages / "app.KVX", ""},
        // The "?" part is no part of a local path.
        {pages / "app.kvx?size=3", TUrlKind::LocalApplication, pages / "app.kvx", "size=3"},
        {pages / "plain.html", TUrlKind::LocalPage, pages / "plain.html", ""},
        {"file://" + pages / "plain.html", TUrlKind::LocalPage, "file://" + pages / "plain.html", ""},
        {pages / "data.txt", TUrlKind::LocalFile, pages / "data.txt", ""},
        {pages / "wrapped.htm", TUrlKind::WrappedLocalPage, "", ""},
        {"file://" + pages / "wrapped.htm?a=b", TUrlKind::WrappedLocalPage, "", "a=b"},
        // A dot in a folder name is no extension.
        {pages / "v1.2/readme", TUrlKind::LocalFile, pages / "v1.2/readme", ""},
    };
    for (const Case& c : cases) {
        std::string result;
        EXPECT_EQ(ClassifyUrl(c.address, result), c.kind) << c.address;
        // Checked for every case, so it also shows that an address without a parameter clears the
        // one before: "size=3" is followed by an empty one.
        EXPECT_EQ(Kv().Origin.UrlParameter, c.parameter) << c.address;
        if (c.result.empty()) {
            // rfind with position 0 matches only at the start, so this tests the prefix: a new
            // file in the temporary folder whose name begins with a brace.
            EXPECT_EQ(result.rfind(temp.Path() + "/{", 0), 0u) << result;
            EXPECT_EQ(result.substr(result.size() - 4), ".kvx");
            EXPECT_EQ(FileText(result), "APPBYTES");
            // An application taken out of a page counts as coming from the web even if the page is
            // local. This is what makes the navigator ask before running it.
            EXPECT_TRUE(Kv().Origin.FromWeb);
            EXPECT_EQ(Kv().Origin.Origin, c.address);
            EXPECT_TRUE(fs::exists(pages / "wrapped.htm")); // the page stays
        } else {
            EXPECT_EQ(result, c.result) << c.address;
            // The last case follows two wrapped pages, so it also proves that the flag is cleared
            // and not just left at its first value.
            EXPECT_FALSE(Kv().Origin.FromWeb) << c.address;
        }
    }
    EXPECT_TRUE(web.requests.empty());
}

// For an application the whole address is requested, parameters included, since a server may use
// them; the first part of the test has no "http:" in front and is still taken as a web address.
TEST_F(AddressTest, WebApplicationsAreDownloadedWithTheirParameters)
{
    web.pages["www.example.org/apps/demo.kvx?n=7"] = "KVXDATA";
    web.pages["https://example.org/b.kvx"] = "SECURE";
    std::string result;
    EXPECT_EQ(ClassifyUrl("www.example.org/apps/demo.kvx?n=7", result), TUrlKind::WebApplication);
    EXPECT_EQ(web.requests.back(), "www.example.org/apps/demo.kvx?n=7");
    EXPECT_EQ(FileText(result), "KVXDATA");
    EXPECT_EQ(Kv().Origin.UrlParameter, "n=7");
    EXPECT_EQ(Kv().Origin.Origin, "www.example.org/apps/demo.kvx?n=7");
    EXPECT_TRUE(Kv().Origin.FromWeb);
    // "https:" is a web address too.
    EXPECT_EQ(ClassifyUrl("https://example.org/b.kvx", result), TUrlKind::WebApplication);
    EXPECT_EQ(FileText(result), "SECURE");
    // Both limits must reach the downloader, so that a slow or endless answer cannot hold up the
    // classification.
    EXPECT_EQ(web.lastLimits.timeLimitMs, kAddressDownloadTimeMs);
    EXPECT_EQ(web.lastLimits.maxBytes, kAddressDownloadBytes);
}

// Unlike an application, a page is requested without its parameters. It has to be downloaded
// before its kind is known, because only the content tells whether it wraps an application.
TEST_F(AddressTest, WebPagesAreDownloadedOnceWithoutTheirParameters)
{
    web.pages["http://example.org/wrap.html"] = WrapApplication("", "FROMPAGE");
    web.pages["http://example.org/plain.htm"] = "<html>plain</html>";
    std::string result, copy;
    EXPECT_EQ(ClassifyUrl("http://example.org/wrap.html?x=1", result, &copy), TUrlKind::WrappedWebPage);
    EXPECT_EQ(web.requests.back(), "http://example.org/wrap.html");
    EXPECT_EQ(FileText(result), "FROMPAGE");
    // No copy is handed out for a wrapped page: it was needed only for the extraction and is
    // deleted after it. The single file left is the application.
    EXPECT_TRUE(copy.empty());
    EXPECT_EQ(Kv().Origin.UrlParameter, "x=1");
    EXPECT_EQ(FileCount(temp.Path()), 1); // the downloaded page is gone
    // From here on the caller owns the extracted file; removing it lets the later count start from
    // 0.
    fs::remove(result);

    EXPECT_EQ(ClassifyUrl("http://example.org/plain.htm", result, &copy), TUrlKind::WebPage);
    EXPECT_EQ(result, "http://example.org/plain.htm");
    EXPECT_FALSE(Kv().Origin.FromWeb);
    // The copy is kept for the browser, which need not download it again.
    EXPECT_EQ(FileText(copy), "<html>plain</html>");
    fs::remove(copy);
    // Without a place for the copy the downloaded page is deleted at once. Asking for the copy
    // means taking over its deletion, as the line before does.
    EXPECT_EQ(ClassifyUrl("http://example.org/plain.htm", result), TUrlKind::WebPage);
    EXPECT_EQ(FileCount(temp.Path()), 0);

    EXPECT_EQ(ClassifyUrl("http://example.org/", result), TUrlKind::WebAddress);
    EXPECT_EQ(ClassifyUrl("ftp://example.org/notes.txt", result), TUrlKind::WebAddress);
    // One request for the wrapped page and two for the plain one. The last two addresses name
    // neither an application nor a page, so they are passed on without a download.
    EXPECT_EQ(web.requests.size(), 3u);
}

// The exception text names the step that failed, and result is already set when it is thrown: the
// full address for an application, the address without its parameter for a page.
TEST_F(AddressTest, FailedDownloadsAndExtractions)
{
    std::string result;
    try {
        ClassifyUrl("http://example.org/missing.kvx?q", result);
        // FAIL returns from the test function and throws nothing, so the handler below cannot
        // swallow it.
        FAIL() << "no exception";
    } catch (const EURLTypeAnalyzeException& e) {
        EXPECT_STREQ(e.what(), "DownloadFile");
        EXPECT_EQ(result, "http://example.org/missing.kvx?q");
    }
    try {
        ClassifyUrl("http://example.org/missing.html?q", result);
        FAIL() << "no exception";
    } catch (const EURLTypeAnalyzeException& e) {
        EXPECT_STREQ(e.what(), "DownloadFile");
        EXPECT_EQ(result, "http://example.org/missing.html");
    }
    // Both markers in the wrong order: the page is recognised as wrapped but yields no
    // application. That must be an error, not a page to show.
    web.pages["http://example.org/bad.html"] = WrapperClosingEnglish() +
                                               kWrapperOpening;
    EXPECT_THROW(ClassifyUrl("http://example.org/bad.html", result), EURLTypeAnalyzeException);
    WriteFile(pages / "bad.html", WrapperClosingEnglish() + kWrapperOpening);
    try {
        ClassifyUrl(pages / "bad.html", result);
        FAIL() << "no exception";
    } catch (const EURLTypeAnalyzeException& e) {
        EXPECT_STREQ(e.what(), "CreateKvxFromHtml");
    }
    EXPECT_EQ(FileCount(temp.Path()), 0); // nothing is left behind
}

// ------------------------------------------------------------- navigation --

struct FakeNavigationHost : TNavigatorHost {
    std::vector<std::string> log;
    std::vector<std::string> bar{"start"};
    std::string barText = "start";
    // Declining is the default, so a test has to agree explicitly before an application from the
    // web can run.
    bool confirm = false;
    // Lets a test look at the file and the context during the run; the navigator deletes temporary
    // files afterwards.
    std::function<void(const std::string&)> onRun;
    void RunApplication(const std::string& path) override
    {
        // Notes the origin as it is at the moment of the call, since that is what the started
        // application would see.
        log.push_back("run " + std::string(Kv().Origin.FromWeb ? "web " : "local ") + path);
        if (onRun) onRun(path);
    }
    bool ConfirmWebApplication(const std::string& address) override
    {
        log.push_back("ask " + address);
        return confirm;
    }
    void ShowDocument(const std::string& address, const std::string& copy) override
    {
        log.push_back("show " + address + (copy.empty() ? "" : " from copy"));
        // Read at once, because the copy is deleted when the navigation is over.
        if (!copy.empty()) shownCopy = FileText(copy);
    }
    void AddressBarAdd(const std::string& text) override
    {
        // New entries go to the front, and adding one also changes the visible text. A navigation
        // that should leave the bar's text alone has to put it back.
        bar.insert(bar.begin(), text);
        barText = text;
    }
    std::string AddressBarText() const override { return barText; }
    void SetAddressBarText(const std::string& text) override { barText = text; }
    void SetHistoryRecording(bool on) override { recording = on; }
    void AddToHistory(const std::string& address) override { log.push_back("history " + address); }
    void NavigationFailed(const std::string& address, const std::string&) override { log.push_back("failed " + address); }
    bool recording = true;
    std::string shownCopy;
};

class NavigationTest : public AddressTest {
protected:
    FakeNavigationHost host;
    // Below host for the same reason as in any such pair: it is built from the host, which must
    // already exist.
    TNavigator nav{host};
};

TEST_F(NavigationTest, AWebApplicationRunsOnlyAfterTheUserAgreed)
{
    web.pages["http://example.org/app.kvx?p=1"] = "APP";
    std::string seen;
    // The content has to be read during the run; afterwards the path leads to no file.
    host.onRun = [&](const std::string& path) { seen = FileText(path); };
    nav.NavigateUrl("http://example.org/app.kvx?p=1");
    EXPECT_EQ(host.log, (std::vector<std::string>{"ask http://example.org/app.kvx?p=1"}));
    // The download happens before the question, so declining has to delete a file that is already
    // there.
    EXPECT_EQ(FileCount(temp.Path()), 0); // the declined copy is deleted

    host.log.clear();
    host.confirm = true;
    nav.NavigateUrl("http://example.org/app.kvx?p=1");
    ASSERT_EQ(host.log.size(), 2u);
    EXPECT_EQ(host.log[1].rfind("run web " + temp.Path() + "/{", 0), 0u) << host.log[1];
    EXPECT_EQ(seen, "APP");
    EXPECT_EQ(Kv().Origin.Origin, "http://example.org/app.kvx?p=1");
    EXPECT_EQ(Kv().Origin.UrlParameter, "p=1");
    // A downloaded application has no folder of its own, in contrast to one taken from a local
    // page.
    EXPECT_TRUE(Kv().Origin.OwnFolder.empty());
    EXPECT_EQ(FileCount(temp.Path()), 0); // deleted after the run
    // The bar keeps showing what it showed; the address joins its list.
    EXPECT_EQ(host.barText, "start");
    EXPECT_EQ(host.bar[1], "http://example.org/app.kvx?p=1");
    EXPECT_TRUE(nav.NavigationExpected);
}

// The extracted application lies in the temporary folder, but the files it uses lie beside its
// page. ApplicationDir therefore has to name the page's folder before the run starts.
TEST_F(NavigationTest, AWrappedLocalPageRunsInTheFolderOfThePage)
{
    WriteFile(pages / "w.html", WrapApplication("", "LOCALAPP"));
    host.confirm = true;
    std::string dir;
    host.onRun = [&](const std::string&) { dir = Kv().ApplicationDir; };
    nav.NavigateUrl("file://" + pages / "w.html");
    ASSERT_EQ(host.log.size(), 2u);
    EXPECT_EQ(host.log[0], "ask file://" + pages / "w.html");
    EXPECT_EQ(dir, pages.Path() + "/");
    EXPECT_EQ(Kv().Origin.OwnFolder, pages.Path() + "/");
    EXPECT_TRUE(fs::exists(pages / "w.html"));
    EXPECT_EQ(FileCount(temp.Path()), 0);
}

// The exact log shows that no question came first. The file need not exist, as the fake host does
// not open it.
TEST_F(NavigationTest, LocalApplicationsRunWithoutAQuestion)
{
    nav.NavigateUrl(pages / "local.kvx");
    EXPECT_EQ(host.log, (std::vector<std::string>{"run local " + pages / "local.kvx"}));
}

// The page was downloaded to find out its kind. That copy goes to the host, so showing the page
// costs no second request, and it is deleted after use.
TEST_F(NavigationTest, AWebPageIsShownFromItsOneDownload)
{
    web.pages["http://example.org/p.html"] = "<html>page</html>";
    nav.NavigateUrl("http://example.org/p.html");
    EXPECT_EQ(host.log, (std::vector<std::string>{"show http://example.org/p.html from copy"}));
    EXPECT_EQ(host.shownCopy, "<html>page</html>");
    EXPECT_EQ(web.requests.size(), 1u);
    EXPECT_EQ(host.barText, "http://example.org/p.html");
    EXPECT_TRUE(host.recording);
    EXPECT_EQ(FileCount(temp.Path()), 0);
    // The browser's event for that navigation is not classified again.
    std::string copy;
    // The answer false lets the browser go on. The address is announced because the navigator
    // itself opened it, so it must not be downloaded and classified a second time; the unchanged
    // request count confirms this.
    EXPECT_FALSE(nav.BeforeNavigate("http://example.org/p.html", true, copy));
    EXPECT_EQ(web.requests.size(), 1u);
    EXPECT_TRUE(nav.NavigationExpected);
}

// After the failure the browser may still announce the same address, and that event must be
// cancelled. The mark is used up by one event: the first BeforeNavigate answers true, the next one
// false again.
TEST_F(NavigationTest, AFailedApplicationDownloadCancelsTheNextNavigationOnce)
{
    web.pages["http://example.org/other.htm"] = "<html></html>";
    nav.NavigateUrl("http://example.org/gone.kvx");
    EXPECT_EQ(host.log, (std::vector<std::string>{"failed http://example.org/gone.kvx"}));
    EXPECT_FALSE(host.recording);
    std::string copy;
    EXPECT_TRUE(nav.BeforeNavigate("http://example.org/gone.kvx", true, copy));
    EXPECT_FALSE(nav.BeforeNavigate("http://example.org/other.htm", true, copy));
    // The page was let through, so its downloaded copy now belongs to the caller.
    fs::remove(copy);
}

// Goes through the answers of BeforeNavigate for links followed in the browser: true cancels the
// navigation, false lets it continue, and recording tells whether the history should take it.
TEST_F(NavigationTest, LinksThatTheBrowserFollows)
{
    web.pages["http://example.org/next.html"] = "<html>next</html>";
    web.pages["http://example.org/app.kvx"] = "APP";
    std::string copy;
    // A page: the browser goes on with the downloaded copy, and records it.
    EXPECT_FALSE(nav.BeforeNavigate("http://example.org/next.html", true, copy));
    EXPECT_EQ(FileText(copy), "<html>next</html>");
    fs::remove(copy);
    EXPECT_TRUE(host.recording);
    EXPECT_EQ(host.log.back(), "history http://example.org/next.html");
    // An inner frame is left alone.
    EXPECT_FALSE(nav.BeforeNavigate("http://example.org/app.kvx", false, copy));
    EXPECT_EQ(web.requests.size(), 1u);
    // An application: asked, declined, the navigation cancelled.
    EXPECT_TRUE(nav.BeforeNavigate("http://example.org/app.kvx", true, copy));
    // The question is the entry before the last, because one more entry follows it. The host
    // declines by default, so no run is logged.
    EXPECT_EQ(host.log[host.log.size() - 2], "ask http://example.org/app.kvx");
    EXPECT_FALSE(host.recording);
    EXPECT_EQ(FileCount(temp.Path()), 0);
    // A mail address: the browser goes on, nothing is recorded.
    EXPECT_FALSE(nav.BeforeNavigate("mailto:x@example.org", true, copy));
    EXPECT_FALSE(host.recording);
}

TEST(PageHistory, BackForwardAndNewPages)
{
    TPageHistory h;
    for (const char* a : {"A", "B", "C"}) h.Push(a);
    // Step only tells the address and does not move: the index stays at C, so the same step in the
    // next line gives B again.
    EXPECT_EQ(h.Step(-1), "B");
    h.Push(h.Step(-1)); // showing B again only moves the index
    EXPECT_EQ(h.Index(), 1);
    EXPECT_EQ(h.Count(), 3);
    EXPECT_EQ(h.Step(1), "C");
    // The index is at B, so everything after it goes before D is added: A, B, C becomes A, B, D
    // and the count stays 3.
    h.Push("D"); // drops C
    EXPECT_EQ(h.Count(), 3);
    EXPECT_EQ(h.At(2), "D");
    h.Push("a"); // any case of letters
    EXPECT_EQ(h.Index(), 0);
    EXPECT_EQ(h.Count(), 3);
    // A step beyond the list gives an empty address instead of an error.
    EXPECT_EQ(h.Step(5), "");
    h.SetRecording(false);
    // Switching off lasts for one page: E is left out, and this Push switches recording on again.
    h.Push("E");
    EXPECT_EQ(h.Count(), 3);
    EXPECT_TRUE(h.Recording());
}

TEST(PageFolder, FolderOfALocalPage)
{
    EXPECT_EQ(PageFolder("file:///home/u/p.html?x"), "/home/u/");
    EXPECT_EQ(PageFolder("/home/u/p.html"), "/home/u/");
    EXPECT_EQ(PageFolder("C:\\web\\p.htm"), "C:\\web\\");
    EXPECT_EQ(PageFolder("p.htm"), "");
}

} // namespace
