/*
 * Wraps a shared mapping or shared memory; each view is computed afresh, so text grows without
 * copying.
 */
#include "viewer/text/text_content.h"

TextContent TextContent::mapped(std::shared_ptr<const platform::GuardedMapping> mapping, std::size_t offset, std::size_t size) {
    TextContent content;
    content.mapping_ = std::move(mapping);
    content.offset_ = offset;
    content.size_ = size;
    return content;
}

TextContent TextContent::in_memory(std::shared_ptr<const platform::ReservedMemory> memory, std::size_t size) {
    TextContent content;
    content.memory_ = std::move(memory);
    content.size_ = size;
    return content;
}

std::string_view TextContent::view() const {
    // With offset 3 and size 10, bytes 3 to 12; substr clips at the mapping's end.
    if (mapping_ != nullptr) return mapping_->bytes().substr(offset_, size_);
    // Nothing clips here: size_ must not pass the bytes written.
    if (memory_ != nullptr) return {memory_->data(), size_};
    return owned_;
}
