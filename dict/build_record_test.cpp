/*
 * Checks the record and journal formats in both directions, and the rules for file names. The
 * round-trip tests compare with text spelled out in full, so a writer and a parser changed in the
 * same way still fail here. The refusal tests and the name test run through tables; SCOPED_TRACE
 * adds the name of the case to a failure, and EXPECT lets the loop go on to the cases after it.
 */
#include "dict/build_record.h"

#include <gtest/gtest.h>

namespace {

TEST(BuildRecord, ReadsWhatItWritesAndTheFormatAsDocumented)
{
    // The sizes include both ends of the range, 0 and the largest 64-bit value. A record asks only
    // for a plain name, so words.idx is accepted although it is not of the sizeN.dic form.
    const std::vector<RecordedFile> files = {
        {"size2.dic", 224}, {"size3.dic", 0}, {"words.idx", 18446744073709551615u}};
    const std::string text = "mkdict build record 1\n"
                             "size2.dic 224\n"
                             "size3.dic 0\n"
                             "words.idx 18446744073709551615\n"
                             "end\n";
    EXPECT_EQ(text, format_build_record(files));
    std::vector<RecordedFile> read;
    ASSERT_TRUE(parse_build_record(text, read));
    // ASSERT rather than EXPECT: the loop below indexes `read` by the size of `files` and would
    // run past its end if entries were lost.
    ASSERT_EQ(files.size(), read.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(files[i].name, read[i].name);
        EXPECT_EQ(files[i].bytes, read[i].bytes);
    }
    // `read` still holds three files at this point, so the empty result also shows that the parser
    // clears what it is given.
    EXPECT_TRUE(parse_build_record("mkdict build record 1\nend\n", read));
    EXPECT_TRUE(read.empty());
}

struct TextCase {
    const char* name;
    const char* text;
};

// The cases fail at different steps. A missing last line feed stops split_lines(); a CR stays
// attached to the first line, which then differs from the header; an "end" in the middle is read
// as an item with one field instead of two; two blanks make three fields.
const TextCase NOT_RECORDS[] = {
    {"empty", ""},
    {"no end line", "mkdict build record 1\nsize2.dic 4\n"},
    {"cut in the end line", "mkdict build record 1\nsize2.dic 4\nen"},
    {"no line feed after the end", "mkdict build record 1\nend"},
    {"another version", "mkdict build record 2\nend\n"},
    {"a journal", "mkdict journal 1\nend\n"},
    {"line after the end", "mkdict build record 1\nend\nsize2.dic 4\nend\n"},
    {"name twice", "mkdict build record 1\nsize2.dic 4\nsize2.dic 4\nend\n"},
    {"name with a slash", "mkdict build record 1\n../size2.dic 4\nend\n"},
    {"dot dot", "mkdict build record 1\n.. 4\nend\n"},
    {"no size", "mkdict build record 1\nsize2.dic\nend\n"},
    {"two blanks", "mkdict build record 1\nsize2.dic  4\nend\n"},
    {"signed size", "mkdict build record 1\nsize2.dic +4\nend\n"},
    {"leading zero", "mkdict build record 1\nsize2.dic 04\nend\n"},
    {"size past 64 bits", "mkdict build record 1\nsize2.dic 18446744073709551616\nend\n"},
    {"CR line end", "mkdict build record 1\r\nend\r\n"},
};

TEST(BuildRecord, RefusesAnythingElse)
{
    for (const TextCase& c : NOT_RECORDS) {
        SCOPED_TRACE(c.name);
        std::vector<RecordedFile> files;
        EXPECT_FALSE(parse_build_record(c.text, files));
    }
}

TEST(Journal, ReadsWhatItWritesAndTheFormatAsDocumented)
{
    // One entry for each shape of line: a file replaced, a name removed, and a name that held no
    // file before. The empty strings are written as "-" and must come back empty.
    const std::vector<JournalEntry> entries = {
        {"size2.dic", "size2.dic.tmp-k3j9x0", "size2.dic.old-0a9zzq"},
        {"size11.dic", "", "size11.dic.old-pp1x2c"},
        {"mkdict.build", "mkdict.build.tmp-abc123", ""},
    };
    const std::string text = "mkdict journal 1\n"
                             "size2.dic size2.dic.tmp-k3j9x0 size2.dic.old-0a9zzq\n"
                             "size11.dic - size11.dic.old-pp1x2c\n"
                             "mkdict.build mkdict.build.tmp-abc123 -\n"
                             "end\n";
    EXPECT_EQ(text, format_journal(entries));
    std::vector<JournalEntry> read;
    ASSERT_TRUE(parse_journal(text, read));
    ASSERT_EQ(entries.size(), read.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].name, read[i].name);
        EXPECT_EQ(entries[i].temporary, read[i].temporary);
        EXPECT_EQ(entries[i].earlier, read[i].earlier);
    }
}

