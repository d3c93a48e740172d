#pragma once
// The text a document shows, as UTF-8: the file's own bytes read through a guarded read-only
// mapping (a well-formed UTF-8 file: nothing is copied, the pages stay in the page cache), the
// text decoded into memory by the file's reader, or a string of its own (a short file, a
// test). While a long file is being read it is the part read so far.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/guarded_mapping.h"
#include "platform/reserved_memory.h"

class TextContent {
public:
    TextContent() = default;
    TextContent(std::string text) : owned_(std::move(text)), size_(owned_.size()) {}
    TextContent& operator=(std::string text) { return *this = TextContent(std::move(text)); }

    // The file's bytes from `offset` on (after a mark); `size` of them read so far.
    static TextContent mapped(std::shared_ptr<const platform::GuardedMapping> mapping, std::size_t offset, std::size_t size = 0);
    // Text a reader writes into `memory`, whose first `size` bytes it has written so far.
    static TextContent in_memory(std::shared_ptr<const platform::ReservedMemory> memory, std::size_t size = 0);

    // The reader has come `size` bytes into the text.
    void set_size(std::size_t size) { size_ = size; }

    std::string_view view() const;
    operator std::string_view() const { return view(); }
    const char* data() const { return view().data(); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    bool in_memory() const { return memory_ != nullptr; }
    // Shown from the file's own pages, which change if the file is cut short or rewritten.
    bool is_mapped() const { return mapping_ != nullptr; }

    // The file was cut short under the mapping: what stood on the lost pages reads as zeros.
    bool pages_lost() const { return mapping_ != nullptr && mapping_->pages_lost(); }

    friend bool operator==(const TextContent& a, std::string_view b) { return a.view() == b; }

private:
    std::string owned_;
    std::shared_ptr<const platform::GuardedMapping> mapping_;
    std::shared_ptr<const platform::ReservedMemory> memory_;
    std::size_t offset_ = 0;  // into the mapping
    std::size_t size_ = 0;
};
