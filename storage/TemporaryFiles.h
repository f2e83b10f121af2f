#pragma once
// The hidden temporary files that atomic writes fill before they take the target's name:
// ".NAME.tavrel-PID-XXXXXX" beside the target. Not one is left behind for good: a signal that
// ends the program removes those being written (the handler below), and a file whose writer
// died without a word (a crash, SIGKILL) is removed by the next write to its folder.
#include <string>

#include "Outcome.h"

// The temporary file made for a target, open for writing; failed when it could not be made.
struct TemporaryFile : Outcome {
    TemporaryFile() = default;
    int fd = -1;
    std::string path;
};
// Makes and opens the temporary file for `target` in `folder` (mkstemp), registered for removal
// on the ending signals from the moment it exists.
TemporaryFile CreateTemporaryFile(const std::string& folder, const std::string& targetName);
// The temporary file is finished with (renamed or removed): no longer removed on a signal.
void ForgetTemporaryFile(const std::string& temp);

// Removes every temporary file being written; async-signal-safe, for a signal handler.
void RemoveUnfinishedFiles();
// SIGINT, SIGTERM and SIGHUP end the program as they would, after RemoveUnfinishedFiles; SIGXFSZ
// is ignored, so that a write beyond the file-size limit fails with EFBIG and is reported.
void RemoveUnfinishedFilesOnEndingSignals();
// The same for one signal, from a program's own handler: removes the files, then ends the program
// by the signal's default action.
[[noreturn]] void EndByDefaultAction(int signal);

// Removes temporary files of this naming in folder whose writing process is gone (a crash): only
// regular files of this user, untouched for a minute. Returns how many were removed.
int RemoveStaleTemporaryFiles(const std::string& folder);
