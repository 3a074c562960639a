#pragma once
// Whether a file a child program wrote may have been cut short by the system without the program
// saying so: some programs (the MP3 converter among them) take a failed write for a finished one and
// end as if they had written everything.

#include <string>

namespace tesmira::platform
{

// ENOSPC when the file system of `path` has almost no room left (less than a write of such a program
// needs), EFBIG when the file has reached the size limit (RLIMIT_FSIZE) that this process and its
// children have; 0 when neither holds or `path` cannot be looked at.
int WhyWrittenFileMayBeCut(const std::string& path);

} // namespace tesmira::platform
