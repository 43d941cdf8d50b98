#pragma once
// The Qt implementation of the windowing services (platform/KPlatform.h),
// and the edge between program strings and Qt text that every Qt part of
// the system uses.
#include <QString>

#include <string>
#include <vector>

#include "platform/KPlatform.h"

namespace kv {

// A program string (single-byte, code page of the UI language) as Qt text.
QString ToQt(const std::string& text);
// The same in the code page of a given language (1 Russian: Windows-1251).
QString ToQtIn(const std::string& text, int language);
std::string FromQt(const QString& text);

// Dialog answers for tests and unattended runs: when set (environment
// KIVREL_AUTO_DIALOGS=1, or SetAutoDialogs), message boxes and error
// windows are not waited for; their texts go to standard error and to the
// log that tests read.
bool AutoDialogs();
void SetAutoDialogs(bool on);
std::vector<std::string>& DialogLog();
void LogDialog(const std::string& utf8);

// Message boxes and message processing through Qt.
class TQtPlatform : public TPlatform {
public:
    void ShowMessage(const std::string& text, const std::string& caption) override;
    void ProcessMessages() override;
    // The primary screen's available geometry.
    void WorkAreaEdges(int& left, int& top, int& right, int& bottom) override;
    void ScreenSize(int& width, int& height) override;
};

} // namespace kv
