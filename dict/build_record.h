#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The files of mkdict's own that a build leaves in its directory beside the
// sizeN.dic files, and their formats. Both are plain text, one line per
// item, each line ending with a line feed, fields separated by one space.
//
// The build record, DIR/mkdict.build, names the files that the build in
// DIR wrote and their sizes in bytes, in the order written:
//
//     mkdict build record 1
//     size2.dic 224
//     size3.dic 3330
//     ...
//     size22.dic 48
//     end
//
// The first line names the format and its version; a name is that of a
// file in DIR, without a slash or a blank; the size is decimal. A build
// installs its record with its files, as one of them: the record lists
// every file of the build but itself. Other files of a build, should there
// be any besides sizeN.dic, are listed the same way: the levels file,
// mkdict.levels (word_levels.h), of a build given levels, and the
// signatures, mkdict.signatures (signature_file.h), of every build.
//
// The journal, DIR/mkdict.journal, exists only while a build puts its files
// in place, and after a build killed while it did. It is complete before
// the first file of the build is put in place, and removed after the last.
// One line per name of DIR that the build changes, in the order changed:
//
//     mkdict journal 1
//     size2.dic size2.dic.tmp-k3j9x0 size2.dic.old-0a9zzq
//     size11.dic - size11.dic.old-pp1x2c
//     mkdict.build mkdict.build.tmp-abc123 -
//     end
//
// Each line gives the name, the new file that is renamed to it, and the
// second name of the file that the name held before the build; "-" when
// there is none. A line with no new file removes the name: its file is
// renamed to the second name. So the state of the three names tells whether
// a step is done: a new file still under its temporary name is not yet in
// place, and a removed file is under its second name.
//
// A build that fails while putting its files in place renames its journal
// to DIR/mkdict.rollback before it undoes the steps done, so that a build
// killed then is undone too. Either file in DIR means an interrupted build,
// which the next build into DIR completes, or undoes, before its own.

constexpr char BUILD_RECORD_NAME[] = "mkdict.build";
constexpr char JOURNAL_NAME[] = "mkdict.journal";
constexpr char ROLLBACK_NAME[] = "mkdict.rollback";

// Infixes of the names of files that a build makes for a while beside a
// name: NAME.tmp-XXXXXX for a new file, NAME.old-XXXXXX for a second name
// of an earlier one, XXXXXX being six of 0-9 and a-z.
constexpr char TEMPORARY_INFIX[] = ".tmp-";
constexpr char SECOND_NAME_INFIX[] = ".old-";
constexpr int SPARE_SUFFIX_LENGTH = 6;

struct RecordedFile {
    std::string name;
    std::uint64_t bytes;
};

std::string format_build_record(const std::vector<RecordedFile>& files);

// Reads `text` as a build record into `files`; false when it is none (a
// line or a name out of place, a name given twice, no end line).
bool parse_build_record(const std::string& text, std::vector<RecordedFile>& files);

struct JournalEntry {
    std::string name;
    std::string temporary; // empty: the name is removed
    std::string earlier;   // empty: the name held no file
};

std::string format_journal(const std::vector<JournalEntry>& entries);

// Reads `text` as a journal into `entries`; false when it is none. Every
// name must be one of mkdict's own (see is_own_name) and every temporary or
// second name one made beside it, so that acting on a journal touches
// nothing else.
bool parse_journal(const std::string& text, std::vector<JournalEntry>& entries);

// Ends the run with "PROGRAM: DIR: a build was interrupted while putting
// its files in place; build into DIR again\n" when `dir` holds a journal or
// a rolled-back journal: its files are then some of one build and some of
// another.
void require_whole_build(const char* program, const std::string& dir);

// Whether `name` is one that a build gives a file of its own in its
// directory: size1.dic to size64.dic, the levels (word_levels.h), the
// signatures (signature_file.h), the build record, the journal or the
// rolled-back journal. A journal names nothing else, and a build removes
// the spare names made beside these only: a new kind of file that builds
// write is added here.
bool is_own_name(const std::string& name);

// Whether `name` is a temporary or second name that a build makes beside
// one of its own names (infix `infix`, or either infix when null).
bool is_spare_name(const std::string& name, const char* infix = nullptr);
