// The one replaceable way the protocol layer shows a message to the user.
#pragma once

#include <functional>
#include <string>

// Message box flags as the texts' callers name them.
constexpr unsigned MB_OK = 0x00;
constexpr unsigned MB_YESNO = 0x04; // a question: the answer is IDYES or IDNO
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONWARNING = 0x30;
constexpr unsigned MB_ICONEXCLAMATION = 0x30;
constexpr unsigned MB_ICONINFORMATION = 0x40;

using MessageReporter =
    std::function<void(const std::string& text, const std::string& caption, unsigned flags)>;

// Replaces the reporter (nullptr restores the default, which writes to standard error).
// The reporter may be called from any thread and blocks its caller until answered.
void SetMessageReporter(MessageReporter reporter);

void ReportMessage(const std::string& text, const std::string& caption, unsigned flags);
