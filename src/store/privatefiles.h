#pragma once

#include <QString>

// The shop's books hold members' names and telephone numbers, so nobody else on the machine may
// read them: the program's data folder is 0700 and every file it keeps there or makes from the
// books is 0600, whatever the umask. Files the operator saves where they choose (PDF, CSV, PNG)
// are not made here and follow the umask as usual.
namespace PrivateFiles {

// Takes the group's and others' permissions away from a file or folder; the owner's stay as they
// are (a write-protected file stays write-protected). False when it could not, with errno set.
bool narrow(const QString& path);
// Makes the folder with the parents it lacks, as mkpath does, and narrows the folder itself.
bool makeFolder(const QString& path);
// Creates the empty file `path` with mode 0600; an existing file is never touched. False with
// errno set when the file exists or cannot be made.
bool createEmpty(const QString& path);
// Copies `from` into the new file `to` (0600) and syncs it; an existing `to` is never touched.
// False with errno set on failure, leaving no `to` behind.
bool copy(const QString& from, const QString& to);
// A database file and the journal files SQLite keeps beside it.
void narrowDatabase(const QString& path);
// At start, on a database file: narrows it, its journal files, its copies and the files it
// replaced, the backups folder and, when `ownFolder` (the program's own data folder, not one the
// operator chose), the folder holding it.
void narrowAtStart(const QString& databasePath, bool ownFolder);

} // namespace PrivateFiles
