# The libraries of the three programs, included by the build (the root
# CMakeLists.txt) and by the fuzz build (fuzz/), each with its own compile
# options. MUDDLE_ROOT is the source root.

# The longest word of each store's programs: the length of their last
# dictionary file, size10.dic or size8.dic.
set(MUDDLE_LONGEST_WORD 10)
set(MUDDLE_SMALL_LONGEST_WORD 8)

# The ground floor, shared with mkdict and muddle-phrase: letter
# signatures, the record format and its rule, the file names, the record of
# a build and the levels of its words, where the dictionary is, reading whole files, and the run's ending.
add_library(dict_core STATIC ${MUDDLE_ROOT}/dict/letters.cpp ${MUDDLE_ROOT}/dict/errors.cpp
  ${MUDDLE_ROOT}/dict/dictionary_names.cpp ${MUDDLE_ROOT}/dict/records.cpp
  ${MUDDLE_ROOT}/dict/dictionary_location.cpp ${MUDDLE_ROOT}/dict/file_contents.cpp
  ${MUDDLE_ROOT}/dict/build_record.cpp ${MUDDLE_ROOT}/dict/word_levels.cpp ${MUDDLE_ROOT}/dict/signature_file.cpp)
target_include_directories(dict_core PUBLIC ${MUDDLE_ROOT})

# The rules of plain word lists, one word a line, by which mkdict builds
# dictionaries and muddle-phrase reads --word-list files.
add_library(dict_words STATIC ${MUDDLE_ROOT}/dict/word_filter.cpp ${MUDDLE_ROOT}/dict/word_collector.cpp)
target_link_libraries(dict_words PUBLIC dict_core)

# The command-line reader of mkdict and muddle-phrase: getopt_long, with
# messages that name an option as it was typed.
add_library(dict_command_line STATIC ${MUDDLE_ROOT}/dict/command_line.cpp)
target_link_libraries(dict_command_line PUBLIC dict_core)

# The search target and the match test; a program or test adds one store.
add_library(dict_search STATIC ${MUDDLE_ROOT}/dict/target.cpp ${MUDDLE_ROOT}/dict/signature_index.cpp)
target_link_libraries(dict_search PUBLIC dict_core)

# A store and its programs' longest word, as objects that a program or a
# test links.
function(add_store name longest)
  add_library(${name} OBJECT ${MUDDLE_ROOT}/dict/names.cpp ${MUDDLE_ROOT}/dict/dictionary_files.cpp
    ${MUDDLE_ROOT}/dict/${name}.cpp)
  target_compile_definitions(${name} PRIVATE DICTIONARY_MAX_WORD_LENGTH=${longest})
  target_link_libraries(${name} PUBLIC dict_search)
endfunction()

add_store(memory_store ${MUDDLE_LONGEST_WORD})
add_store(stream_store ${MUDDLE_SMALL_LONGEST_WORD})

# The modes of each program, without its entry.
add_library(muddle_modes STATIC ${MUDDLE_ROOT}/muddle/solver.cpp ${MUDDLE_ROOT}/muddle/progress.cpp)
target_link_libraries(muddle_modes PUBLIC dict_search)
add_library(gleaner_modes STATIC ${MUDDLE_ROOT}/gleaner/subwords.cpp)
target_link_libraries(gleaner_modes PUBLIC dict_search)
