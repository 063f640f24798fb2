#pragma once

#include <vector>

// The state of the memory-resident store, readable by its tests.
//
// A dictionary is read whole into blocks of at most BLOCK_BYTES bytes, each
// holding records_per_block whole records except the last, which holds
// last_block_records (1 to records_per_block). A record never spans two
// blocks. The table of blocks grows as the file needs.

constexpr int BLOCK_BYTES = 32767;

struct MemoryStore {
    int loaded_length = 0;      // length held; 0 when none is
    int record_size = 0;        // loaded_length + 2
    int records_per_block = 0;  // BLOCK_BYTES / record_size
    int last_block_records = 0; // records in the last block
    int block_limit = 0;        // records in the block being scanned
    int record_index = 0;       // next record to examine in that block
    int last_block = -1;        // index of the last block; -1 when empty
    int block_index = 0;        // block being scanned
    std::vector<unsigned char*> blocks;
    const unsigned char* current_record = nullptr; // examined last
};

extern MemoryStore memory_store;
