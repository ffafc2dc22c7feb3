#include "platform/sync/RowDataReader.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace zanvo {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// The bytes that end a plain run of a string: its quote, an escape, a control byte.
struct StopBytes {
  bool stop[256] = {};
  constexpr StopBytes() {
    for (int c = 0; c < 0x20; ++c) stop[c] = true;
    stop[int('"')] = stop[int('\\')] = true;
  }
};
constexpr StopBytes kStop;
bool plainByte(char c) { return !kStop.stop[static_cast<unsigned char>(c)]; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

const char* skipSpace(const char* p, const char* end) {
  while (p < end && isSpace(*p)) ++p;
  return p;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The four hex digits at `p` (at least four bytes before `end`), or -1.
long hex4(const char* p, const char* end) {
  if (end - p < 4) return -1;
  long v = 0;
  for (int i = 0; i < 4; ++i) {
    const int d = hexValue(p[i]);
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

void appendUtf8(std::string& out, unsigned long v) {
  if (v < 0x80) {
    out += char(v);
  } else if (v < 0x800) {
    out += char(0xc0 | (v >> 6));
    out += char(0x80 | (v & 0x3f));
  } else if (v < 0x10000) {
    out += char(0xe0 | (v >> 12));
    out += char(0x80 | ((v >> 6) & 0x3f));
    out += char(0x80 | (v & 0x3f));
  } else {
    out += char(0xf0 | (v >> 18));
    out += char(0x80 | ((v >> 12) & 0x3f));
    out += char(0x80 | ((v >> 6) & 0x3f));
    out += char(0x80 | (v & 0x3f));
  }
}

}  // namespace

RowDataReader::RowDataReader(std::vector<std::string> columns)
    : columns_(std::move(columns)), values_(columns_.size()), seen_(columns_.size(), 0) {}

int RowDataReader::columnOf(const char* key, int size, std::size_t position) {
  if (position >= columnAt_.size()) columnAt_.resize(position + 1, -1);
  int found = -1;
  for (std::size_t i = 0; i < columns_.size(); ++i)
    if (int(columns_[i].size()) == size && std::memcmp(columns_[i].data(), key, std::size_t(size)) == 0) {
      found = int(i);
      break;
    }
  // Only a plain name is taken again without reading the key through.
  bool plain = found >= 0;
  for (const char c : plain ? columns_[std::size_t(found)] : std::string())
    if (!plainByte(c)) plain = false;
  columnAt_[position] = plain ? found : -1;
  return found;
}

bool RowDataReader::fitsAt(const std::string& name, const char* p, const char* end) {
  return std::size_t(end - p) > name.size() && p[name.size()] == '"' && std::memcmp(p, name.data(), name.size()) == 0;
}

// Reads the string whose opening quote is at `p`; leaves `p` past its closing quote.
bool RowDataReader::readString(const char*& p, const char* end, Value& out) {
  const char* start = ++p;
  while (p < end && plainByte(*p)) ++p;
  if (p >= end || static_cast<unsigned char>(*p) < 0x20) return false;
  if (*p == '"') {
    out.kind = Value::Kind::text;
    out.text = start;
    out.size = int(p - start);
    ++p;
    return true;
  }
  // Escapes: unescaped into the reader's copy, which `read` reserved as large as the whole data
  // (no text grows by unescaping), so texts already placed there never move.
  const std::size_t from = unescaped_.size();
  unescaped_.append(start, std::size_t(p - start));
  while (p < end && *p != '"') {
    const char c = *p;
    if (static_cast<unsigned char>(c) < 0x20) return false;
    if (c != '\\') {
      unescaped_ += c;
      ++p;
      continue;
    }
    if (end - p < 2) return false;
    const char e = p[1];
    p += 2;
    switch (e) {
      case '"': unescaped_ += '"'; break;
      case '\\': unescaped_ += '\\'; break;
      case '/': unescaped_ += '/'; break;
      case 'b': unescaped_ += '\b'; break;
      case 'f': unescaped_ += '\f'; break;
      case 'n': unescaped_ += '\n'; break;
      case 'r': unescaped_ += '\r'; break;
      case 't': unescaped_ += '\t'; break;
      case 'u': {
        const long v = hex4(p, end);
        // \u0000 ends json_extract's text there, and a lone surrogate becomes bytes that are
        // not UTF-8: both left to it.
        if (v <= 0 || (v >= 0xdc00 && v <= 0xdfff)) return false;
        p += 4;
        if (v >= 0xd800 && v <= 0xdbff) {
          if (end - p < 6 || p[0] != '\\' || p[1] != 'u') return false;
          const long low = hex4(p + 2, end);
          if (low < 0xdc00 || low > 0xdfff) return false;
          p += 6;
          appendUtf8(unescaped_, 0x10000 + ((unsigned long)(v - 0xd800) << 10) + (unsigned long)(low - 0xdc00));
        } else {
          appendUtf8(unescaped_, (unsigned long)v);
        }
        break;
      }
      default: return false;
    }
  }
  if (p >= end) return false;
  ++p;
  out.kind = Value::Kind::text;
  out.text = unescaped_.data() + from;
  out.size = int(unescaped_.size() - from);
  return true;
}

bool RowDataReader::read(const char* data, int size) {
  if (++reads_ == 0) {  // wrapped: no value may look set by this read
    std::fill(seen_.begin(), seen_.end(), 0);
    reads_ = 1;
  }
  unescaped_.clear();
  unescaped_.reserve(std::size_t(size));
  const char* p = data;
  const char* const end = data + size;
  p = skipSpace(p, end);
  if (p >= end || *p != '{') return false;
  p = skipSpace(p + 1, end);
  if (p >= end) return false;
  Value scratch;
  if (*p != '}') {
    for (std::size_t position = 0;; ++position) {
      // The key: compared as written, as json_extract compares it with the path.
      if (*p != '"') return false;
      const char* key = ++p;
      int column;
      if (const int guess = position < columnAt_.size() ? columnAt_[position] : -1;
          guess >= 0 && fitsAt(columns_[std::size_t(guess)], p, end)) {
        // The key at this place in the last row, again (a plain name: nothing to check in it).
        column = guess;
        p += columns_[std::size_t(guess)].size();
      } else {
        while (p < end && plainByte(*p)) ++p;
        if (p >= end || *p != '"') return false;
        column = columnOf(key, int(p - key), position);
      }
      p = skipSpace(p + 1, end);
      if (p >= end || *p != ':') return false;
      p = skipSpace(p + 1, end);
      if (p >= end) return false;
      // A key given again keeps its first value: the later one is read and checked only.
      const bool wanted = column >= 0 && seen_[std::size_t(column)] != reads_;
      Value& v = wanted ? values_[std::size_t(column)] : scratch;
      const char c = *p;
      if (c == '"') {
        if (!readString(p, end, v)) return false;
      } else if (c == '-' || isDigit(c)) {
        const char* start = p;
        const bool negative = c == '-';
        if (negative) ++p;
        if (p >= end || !isDigit(*p)) return false;
        const char* digits = p;
        if (*p == '0')
          ++p;
        else
          while (p < end && isDigit(*p)) ++p;
        const int digitCount = int(p - digits);
        bool whole = true;
        if (p < end && *p == '.') {
          ++p;
          if (p >= end || !isDigit(*p)) return false;
          while (p < end && isDigit(*p)) ++p;
          whole = false;
        }
        if (p < end && (*p == 'e' || *p == 'E')) {
          ++p;
          if (p < end && (*p == '+' || *p == '-')) ++p;
          if (p >= end || !isDigit(*p)) return false;
          while (p < end && isDigit(*p)) ++p;
          whole = false;
        }
        v.kind = Value::Kind::number;
        v.text = start;
        v.size = int(p - start);
        if (whole && digitCount <= 19) {  // 19 digits fit an unsigned 64-bit value
          std::uint64_t magnitude = 0;
          for (const char* d = digits; d < p; ++d) magnitude = magnitude * 10 + std::uint64_t(*d - '0');
          constexpr std::uint64_t largest = std::uint64_t(std::numeric_limits<std::int64_t>::max());
          if (magnitude <= largest) {
            v.kind = Value::Kind::integer;
            v.integer = negative ? -std::int64_t(magnitude) : std::int64_t(magnitude);
          } else if (negative && magnitude == largest + 1) {
            v.kind = Value::Kind::integer;
            v.integer = std::numeric_limits<std::int64_t>::min();
          }
        }
      } else if (c == 't' && end - p >= 4 && std::memcmp(p, "true", 4) == 0) {
        v.kind = Value::Kind::integer;
        v.integer = 1;
        p += 4;
      } else if (c == 'f' && end - p >= 5 && std::memcmp(p, "false", 5) == 0) {
        v.kind = Value::Kind::integer;
        v.integer = 0;
        p += 5;
      } else if (c == 'n' && end - p >= 4 && std::memcmp(p, "null", 4) == 0) {
        v.kind = Value::Kind::null;
        p += 4;
      } else {
        return false;  // a nested object or array, or not JSON
      }
      if (wanted) seen_[std::size_t(column)] = reads_;
      p = skipSpace(p, end);
      if (p >= end) return false;
      if (*p == '}') break;
      if (*p != ',') return false;
      p = skipSpace(p + 1, end);
      if (p >= end) return false;
    }
  }
  if (skipSpace(p + 1, end) != end) return false;
  for (std::size_t i = 0; i < values_.size(); ++i)
    if (seen_[i] != reads_) values_[i].kind = Value::Kind::null;
  return true;
}

}  // namespace zanvo
