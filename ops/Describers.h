// The words of each command's answers, one describer per kind of answer; the command table
// (Catalog.cpp) names the one each command's answers read by. A describer takes an answer the
// module gave, done or refused, and returns the window's text for it (UTF-8, string table).
#pragma once

#include <string>

#include "ops/Answer.h"

namespace ops {

// "Result : Fail" and the module's reason.
std::string DescribeRefusal(const Answer& answer);

// Progress prompts, the template number, or a failure with "again" or the duplicate's number.
std::string DescribeFinger(const Answer& answer);
// "Template No : n".
std::string DescribeSlot(const Answer& answer);
// "Template No : n"; a refusal names the slot that holds the same finger.
std::string DescribeWrittenSlot(const Answer& answer);
std::string DescribeClearedCount(const Answer& answer);
std::string DescribeEmptyId(const Answer& answer);
std::string DescribeEnrollCount(const Answer& answer);
std::string DescribeTemplateStatus(const Answer& answer);
std::string DescribeBrokenTemplate(const Answer& answer);
std::string DescribeSecurityLevel(const Answer& answer);
std::string DescribeFingerTimeOut(const Answer& answer);
std::string DescribeDeviceId(const Answer& answer);
std::string DescribeFwVersion(const Answer& answer);
std::string DescribeFingerDetect(const Answer& answer);
std::string DescribeBaudRate(const Answer& answer);
std::string DescribeDuplicationCheck(const Answer& answer);
std::string DescribeOperationMode(const Answer& answer);
std::string DescribeDeviceName(const Answer& answer);
// "Result : Success".
std::string DescribeDone(const Answer& answer);
std::string DescribeCancel(const Answer& answer);
std::string DescribeVerifiedRecord(const Answer& answer);
// "downloaded, input your finger", then the verdict.
std::string DescribeIdentifiedRecords(const Answer& answer);
std::string DescribeImage(const Answer& answer);

} // namespace ops
