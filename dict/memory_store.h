#pragma once

#include <vector>

#include "signature_index.h"

// The state of the memory-resident store, readable by its tests.
//
// A dictionary is read whole, and the records that a target within
// target_bound can match are kept, in file order, in blocks of at most
// BLOCK_BYTES bytes, each holding records_per_block whole records except the
// last, which holds last_block_records (1 to records_per_block). A record
// never spans two blocks. The table of blocks grows as the file needs.
// Beside the blocks, once more than one target asks for the length, an
// index finds the records of a target's letters without a scan.

constexpr int BLOCK_BYTES = 32767;

struct MemoryStore {
    int loaded_length = 0;      // length held; 0 when none is
    int record_size = 0;        // loaded_length + 2
    int records_per_block = 0;  // BLOCK_BYTES / record_size
    int last_block_records = 0; // records in the last block
    std::vector<unsigned char*> blocks;
    bool indexed = false; // index holds the records
    SignatureIndex index;
    // Before the index is built, a scan goes through every record: the
    // position of the next one to examine.
    std::size_t block_index = 0;
    int record_index = 0;
    // Once it is built, the positions in index still to hand out.
    SignatureIndex::Span scan = {0, 0};
    // The signatures handed out last by narrow_words() or single_signature():
    // the next target most likely lies among them. When single_signature()
    // handed them out, they are one signature, whose letters it gave: a
    // target of those letters finds exactly these records.
    WordRange last_range = {0, 0};
    bool last_range_is_single = false;
    LetterCounts last_counts = {};
};

extern MemoryStore memory_store;
