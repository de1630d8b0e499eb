#pragma once
// Live heap blocks of one module of this process, counted through its own imports of the C
// runtime's allocation functions (malloc, calloc, realloc, _strdup, free from msvcrt.dll):
// while a counter lives, those import-table entries point at counting wrappers. Everything
// the module's code allocates goes through them, operator new and the threads runtime
// linked into it included. Memory is freed by the module that allocated it, so each module's
// count stands on its own. Up to four modules at a time.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

class import_patch;

class heap_block_counter {
public:
    explicit heap_block_counter(HMODULE module);
    ~heap_block_counter();
    heap_block_counter(const heap_block_counter&) = delete;
    heap_block_counter& operator=(const heap_block_counter&) = delete;

    // Blocks allocated minus blocks freed by the module since the counter was made.
    long live_blocks() const;
    // The module's file name, for the figures a test prints.
    const std::string& module_name() const { return name_; }

private:
    int index_ = -1;
    std::string name_;
    std::vector<std::unique_ptr<import_patch>> patches_;
};
