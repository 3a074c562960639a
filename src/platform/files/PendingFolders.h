#pragma once
// Where temporaries of PendingFile were made: a record in the user's state folder
// ($XDG_STATE_HOME/tesmira-recording/pending-folders, else ~/.local/state/...), one folder per
// line. A save killed in a folder no setting names (a Save As to a stick, an `enhance` OUT) leaves
// its temporary there; the next start of the window or the tool finds the folder in the record and
// removes what is stale in it (RemoveStalePendingFiles), then forgets the folders left without one.

#include <string>
#include <vector>

namespace tesmira::platform
{

// The record's path; empty when neither XDG_STATE_HOME nor HOME is set.
std::string PendingFolderRecordPath();

// Adds `folder` (its absolute form) to the record; a cleanup keeps it listed once.
void RecordPendingFolder(const std::string& folder);

// The folders in the record.
std::vector<std::string> RecordedPendingFolders();

// Removes the stale temporaries of every recorded folder and keeps in the record only the folders
// that still hold a temporary of ours (one still being written, or one not stale yet). Returns how
// many temporaries it removed.
int RemoveRecordedStalePendingFiles();

} // namespace tesmira::platform
