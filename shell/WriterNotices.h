#pragma once
// What the main window says when another writer of the file (another window of the
// program on it, another installation) and this window changed one entry apart, and
// when posting left due occurrences of schedules unentered for want of ids: the
// store's notices (kelbo::TCoreDB::TWriterNotice) as one message, each entry named
// as the user knows it.
#include "storage/CoreDB.h"

#include <string>
#include <vector>

class TDataBase;

// The entry as a line of a message: its kind, then its name or its date,
// description and amount.
std::u16string WriterNoticeEntryName(TDataBase& db, const kelbo::TBaseEntry& entry);
// The message for the notices, grouped by what happened (at most ten entries a
// group are named, then how many more).
std::u16string WriterNoticeText(TDataBase& db, const std::vector<kelbo::TCoreDB::TWriterNotice>& notices);
