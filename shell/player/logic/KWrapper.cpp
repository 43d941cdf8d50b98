/*
 * Finds the application bytes in an HTML page by text markers and copies them into a new file, or
 * builds such a page. FindWrapperMarks serves both the test and the extraction. The extraction
 * checks the positions before it creates the target, and removes the page only after the target is
 * committed.
 */
#include "shell/player/logic/KWrapper.h"

#include <cstdio>
#include <memory>

#include "core/files/Utils_file.h"
#include "platform/KDownload.h"
#include "platform/KTempFiles.h"
#include "shell/player/logic/KFileHelpers.h"

namespace kv {

const std::string& WrapperClosingEnglish()
{
    static const std::string s = std::string(kWrapperClosingStart) +
                                 "This file runs only in the KIVREL environment, version 11.03 or a compatible later "
                                 "one: see <a href=\"https://www.kivrel.example/applications.html\">KIVREL "
                                 "applications</a>.";
    return s;
}

const std::string& WrapperClosingRussian()
{
    // "Этот файл работает только в среде KIVREL версии 11.03 или совместимой
    // более поздней: см. приложения KIVREL", in Windows-1251.
    static const std::string s =
        std::string(kWrapperClosingStart) +
        "\xDD\xF2\xEE\xF2 \xF4\xE0\xE9\xEB \xF0\xE0\xE1\xEE\xF2\xE0\xE5\xF2 \xF2\xEE\xEB\xFC\xEA\xEE \xE2 "
        "\xF1\xF0\xE5\xE4\xE5 KIVREL \xE2\xE5\xF0\xF1\xE8\xE8 11.03 \xE8\xEB\xE8 "
        "\xF1\xEE\xE2\xEC\xE5\xF1\xF2\xE8\xEC\xEE\xE9 \xE1\xEE\xEB\xE5\xE5 \xEF\xEE\xE7\xE4\xED\xE5\xE9: \xF1\xEC. "
        "<a href=\"https://www.kivrel.example/ru/applications.html\">"
        "\xEF\xF0\xE8\xEB\xEE\xE6\xE5\xED\xE8\xFF KIVREL</a>.";
    return s;
}

TWrapperMarks FindWrapperMarks(const std::string& page)
{
    TWrapperMarks m;
    m.opening = FindTextInFile(page, kWrapperOpening);
    // Without an opening marker the closing notices are not searched for, and their positions stay
    // 0.
    if (m.opening == 0) return m;
    m.russian = FindTextInFile(page, WrapperClosingRussian());
    m.english = FindTextInFile(page, WrapperClosingEnglish());
    return m;
}

bool IsWrappedApplication(const std::string& page)
{
    const TWrapperMarks m = FindWrapperMarks(page);
    // Tests presence only; the order of the markers is checked by ExtractWrappedApplication.
    return m.opening > 0 && m.Closing() > 0;
}

namespace {

// unique_ptr calls its deleter only for a non-null pointer, so fclose never gets null from a
// failed fopen.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

} // namespace

bool ExtractWrappedApplication(const std::string& page, const std::string& target, bool deletePage)
{
    const TWrapperMarks m = FindWrapperMarks(page);
    const int64_t s = m.opening, c = m.Closing();
    if (s == 0 || c == 0 || s >= c) return false;
    // The length of kWrapperOpening; the two must change together.
    const int64_t openingLength = 12;
    // A closing notice that begins inside the opening marker leaves no
    // application part at all.
    const int64_t count = c - s - openingLength;
    // With the opening at 101 and the closing at 613, count is 613 - 101 - 12 = 500. A count of 0
    // passes and gives an empty target.
    if (count < 0) return false;

    std::unique_ptr<std::FILE, FileCloser> in(std::fopen(OsFileName(page).c_str(), "rb"));
    // Marker positions start at 1 and file offsets at 0, hence s - 1: an opening at 101 starts the
    // copy at offset 112.
    if (!in || ::fseeko(in.get(), static_cast<off_t>(s - 1 + openingLength), SEEK_SET) != 0) return false;
    TExclusiveFile out(OsFileName(target));
    if (!out.IsOpen()) return false;
    std::string buf(size_t(1) << 16, '\0');
    int64_t left = count;
    while (left > 0) {
        const size_t want = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(buf.size())));
        const size_t got = std::fread(buf.data(), 1, want, in.get());
        // want never exceeds what is left, so a short read means a read error or a page that has
        // shrunk; the target is then not committed.
        if (got != want || !out.Write(buf.data(), got)) return false;
        left -= static_cast<int64_t>(got);
    }
    // Closed before the page is removed, since some systems refuse to delete an open file.
    in.reset();
    if (!out.Commit()) return false;
    // A failed deletion does not change the result: the application has been extracted.
    if (deletePage) RemoveFile(OsFileName(page));
    return true;
}

std::string WrapApplication(const std::string& head, const std::string& applicationBytes)
{
    return "<HTML><HEAD>" + head + kWrapperOpening + applicationBytes + WrapperClosingEnglish() + "</BODY></HTML>";
}

} // namespace kv
