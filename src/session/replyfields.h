// The cutting of a device line into its fields: field n (from 1) between separators, the rest of a
// line from a field on, and the count of fields. Every reply parser of the session and the window
// cuts lines with these.
#pragma once

#include <string>

#include "platform/cstring.h"

namespace brelvano {

// Field n (from 1) of src between sep separators; empty when there is none. Carriage returns go,
// line feeds too unless keepLineFeeds.
CString ReplyField(CString src, int n, wchar_t sep, bool keepLineFeeds = false);
std::string ReplyFieldA(std::string src, int n, char sep, bool keepLineFeeds = false);
// Field n and everything behind it (line ends and ETX bytes dropped); empty for n <= 1 or when the
// line has fewer fields.
CString ReplyFieldsFrom(CString src, int n, wchar_t sep);
// The count of fields of src (separators + 1).
int CountReplyFields(const CString& src, wchar_t sep);
// The entry number a list line gives in a field: a whole number from 1 to bound (digits only,
// blanks around it aside); 0 for any other text ("1-2", "1.5", "", "0").
int ReplyEntryNumber(const CString& field, int bound);

}  // namespace brelvano
