/*
 * Ends a refused save by throwing.
 */
#include "SaveRefusal.h"

#include "../base/Error.h"

namespace profile {

// Unwinding destroys SaveProfileValues' OwnFile, which still owns a just-made file.
void RefuseWrite(const std::string& path) { throw base::Error("Unable to write to " + path); }

}  // namespace profile
