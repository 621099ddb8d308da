// The user's own folder for what a write in place keeps beside the file (copies of former
// texts, new texts gathered, journals), inside the text-file layer. Another user may share
// the folder it lies in ($XDG_CACHE_HOME in /tmp), so nothing in it is taken through a
// link, and nothing that is not ours.
#pragma once

#include <sys/types.h>

#include <string>

namespace tainor::textio {

// $XDG_CACHE_HOME/tainor, else ~/.cache/tainor, made where it is missing (unless `make` is
// false: a look for what an earlier run left makes nothing). Refused when it is a symbolic
// link, not a folder, or another user's; made 0700 where it was wider. Gives a descriptor of
// it (open for reading, close-on-exec) and sets `path` to it, for messages; -1 with `reason`
// set (the system's reason or ours) when refused.
int OpenCacheFolder(std::string& path, std::string& reason, bool make = true);

// A file in that folder taken as ours: never through a link, and only a regular file of
// our own, made 0600 where it was wider. `flags` as for openat (O_CREAT | O_EXCL to make
// one); O_NOFOLLOW and O_CLOEXEC are added. -1 with errno when it is not ours (EACCES) or
// not a regular file (ELOOP for a link, EINVAL otherwise).
int OpenCacheFile(int folder, const char* name, int flags);

}  // namespace tainor::textio
