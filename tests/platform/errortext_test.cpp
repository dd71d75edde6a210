// Tests of SystemErrorText: the system's text of an error code, and the answer for one it lacks.
#include "platform/errortext.h"

#include "platform/winerror.h"

#include <gtest/gtest.h>

namespace {

// Each case pairs a code with its exact expected text, including the trailing CR LF. Codes the
// system lacks, here the largest 32-bit value and 12345, must come back as "Unknown error (n)."
// with n in unsigned decimal, so 4294967295 must not print as a negative number.
TEST(SystemErrorText, KnownCodesGiveTheSystemsTextAndOthersSaySo) {
  struct Case {
    DWORD code;
    const wchar_t* text;
  };
  const Case cases[] = {
      {ERROR_SUCCESS, L"The operation completed successfully.\r\n"},
      {ERROR_FILE_NOT_FOUND, L"The system cannot find the file specified.\r\n"},
      {ERROR_ACCESS_DENIED, L"Access is denied.\r\n"},
      {ERROR_INVALID_HANDLE, L"The handle is invalid.\r\n"},
      {ERROR_GEN_FAILURE, L"A device attached to the system is not functioning.\r\n"},
      {ERROR_INVALID_PARAMETER, L"The parameter is incorrect.\r\n"},
      {ERROR_NO_MORE_ITEMS, L"No more data is available.\r\n"},
      {ERROR_TIMEOUT, L"This operation returned because the timeout period expired.\r\n"},
      {4294967295u, L"Unknown error (4294967295).\r\n"},
      {12345, L"Unknown error (12345).\r\n"},
  };
  // Streaming the code after the check labels any failure with the case that broke.
  for (const Case& c : cases) EXPECT_EQ(platform::SystemErrorText(c.code), CString(c.text)) << c.code;
}

}  // namespace
