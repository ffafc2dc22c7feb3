#pragma once
// Reads a downloaded row's data, a flat JSON object, into the values of a table's columns as
// SQLite's json_extract(data, '$."column"') gives them: a string's text unescaped, an integer
// as an integer, true and false as 1 and 0, null and a missing key as NULL, and of a key given
// twice the first. The apply writes a first sync's rows so: json_extract cost it 0.6 us per
// column, most of the writer's time for a large table.
//
// It is strict and reads only what it fully understands: an object of keys without escapes and
// of values that are strings (escapes included, surrogate pairs joined), integers, numbers with
// a fraction or an exponent, true, false and null, with JSON's own spaces between. Everything
// else (a nested object or array, an escape in a key, \u0000, a lone surrogate, leading zeros,
// bytes after the object, text that is not JSON) makes `read` false, and the row must then be
// read by json_extract itself, which gives its exact value or its exact error.
#include <cstdint>
#include <string>
#include <vector>

namespace zanvo {

class RowDataReader {
public:
  struct Value {
    enum class Kind : std::uint8_t {
      null,     // null, or the key is missing
      integer,  // `integer` (true and false too)
      number,   // `text` is a number json_extract gives as a double: with a fraction or an
                // exponent, or an integer beyond 64 bits. Its conversion is left to SQLite.
      text,     // `text`, unescaped
    };
    Kind kind = Kind::null;
    std::int64_t integer = 0;
    const char* text = nullptr;  // not terminated; into the data read or the reader's own copy
    int size = 0;
  };

  // `columns`: the names of the keys wanted, in the order of `value`.
  explicit RowDataReader(std::vector<std::string> columns);

  // Reads one row's data (`size` bytes, not necessarily terminated). False when the reader does
  // not fully understand it; the values are then undefined. The values point into `data` and
  // into the reader: valid until the next read while `data` lives.
  bool read(const char* data, int size);

  int columnCount() const { return int(columns_.size()); }
  const Value& value(int column) const { return values_[std::size_t(column)]; }

private:
  int columnOf(const char* key, int size, std::size_t position);
  // Whether `name` and then the key's closing quote are at `p`.
  static bool fitsAt(const std::string& name, const char* p, const char* end);
  bool readString(const char*& p, const char* end, Value& out);

  std::vector<std::string> columns_;
  std::vector<Value> values_;
  std::vector<std::uint32_t> seen_;  // the read that last set each value
  std::uint32_t reads_ = 0;
  // The column of the key at each position in the last row: rows of a table share a layout.
  std::vector<int> columnAt_;
  std::string unescaped_;  // the texts that held escapes
};

}  // namespace zanvo
