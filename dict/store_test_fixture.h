#pragma once

// What the tests of the stores share: a fixture that runs each test in a
// fresh directory with no dictionary held, and the helpers that make
// records and collect matches. Compiled into each store's test binary; the
// streamed store's is built with STORE_TEST_STREAMED.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "dict/dictionary.h"
#include "dict/store.h"
#include "tests/fixture.h"

#ifdef STORE_TEST_STREAMED
// The streamed store hands back every word as a terminated string.
inline constexpr bool WORDS_TERMINATED = true;
#else
inline constexpr bool WORDS_TERMINATED = false;
#endif

class StoreTest : public testing::Test {
  protected:
    void SetUp() override { release_dictionary(); }

    TempDir dir_;
    ChangeDirectory in_dir_{dir_.path()};
};

// A record whose letter_sum field holds `sum`, whatever its letters add up to.
inline std::string record_with_sum(unsigned sum, const std::string& letters)
{
    return std::string{static_cast<char>(sum & 0xff), static_cast<char>(sum >> 8)} + letters;
}

// The records of `words`, in order, as a dictionary file holds them.
inline std::string records_of(const std::vector<std::string>& words)
{
    std::string bytes;
    for (const std::string& word : words)
        bytes += dictionary_record(word);
    return bytes;
}

// Goes on with the scan to its end and collects the matches.
inline std::vector<std::string> rest_of_scan()
{
    const std::size_t length = static_cast<std::size_t>(search_target.length);
    std::vector<std::string> found;
    while (const char* match = next_match()) {
        found.emplace_back(match, length);
        if (WORDS_TERMINATED) {
            EXPECT_EQ('\0', match[length]) << found.back();
        }
        if (found.size() > 1000000) {
            ADD_FAILURE() << "the scan does not end";
            break;
        }
    }
    return found;
}

// Sets the target to the letters of `word` and collects every match.
inline std::vector<std::string> matches_of(const std::string& word)
{
    EXPECT_EQ(0, target_from_word(word.c_str()));
    return rest_of_scan();
}
