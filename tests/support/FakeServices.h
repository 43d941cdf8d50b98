/*
 * Each fake hands its own pointer to the matching kv setter when constructed and passes nullptr
 * when destroyed. A test sets the public fields to the wanted answers, runs the code that calls
 * the service, then reads the recorded calls from the same object. The destructor does not bring
 * back an earlier fake, so two of the same kind must not overlap in lifetime. The fields have no
 * lock.
 */
#pragma once
// Test support: fakes of the platform services that reach outside (the
// downloader, the dialogs, the desktop's program starter, the settings),
// installed for the lifetime of the object.
#include <map>
#include <string>
#include <vector>

#include "platform/KDesktop.h"
#include "platform/KDialogs.h"
#include "platform/KDownload.h"
#include "platform/KSettings.h"
#include "platform/KTempFiles.h"

namespace kvtest {

// Serves fixed bytes per address; an address without bytes fails.
class FakeDownloader : public kv::TDownloader {
public:
    FakeDownloader() { kv::SetDownloader(this); }
    ~FakeDownloader() override { kv::SetDownloader(nullptr); }
    // The address is recorded before the lookup, so failed downloads show up in requests too. The
    // limits are only kept for the test to inspect; they do not restrict what is served.
    kv::TDownloadResult Download(const std::string& address, const std::string& osFile,
                                 const kv::TDownloadLimits& limits) override
    {
        requests.push_back(address);
        lastLimits = limits;
        kv::TDownloadResult r;
        auto it = pages.find(address);
        if (it == pages.end()) {
            r.error = "not found";
            return r;
        }
        // The result turns ok only after open, write and commit have all succeeded, in that order.
        kv::TExclusiveFile f(osFile);
        if (!f.IsOpen() || !f.Write(it->second.data(), it->second.size()) || !f.Commit()) {
            r.error = "cannot write";
            return r;
        }
        r.ok = true;
        r.bytes = it->second.size();
        return r;
    }
    std::map<std::string, std::string> pages;
    std::vector<std::string> requests;
    kv::TDownloadLimits lastLimits;
};

// Answers questions and file dialogs from scripted answers.
class FakeDialogs : public kv::TDialogs {
public:
    FakeDialogs() { kv::SetDialogs(this); }
    ~FakeDialogs() override { kv::SetDialogs(nullptr); }
    bool Confirm(const std::string& text, const std::string&) override
    {
        questions.push_back(text);
        return answer;
    }
    kv::TFileDialogAnswer FileDialog(const kv::TFileDialogRequest& r) override
    {
        requests.push_back(r);
        kv::TFileDialogAnswer a = next;
        // A refused answer without a name hands back the name from the request. The change is made
        // to a copy, so next stays as the test set it.
        if (!a.accepted && a.fileName.empty()) a.fileName = r.fileName;
        return a;
    }
    // An empty chosenFolder plays a cancelled dialog; folder is overwritten even then.
    bool ChooseFolder(const std::string&, const std::string&, std::string& folder) override
    {
        folder = chosenFolder;
        return !chosenFolder.empty();
    }
    bool answer = false;
    std::vector<std::string> questions;
    std::vector<kv::TFileDialogRequest> requests;
    kv::TFileDialogAnswer next;
    std::string chosenFolder;
};

// Records the programs that would start.
class FakeDesktop : public kv::TDesktop {
public:
    FakeDesktop() { kv::SetDesktop(this); }
    ~FakeDesktop() override { kv::SetDesktop(nullptr); }
    // Records one line per call, even when startWorks is false: program "p" with arguments "x" and
    // "y z" in "/d" gives "p [x] [y z] in /d". The brackets keep an argument with spaces apart
    // from two arguments.
    bool StartProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& folder) override
    {
        std::string line = program;
        for (const auto& a : args) line += " [" + a + "]";
        if (!folder.empty()) line += " in " + folder;
        started.push_back(line);
        return startWorks;
    }
    bool startWorks = true;
    std::vector<std::string> started;
};

class FakeSettings : public kv::TSettings {
public:
    FakeSettings() { kv::SetSettings(this); }
    ~FakeSettings() override { kv::SetSettings(nullptr); }
    // The default is for missing keys only; a key stored with an empty value returns that empty
    // value.
    std::string Value(const std::string& key, const std::string& def) const override
    {
        auto it = values.find(key);
        return it == values.end() ? def : it->second;
    }
    std::map<std::string, std::string> values;
};

} // namespace kvtest
