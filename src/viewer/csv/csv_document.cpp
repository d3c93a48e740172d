#include "viewer/csv/csv_document.h"

Document build_csv_document(std::string_view text, std::uint64_t file_size) {
    (void)text;
    (void)file_size;
    return error_document("CSV の表示はまだ使えません");
}
