/*
 * Turns an entry's attached-files text into full paths and back, and picks an icon number from a
 * file's extension. AttachedFilesPlaces finds the database folder and the program's mount point
 * once. Read splits the text on ";" and expands each piece. Write shortens each path and joins
 * them.
 */
#include "editing/AttachedFiles.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Text.h"

namespace {

bool StartsWith(const std::u16string& text, const std::u16string& prefix)
{
    // An empty prefix matches nothing, so an empty databaseFolder never gives the "." form.
    return !prefix.empty() && text.starts_with(prefix);
}

std::u16string WithoutLeadingSlashes(std::u16string text)
{
    size_t n = 0;
    while (n < text.size() && text[n] == u'/')
        ++n;
    return text.substr(n);
}

} // namespace

TAttachedFilesPlaces AttachedFilesPlaces(const std::u16string& databaseFile)
{
    TAttachedFilesPlaces places;
    const std::u16string file = rtl::NormalizeSeparators(databaseFile);
    const size_t slash = file.rfind(u'/');
    // A file name without any "/" leaves databaseFolder empty.
    if (slash != std::u16string::npos)
        places.databaseFolder = file.substr(0, slash + 1);
    std::u16string mount = rtl::FromPath(rtl::MountPointOf(rtl::ExecutablePath()));
    // Trailing slashes go, so a root mount "/" ends empty and Shorten then makes no ":" form.
    while (!mount.empty() && mount.back() == u'/')
        mount.pop_back();
    places.programMount = mount;
    return places;
}

namespace AttachedFilesText {

std::u16string Expand(const std::u16string& stored, const TAttachedFilesPlaces& places)
{
    const std::u16string path = rtl::NormalizeSeparators(stored);
    if (path.empty())
        return path;
    // With the folder /data/Money/, ".Scans/r1.pdf" gives /data/Money/Scans/r1.pdf. Slashes after
    // the marker are dropped so that the folder's own "/" is not doubled.
    if (path[0] == u'.') {
        // Without a database file there is no folder: the bare rest.
        const std::u16string rest = path.substr(1);
        return places.databaseFolder.empty() ? rest : places.databaseFolder + WithoutLeadingSlashes(rest);
    }
    if (path[0] == u':') {
        std::u16string rest = path.substr(1);
        // The Windows form keeps the drive's colon after the marker.
        if (!rest.empty() && rest[0] == u':')
            rest.erase(0, 1);
        // ":/Docs/a.pdf" under the mount /media/usb gives /media/usb/Docs/a.pdf.
        return places.programMount + u"/" + WithoutLeadingSlashes(rest);
    }
    return path;
}

std::u16string Shorten(const std::u16string& path, const TAttachedFilesPlaces& places)
{
    // The database folder is tried first, so a path under both places takes the "." form.
    if (StartsWith(path, places.databaseFolder))
        return u"." + path.substr(places.databaseFolder.size());
    if (!places.programMount.empty() && StartsWith(path, places.programMount + u"/"))
        return u":" + path.substr(places.programMount.size());
    return path;
}

std::vector<std::u16string> Read(const std::u16string& text, const TAttachedFilesPlaces& places)
{
    std::vector<std::u16string> paths;
    std::u16string piece;
    // The loop runs one step past the end, so the last piece is taken even without a closing ";".
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == u';') {
            if (!piece.empty())
                paths.push_back(Expand(piece, places));
            piece.clear();
        } else {
            piece += text[i];
        }
    }
    return paths;
}

std::u16string Write(const std::vector<std::u16string>& paths, const TAttachedFilesPlaces& places)
{
    std::u16string text;
    for (const std::u16string& path : paths)
        if (!path.empty())
            text += Shorten(path, places) + u";";
    return text;
}

bool Storable(const std::u16string& path) { return !path.empty() && path.find(u';') == std::u16string::npos; }

} // namespace AttachedFilesText

int AttachedFileIcon(const std::u16string& path)
{
    // Upper-cased, so "Photo.jpg" and "PHOTO.JPG" match alike. Only the part after the last dot
    // counts ("b.tar.gz" is an archive by "GZ"), and a name with no dot gives 1.
    const std::u16string name = rtl::ToUpper(rtl::FileNameOf(rtl::NormalizeSeparators(path)));
    const size_t dot = name.rfind(u'.');
    const std::u16string ext = dot == std::u16string::npos ? u"" : name.substr(dot + 1);
    auto any = [&ext](std::initializer_list<const char16_t*> list) {
        for (const char16_t* e : list)
            if (ext == e)
                return true;
        return false;
    };
    if (any({u"PNG", u"JPG", u"JPEG", u"GIF", u"BMP", u"TIF", u"TIFF", u"WEBP", u"SVG", u"HEIC"}))
        return 2;
    if (ext == u"PDF")
        return 3;
    if (any({u"XLS", u"XLSX", u"ODS", u"CSV"}))
        return 4;
    if (any({u"DOC", u"DOCX", u"ODT", u"TXT", u"RTF"}))
        return 5;
    if (any({u"ZIP", u"7Z", u"RAR", u"GZ", u"TAR", u"XZ", u"BZ2"}))
        return 6;
    return 1;
}