// A journal is acted on by renaming and removing what it names: it may
// name nothing but mkdict's own files.
const TextCase NOT_JOURNALS[] = {
    {"no end line", "mkdict journal 1\nsize2.dic size2.dic.tmp-k3j9x0 -\n"},
    {"a record", "mkdict build record 1\nend\n"},
    {"a name not mkdict's", "mkdict journal 1\nwords.txt words.txt.tmp-k3j9x0 -\nend\n"},
    {"a path", "mkdict journal 1\nd/size2.dic d/size2.dic.tmp-k3j9x0 -\nend\n"},
    {"another file's temporary", "mkdict journal 1\nsize2.dic size3.dic.tmp-k3j9x0 -\nend\n"},
    {"a temporary that is a second name", "mkdict journal 1\nsize2.dic size2.dic.old-k3j9x0 -\nend\n"},
    {"a second name that is a temporary", "mkdict journal 1\nsize2.dic - size2.dic.tmp-k3j9x0\nend\n"},
    {"a short suffix", "mkdict journal 1\nsize2.dic size2.dic.tmp-k3j9x -\nend\n"},
    {"an upper-case suffix", "mkdict journal 1\nsize2.dic size2.dic.tmp-K3j9x0 -\nend\n"},
    {"nothing to do", "mkdict journal 1\nsize2.dic - -\nend\n"},
    {"a name twice",
     "mkdict journal 1\nsize2.dic - size2.dic.old-k3j9x0\nsize2.dic - size2.dic.old-k3j9x1\nend\n"},
    {"two fields", "mkdict journal 1\nsize2.dic size2.dic.tmp-k3j9x0\nend\n"},
};

// In "a name twice" the two second names differ, so only the repeated first field is at fault. The
// short suffix fails because the infix is looked for at a fixed distance from the end: with five
// characters after it, the text compared with ".tmp-" is "c.tmp".
TEST(Journal, RefusesAnythingElse)
{
    for (const TextCase& c : NOT_JOURNALS) {
        SCOPED_TRACE(c.name);
        std::vector<JournalEntry> entries;
        EXPECT_FALSE(parse_journal(c.text, entries));
    }
}

struct NameCase {
    const char* name;
    bool own;
    bool spare;
};

// No row is true in both columns: a spare name is an own name with something added, and is not an
// own name itself.
const NameCase NAME_CASES[] = {
    {"size1.dic", true, false}, // one-letter words
    {"size2.dic", true, false},
    {"size64.dic", true, false},
    {"size65.dic", false, false}, // past the longest length
    {"size02.dic", false, false}, // not as mkdict writes the number
    {"mkdict.build", true, false},
    {"mkdict.levels", true, false},
    {"mkdict.levels.old-a1b2c3", false, true},
    {"mkdict.journal", true, false},
    {"mkdict.rollback", true, false},
    {"size2.dic.tmp-a1b2c3", false, true},
    {"size2.dic.old-a1b2c3", false, true},
    {"mkdict.journal.tmp-zzzzzz", false, true},
    {"size2.dic.tmp-a1b2c", false, false},   // a suffix of five
    {"size2.dic.tmp-a1b2c3d", false, false}, // or seven
    {"size2.dic.tmp-a1B2c3", false, false},  // upper case
    {"size2.dic.bak-a1b2c3", false, false},  // another infix
    {"words.txt.tmp-a1b2c3", false, false},  // beside a name not mkdict's
    {"d/size2.dic", false, false},
    {"d/size2.dic.tmp-a1b2c3", false, false},
};

TEST(OwnNames, AreTheDictionaryFilesTheRecordTheJournalsAndTheirSpares)
{
    for (const NameCase& c : NAME_CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.own, is_own_name(c.name));
        EXPECT_EQ(c.spare, is_spare_name(c.name));
    }
    // The table passes no infix, which accepts either kind; these two pass one, and must tell a
    // new file from a second name.
    EXPECT_TRUE(is_spare_name("size2.dic.tmp-a1b2c3", TEMPORARY_INFIX));
    EXPECT_FALSE(is_spare_name("size2.dic.tmp-a1b2c3", SECOND_NAME_INFIX));
}

} // namespace
