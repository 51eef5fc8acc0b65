#pragma once
// What an unpacker would write, read from the archive itself before any
// program runs. Each check is true only when every entry unpacks below the
// folder it is unpacked into as a plain file or folder: no absolute name
// (leading '/' or '\', a drive letter), no ".." step (either delimiter), no
// zero byte in a name, no symbolic or hard link that could lead out of the
// folder (a link could lead a later entry, or a reader of the result, out),
// no device file, FIFO or socket, and no set-user-ID or set-group-ID bit.
// Both are false as well when the archive cannot be read to its end, since
// then nobody can tell what unpacking would write.
#include <string>

namespace lumitra {

// A ZIP archive. Every directory unzip may take is checked: the one the end
// record names and, in a ZIP64 archive, the one the ZIP64 end record names,
// each found both where its record says it starts and measured back from the
// record (data in front of the archive shifts the first, not the second).
// Symbolic links are refused outright (ZIP has no hard links).
bool ZipEntriesStayInside(const std::string& aZipFn);

// A tar archive, gzip-compressed or not (ustar, GNU long names and links,
// pax path and link records). A symbolic link may point only to a relative
// place inside the folder, a hard link only to an entry name that stays
// inside.
bool TarEntriesStayInside(const std::string& aTarFn);

// One entry name as an unpacker would place it below its target folder.
bool EntryNameStaysInside(const std::string& aName);

// The same rules for what a program has already unpacked into aFolder (for
// archives we cannot read ourselves): everything below it is a plain file or
// folder without set-ID bits, or a symbolic link to a relative place without
// a ".." step. False when the folder cannot be walked.
bool UnpackedTreeStaysInside(const std::string& aFolder);

}  // namespace lumitra
