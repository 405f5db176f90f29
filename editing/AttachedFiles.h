#pragma once
// The stored text of an entry's attached files (transactions, split transactions and
// events each keep one): every path followed by ";". Two short forms keep
// attachments working when files move together:
//   "."  a path inside the open database file's folder: "." and the rest after the
//        folder (with the database in /home/ann/Money/, /home/ann/Money/Scans/r1.pdf
//        is stored as .Scans/r1.pdf);
//   ":"  a path on the file system the program runs from (a portable installation on
//        a removable drive mounted at /media/ann/USB): ":" and the rest after that
//        mount point (:/Docs/a.pdf), read back below the mount point of this run.
//        There is no ":" form when the program's file system is the root.
// Anything else is stored as it is. Reading takes "\" as "/" (texts written on
// Windows, whose ":" form also keeps the drive's colon: "::\Docs\a.pdf") and skips
// empty pieces; a path that holds ";" cannot be stored.
//
//     const TAttachedFilesPlaces places = AttachedFilesPlaces(db.FileName());
//     std::vector<std::u16string> paths = AttachedFilesText::Read(t.files, places);
//     t.files = AttachedFilesText::Write(paths, places);
#include <cstdint>
#include <string>
#include <vector>

// Where the short forms point.
struct TAttachedFilesPlaces {
    // The open database file's folder with its final "/"; empty when no file is open.
    std::u16string databaseFolder;
    // The mount point of the program's file system without a final "/"; empty when
    // it is the root.
    std::u16string programMount;
};

// The places of this run for the database file (its full path; empty for none).
TAttachedFilesPlaces AttachedFilesPlaces(const std::u16string& databaseFile);

namespace AttachedFilesText {

// The full paths of a stored text, in order.
std::vector<std::u16string> Read(const std::u16string& text, const TAttachedFilesPlaces& places);
// The stored text of full paths; empty paths are left out.
std::u16string Write(const std::vector<std::u16string>& paths, const TAttachedFilesPlaces& places);
// One stored path to its full path, and back.
std::u16string Expand(const std::u16string& stored, const TAttachedFilesPlaces& places);
std::u16string Shorten(const std::u16string& path, const TAttachedFilesPlaces& places);
// Whether the text can hold the path (not empty, no ";").
bool Storable(const std::u16string& path);

} // namespace AttachedFilesText

// The picture of a file in the "FileIcons" set by the kind its name tells: 1 any file,
// 2 picture, 3 PDF, 4 spreadsheet, 5 document, 6 archive.
int AttachedFileIcon(const std::u16string& path);
