#ifndef BRENVO_CORE_UNNAMED_FILE_H_
#define BRENVO_CORE_UNNAMED_FILE_H_

// A file written before it has a name (O_TMPFILE where the file system has it): nobody sees
// it until it is named, and a process killed before that leaves nothing behind, not even a
// temporary name to sweep. The building block of the writers of whole files.

namespace brenvo {

// A new file without a name in `directory` (relative to the open directory `dir_fd`, or
// AT_FDCWD), open for writing; -1 (errno set) when the file system or the kernel cannot make
// one (then a temporary name has to do).
int OpenUnnamedFile(int dir_fd, const char* directory);

// Gives the unnamed file `fd` the name `name` (relative to `dir_fd`, in the directory the
// file was opened in). Never replaces: an existing name fails with errno EEXIST.
bool NameUnnamedFile(int fd, int dir_fd, const char* name);

// Whether an errno of OpenUnnamedFile or NameUnnamedFile means "not here, use a temporary
// name" rather than a failure of the write itself.
bool UnnamedFilesUnavailable(int error);

// Writes all of `size` bytes, through interrupted and short writes.
bool WriteAllBytes(int fd, const char* data, unsigned long size);

}  // namespace brenvo

#endif  // BRENVO_CORE_UNNAMED_FILE_H_
