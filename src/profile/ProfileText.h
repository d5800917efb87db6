// A profile file's new bytes, made from its old ones without the system's
// profile functions: those rewrite every line through Unicode, and a line
// holding bytes the code page cannot spell comes back changed although no
// value of it was written. Here only the lines of the values written change;
// a key or a section that is missing is added where a profile write adds it,
// and every other byte stays as it was.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ProfileValue.h"

namespace profile {

// The bytes of `fileBytes` with `values` set in `section`, in their order,
// so that the profile functions read each value back as its profile write
// would give it, and every other section and key as before. A key found in
// the section keeps its line, its spelling and the blanks around its value;
// a new key goes after the section's last line that is not blank, in the
// file's own line ending; a new section goes at the end of the file.
//
// Nothing when the file is of a shape that the system's profile functions
// may read otherwise than this edit does (UTF-16, a UTF-8 mark, a lone CR,
// a section line in doubt, a key without '=', ...): the caller then writes
// through the profile functions. `codePage` is the one the file is read in;
// only its lead bytes matter, as a lead byte takes the next byte with it.
std::optional<std::string> WithValuesSet(std::string_view fileBytes, const char* section,
                                         const std::vector<ProfileValue>& values, UINT codePage = CP_ACP);

}  // namespace profile
