// A single pass over the text with one character of look-ahead after a carriage return or
// a closing quote. Only ASCII bytes steer the parser, so it walks bytes: in valid UTF-8 no
// byte of a multi-byte character can be mistaken for a comma, quote or line break.
//
// The fields are written back into the text buffer itself: each input byte yields at most
// one output byte, so the write position never overtakes the read position.

#include "viewer/csv/csv_parser.h"

#include <array>
#include <cstring>

#include "viewer/csv/cell_text.h"

namespace {

constexpr std::array<bool, 256> special_bytes() {
    std::array<bool, 256> table{};
    table[static_cast<unsigned char>(',')] = true;
    table[static_cast<unsigned char>('"')] = true;
    table[static_cast<unsigned char>('\n')] = true;
    table[static_cast<unsigned char>('\r')] = true;
    return table;
}
constexpr std::array<bool, 256> SPECIAL = special_bytes();

constexpr std::string_view AMOUNT_SUFFIXES[] = {"金額", "総額", "残高", "請求額"};

}  // namespace

CsvRecords parse_csv(std::string text) {
    CsvRecords records;
    char* const buffer = text.data();
    const std::size_t size = text.size();
    std::size_t read = 0;
    std::size_t write = 0;
    std::size_t field_begin = 0;       // write offset where the current field starts
    std::size_t fields_in_record = 0;  // fields already finished in the current record
    bool quoted = false;

    const auto end_field = [&] {
        records.field_ends_.push_back(write);
        field_begin = write;
        ++fields_in_record;
        quoted = false;
    };
    const auto end_record = [&] {
        records.record_ends_.push_back(records.field_ends_.size());
        fields_in_record = 0;
    };

    while (read < size) {
        if (!quoted) {
            while (read < size && !SPECIAL[static_cast<unsigned char>(buffer[read])]) buffer[write++] = buffer[read++];
            if (read == size) break;
            switch (buffer[read++]) {
                case ',':
                    end_field();
                    break;
                case '\r':
                    if (read < size && buffer[read] == '\n') ++read;
                    [[fallthrough]];
                case '\n':
                    end_field();
                    end_record();
                    break;
                default:  // the double quote: quoting starts anywhere in a field
                    quoted = true;
                    break;
            }
        } else {
            const void* quote = std::memchr(buffer + read, '"', size - read);
            const std::size_t stop = quote ? static_cast<std::size_t>(static_cast<const char*>(quote) - buffer) : size;
            std::memmove(buffer + write, buffer + read, stop - read);
            write += stop - read;
            read = stop;
            if (read == size) break;  // an unterminated quote keeps what was read
            ++read;
            if (read == size) break;
            if (buffer[read] == '"') {
                buffer[write++] = '"';
                ++read;
            } else {
                quoted = false;  // the next character belongs to the same field, unquoted
            }
        }
    }
    if (write > field_begin || fields_in_record > 0) {
        end_field();
        end_record();
    }

    text.resize(write);
    records.arena_ = std::move(text);
    records.field_ends_.shrink_to_fit();
    records.record_ends_.shrink_to_fit();
    return records;
}

std::vector<bool> find_amount_columns(std::span<const std::string_view> header, std::size_t column_count) {
    std::vector<bool> flags(column_count, false);
    for (std::size_t column = 0; column < column_count && column < header.size(); ++column) {
        const std::string_view name = trim_white_space(header[column]);
        for (const std::string_view suffix : AMOUNT_SUFFIXES) {
            if (name.ends_with(suffix)) flags[column] = true;
        }
    }
    return flags;
}
