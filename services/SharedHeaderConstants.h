#pragma once
// Text constants shared by every module: the markup around the lines of the HTML
// log and the names of the settings keys that several windows and services read
// and write. A name ending in "_" is a prefix to which a column id is appended.
#include <string>

// Log line openers by level, and the closer of every line.
inline const std::u16string kLogOpenYellow = u"<font color=\"#ffff00\"><b>";   // level 2
inline const std::u16string kLogOpenRed = u"<font color=\"#ff0000\"><b>";      // level 3
inline const std::u16string kLogOpenDarkGrey = u"<font color=\"#4f4f4f\"><b>"; // level 1
inline const std::u16string kLogOpenGrey = u"<font color=\"#8f8f8f\"><b>";     // level 0
inline const std::u16string kLogOpenWhite = u"<font color=\"#ffffff\"><b>";    // any other level
inline const std::u16string kLogClose = u"</b></font><br>";

// Window size: "Main" for the main window, each resizable dialog its own section.
inline const std::u16string kKeyWindowWidth = u"WindowWidth";
inline const std::u16string kKeyWindowHeight = u"WindowHeight";
inline const std::u16string kKeyWindowMaximized = u"WindowMaximized";
// Column layouts of the lists (prefixes for the column id).
inline const std::u16string kKeyShowColumns = u"ShowColumns_";
inline const std::u16string kKeyColumnsOrder = u"ColumnsOrder_";
// Sorting of the page lists, in the list's section followed by "_" and the database id.
inline const std::u16string kKeySortIndex = u"SortIndex";
inline const std::u16string kKeySortOrder = u"SortOrder";
// "Main": 1 until the program has been started once.
inline const std::u16string kKeyFirstLaunch = u"FirstLaunch";
inline const std::u16string kKeyColumnWidth = u"ColumnWidth_";
// Sections named by the database id.
inline const std::u16string kKeyDropboxFileRev = u"DropboxFileRev";
inline const std::u16string kKeyLastSyncDate = u"LastSyncDate";
inline const std::u16string kKeyAutomaticExRateUpdate = u"AutomaticExRateUpdate";
// Cloud synchronisation: the account in "Main", the service's timestamp per database.
inline const std::u16string kKeySyncAccount = u"Sync_Account";
inline const std::u16string kKeySyncToken = u"Sync_Token";
inline const std::u16string kKeySyncTimestamp = u"Sync_Timestamp";
