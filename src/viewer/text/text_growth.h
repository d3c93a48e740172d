#pragma once
// A long text file shown while it is read: its reader (viewer/text/text_reader.h) runs on a
// BackgroundFeed of the document's own, and the GUI thread takes in what it finished between
// frames: the text so far, the lines appended to the index (a copy of their starts and
// facts), each cached wrap extended for them. Whole, the document is what a load of the
// whole file at once gives.

#include <filesystem>
#include <memory>
#include <optional>

#include "core/work_signal.h"
#include "platform/guarded_mapping.h"
#include "viewer/text/text_doc.h"
#include "viewer/text/text_reader.h"

// Starts reading `mapping`'s file into `document` and takes in the first screen (the reader's
// first stretch) before it returns, on the calling thread: the load's own, as the document is
// nobody else's yet. `pass` may stop the wait.
void start_text_growth(TextDoc& document, std::shared_ptr<const platform::GuardedMapping> mapping,
                       const TextReadOptions& options, const WorkPass& pass);

// Takes in what the reader finished, for about `seconds` (infinite: until the document is
// whole); false once it is whole. A text too large for memory throws std::bad_alloc (the
// document then becomes the Error document).
bool grow_text_document(TextDoc& document, double seconds);

// Stops the reader: the document stays as far as it came.
void stop_text_growth(TextDoc& document);

// How much of the file has been read, 0 to 1, while the reader runs; none once whole.
std::optional<double> text_read_share(const TextDoc& document);
