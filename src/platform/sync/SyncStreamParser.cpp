/*
 * Bytes queued by feed() are moved out by loop() on the parser's thread, cut at line breaks,
 * parsed with the lock released and queued as StreamLine values until take() swaps them out. Each
 * line goes first to DataLineReader, a strict reader for data lines alone; when that gives up,
 * QJsonDocument reads the whole line again, so the two paths must agree on the lines both accept.
 * The counters and flags shared between the threads are guarded by mutex_, and wake_ signals new
 * bytes, freed room, the end and the stop. After end(), the reader keeps taking lines until
 * drained() is true.
 */
#include "platform/sync/SyncStreamParser.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstring>

namespace zanvo {

// Text that is not a whole number, or does not fit 64 bits, gives 0, as a missing or null value
// does: "12" gives 12, "12a" gives 0.
qint64 streamOpId(const QJsonValue& v) {
  if (v.isString()) return v.toString().toLongLong();
  if (v.isDouble()) return v.toInteger();
  return 0;
}

namespace {

// The operation named `kind`, with what it carries: a PUT its row, a PUT or a REMOVE the row it is
// of; an unknown one keeps its name, for the warning.
void setOpKind(StreamOp& out, const QString& kind, QString type, QString rowId, QString putData) {
  if (kind == QLatin1String("PUT")) {
    out.kind = StreamOp::Kind::Put;
    out.data = std::move(putData);
  } else if (kind == QLatin1String("REMOVE")) {
    out.kind = StreamOp::Kind::Remove;
  } else if (kind == QLatin1String("MOVE")) {
    out.kind = StreamOp::Kind::Move;
  } else if (kind == QLatin1String("CLEAR")) {
    out.kind = StreamOp::Kind::Clear;
  } else {
    // The kind stays Unknown, its default, so the name in `data` cannot be taken for a row.
    out.data = kind;
  }
  // For other kinds the type and row id are dropped, even when the line carried them.
  if (out.kind == StreamOp::Kind::Put || out.kind == StreamOp::Kind::Remove) {
    out.type = std::move(type);
    out.rowId = std::move(rowId);
  }
}

StreamOp readOp(const QJsonObject& op) {
  StreamOp out;
  out.id = streamOpId(op.value("op_id"));
  // A JSON number goes through a double here, which is exact for whole numbers up to 2^53.
  out.checksum = qint64(op.value("checksum").toDouble());
  const QJsonValue data = op.value("data");
  // Text is kept as it came and an object is written back as compact JSON. Anything else, null or
  // absent included, becomes an empty object, as in oneOp().
  setOpKind(out, op.value("op").toString(), op.value("object_type").toString(), op.value("object_id").toString(),
            data.isString()   ? data.toString()
            : data.isObject() ? QString::fromUtf8(QJsonDocument(data.toObject()).toJson(QJsonDocument::Compact))
                              : QStringLiteral("{}"));
  return out;
}

// Reads a data line straight from its bytes, the bulk of a large download: a general JSON parse
// builds every value of the line as an object first, and decoding the rows' escaped texts one
// character at a time cost the parser's thread more than the rest of the download's receipt.
// Anything it does not expect (another layout, a row given as an object, a number with a
// fraction, a lone surrogate) makes it give up, and the line is read the general way.
class DataLineReader {
public:
  // Only pointers are kept, so the line must outlive the reader.
  explicit DataLineReader(const QByteArray& line) : p_(line.constData()), end_(line.constData() + line.size()) {}

  // Accepts one object whose single key is "data", with nothing but white space after it. On
  // false, `out` may be half filled and must be thrown away.
  bool read(StreamLine& out) {
    if (!consume('{')) return false;
    bool sawData = false;
    if (!peekIs('}')) {
      do {
        // A comma leads back here, where a key is required, so a trailing comma fails. The other
        // loops over members and elements rely on the same shape.
        QByteArray key;
        if (!rawKey(key) || !consume(':')) return false;
        if (key != "data" || sawData) return false;  // not a line of data alone
        sawData = true;
        if (!dataObject(out)) return false;
      } while (consume(','));
    }
    if (!consume('}')) return false;
    skipSpace();
    return sawData && p_ == end_;
  }

private:
  // Keys may come in any order and unknown ones are skipped, though still checked as JSON. An
  // empty object is a valid data line with no bucket and no operations.
  bool dataObject(StreamLine& out) {
    if (!consume('{')) return false;
    if (consume('}')) return true;
    do {
      QByteArray key;
      if (!rawKey(key) || !consume(':')) return false;
      if (key == "bucket") {
        if (!string(out.bucket)) return false;
      } else if (key == "data") {
        if (!ops(out)) return false;
      } else if (!skipValue()) {
        return false;
      }
    } while (consume(','));
    return consume('}');
  }

  bool ops(StreamLine& out) {
    if (!consume('[')) return false;
    // Clearing the list and the flag together keeps them matched if the "data" key comes twice:
    // the last array wins.
    out.ops.clear();
    out.putsOnly = true;
    if (consume(']')) return true;
    do {
      StreamOp op;
      if (!oneOp(op)) return false;
      // MOVE and unknown operations leave the flag true, as in parseStreamLine().
      if (op.kind == StreamOp::Kind::Remove || op.kind == StreamOp::Kind::Clear) out.putsOnly = false;
      out.ops.push_back(std::move(op));
    } while (consume(','));
    return consume(']');
  }

  bool oneOp(StreamOp& out) {
    if (!consume('{')) return false;
    // The fields wait in locals because "op" may come after the fields whose use depends on it;
    // setOpKind() sorts them out once the object is closed.
    QString kind, type, rowId, data;
    bool hasData = false;
    if (!consume('}')) {
      do {
        QByteArray key;
        if (!rawKey(key) || !consume(':')) return false;
        if (key == "op_id") {
          if (!opId(out.id)) return false;
        } else if (key == "checksum") {
          if (!integer(out.checksum)) return false;
        } else if (key == "op") {
          if (!string(kind)) return false;
        } else if (key == "object_type") {
          if (!stringOrNull(type)) return false;
        } else if (key == "object_id") {
          if (!stringOrNull(rowId)) return false;
        } else if (key == "data") {
          skipSpace();
          if (peekIs('"')) {
            if (!string(data)) return false;
            hasData = true;
          } else if (peekIs('{')) {
            return false;  // a row as an object: the general reader writes it out
          } else if (!skipValue()) {
            return false;
          }
        } else if (!skipValue()) {
          return false;
        }
      } while (consume(','));
      if (!consume('}')) return false;
    }
    setOpKind(out, kind, std::move(type), std::move(rowId), hasData ? std::move(data) : QStringLiteral("{}"));
    return true;
  }

  void skipSpace() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
  }
  // Moves past white space even when the answer is no, so it is for use between tokens, not inside
  // a string.
  bool peekIs(char c) {
    skipSpace();
    return p_ < end_ && *p_ == c;
  }
  bool consume(char c) {
    if (!peekIs(c)) return false;
    ++p_;
    return true;
  }

  // A key as its bytes; keys with escapes are not among those looked for.
  bool rawKey(QByteArray& out) {
    if (!consume('"')) return false;
    const char* start = p_;
    while (p_ < end_ && *p_ != '"') {
      if (*p_ == '\\' || static_cast<unsigned char>(*p_) < 0x20) return false;
      ++p_;
    }
    if (p_ >= end_ || !QByteArrayView(start, p_ - start).isValidUtf8()) return false;
    // The key is not copied: it points into the line's bytes, and is good for comparing while the
    // line lives.
    out = QByteArray::fromRawData(start, p_ - start);
    ++p_;
    return true;
  }

  bool stringOrNull(QString& out) {
    skipSpace();
    // What follows the word is left to the caller's next consume(): "nullx" passes here and fails
    // there.
    if (end_ - p_ >= 4 && std::memcmp(p_, "null", 4) == 0) {
      p_ += 4;
      out.clear();
      return true;
    }
    return string(out);
  }

  static int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }
  // Moves on only when all four digits are good: "00e9" gives 14 * 16 + 9 = 233.
  bool hex4(unsigned& out) {
    if (end_ - p_ < 4) return false;
    out = 0;
    for (int i = 0; i < 4; ++i) {
      const int d = hexDigit(p_[i]);
      if (d < 0) return false;
      out = out * 16 + unsigned(d);
    }
    p_ += 4;
    return true;
  }
  // Spreads the code point over one to four bytes, six bits in each one after the first. U+00E9
  // becomes C3 A9: 0xE9 >> 6 is 3, and 0xE9 & 0x3F is 0x29. The caller has already ruled out lone
  // surrogates.
  void appendUtf8(unsigned cp) {
    if (cp < 0x80) {
      buffer_.append(char(cp));
    } else if (cp < 0x800) {
      buffer_.append(char(0xC0 | (cp >> 6)));
      buffer_.append(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      buffer_.append(char(0xE0 | (cp >> 12)));
      buffer_.append(char(0x80 | ((cp >> 6) & 0x3F)));
      buffer_.append(char(0x80 | (cp & 0x3F)));
    } else {
      buffer_.append(char(0xF0 | (cp >> 18)));
      buffer_.append(char(0x80 | ((cp >> 12) & 0x3F)));
      buffer_.append(char(0x80 | ((cp >> 6) & 0x3F)));
      buffer_.append(char(0x80 | (cp & 0x3F)));
    }
  }

  // A text without escapes is converted straight from the line; the first backslash switches to
  // building it in `buffer_`. `out` is set only on success.
  bool string(QString& out) {
    if (!consume('"')) return false;
    const char* start = p_;
    while (p_ < end_ && *p_ != '"' && *p_ != '\\') {
      // The cast matters where char is signed: bytes of 0x80 and up would be negative and pass for
      // control characters.
      if (static_cast<unsigned char>(*p_) < 0x20) return false;
      ++p_;
    }
    if (p_ >= end_) return false;
    if (*p_ == '"') {  // no escapes: as it stands
      // Bytes that are not UTF-8 would be read as replacement characters: JSON refuses them.
      if (!QByteArrayView(start, p_ - start).isValidUtf8()) return false;
      out = QString::fromUtf8(start, p_ - start);
      ++p_;
      return true;
    }
    buffer_.clear();
    buffer_.append(start, p_ - start);
    while (p_ < end_) {
      // The run up to the next escape or end, appended at once: a row's text escapes every
      // quote of its own, and a byte at a time cost the parser most of its time.
      const char* run = p_;
      while (p_ < end_ && *p_ != '"' && *p_ != '\\' && static_cast<unsigned char>(*p_) >= 0x20) ++p_;
      if (p_ > run) buffer_.append(run, p_ - run);
      if (p_ >= end_) return false;
      const char c = *p_++;
      if (c == '"') {
        // Checked once over the whole text. Runs are cut only at ASCII bytes, which never occur
        // inside a multi-byte UTF-8 sequence, so the cuts cannot split a character.
        if (!QByteArrayView(buffer_).isValidUtf8()) return false;
        out = QString::fromUtf8(buffer_);
        return true;
      }
      if (c != '\\') return false;  // a control character
      if (p_ >= end_) return false;
      const char e = *p_++;
      switch (e) {
        case '"': buffer_.append('"'); break;
        case '\\': buffer_.append('\\'); break;
        case '/': buffer_.append('/'); break;
        case 'b': buffer_.append('\b'); break;
        case 'f': buffer_.append('\f'); break;
        case 'n': buffer_.append('\n'); break;
        case 'r': buffer_.append('\r'); break;
        case 't': buffer_.append('\t'); break;
        case 'u': {
          unsigned cp = 0;
          if (!hex4(cp)) return false;
          // A high surrogate must be followed at once by an escaped low one. For D83D and DE00:
          // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            unsigned low = 0;
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
            p_ += 2;
            if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return false;  // a lone surrogate has no UTF-8 form
          }
          appendUtf8(cp);
          break;
        }
        default: return false;
      }
    }
    // Reached when the line ends right after an escape, with no closing quote.
    return false;
  }

  // A whole number, as text or as a number; a fraction or an exponent gives up.
  bool integerText(const char*& start, const char*& stop) {
    skipSpace();
    start = p_;
    if (p_ < end_ && *p_ == '-') ++p_;
    const char* digits = p_;
    while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    stop = p_;
    // Eighteen digits always fit a qint64, whose largest value has nineteen, so the conversion in
    // integer() cannot overflow. Longer numbers go to the general reader.
    if (p_ == digits || p_ - digits > 18) return false;
    if (*digits == '0' && p_ - digits > 1) return false;  // JSON has no leading zeros
    return p_ >= end_ || (*p_ != '.' && *p_ != 'e' && *p_ != 'E');
  }
  bool integer(qint64& out) {
    const char *start = nullptr, *stop = nullptr;
    if (!integerText(start, stop)) return false;
    out = QByteArray::fromRawData(start, stop - start).toLongLong();
    return true;
  }
  // Matches streamOpId(): text that is not a whole number gives 0 rather than giving up.
  bool opId(qint64& out) {
    skipSpace();
    if (!peekIs('"')) return integer(out);
    QString text;
    if (!string(text)) return false;
    out = text.toLongLong();
    return true;
  }

  static bool isDigit(const char* p, const char* end) { return p < end && *p >= '0' && *p <= '9'; }
  // A number as JSON writes it: no leading zeros, no "+", no "inf" or "nan".
  bool number() {
    if (p_ < end_ && *p_ == '-') ++p_;
    if (!isDigit(p_, end_)) return false;
    // After a leading 0 no more digits are taken, so "01" leaves the 1 behind and the caller's
    // next consume() fails on it.
    if (*p_++ != '0')
      while (isDigit(p_, end_)) ++p_;
    if (p_ < end_ && *p_ == '.') {
      // A point needs a digit after it, so "1." is refused; the exponent below has the same rule.
      if (!isDigit(++p_, end_)) return false;
      while (isDigit(p_, end_)) ++p_;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (!isDigit(p_, end_)) return false;
      while (isDigit(p_, end_)) ++p_;
    }
    return true;
  }

  bool skipValue(int depth = 0) {
    // Bounds the recursion, and so the stack a deeply nested value can use; past it the line goes
    // to the general reader.
    if (depth > 64) return false;
    skipSpace();
    if (p_ >= end_) return false;
    switch (*p_) {
      case '"': {
        // The text is decoded though nobody reads it, so that a bad escape or bad UTF-8 in an
        // ignored field still makes the reader give up.
        QString ignored;
        return string(ignored);
      }
      case '{':
        ++p_;
        if (consume('}')) return true;
        do {
          QString key;
          if (!string(key) || !consume(':') || !skipValue(depth + 1)) return false;
        } while (consume(','));
        return consume('}');
      case '[':
        ++p_;
        if (consume(']')) return true;
        do {
          if (!skipValue(depth + 1)) return false;
        } while (consume(','));
        return consume(']');
      default: {
        for (const char* word : {"true", "false", "null"}) {
          const auto n = qsizetype(std::strlen(word));
          if (end_ - p_ >= n && std::memcmp(p_, word, size_t(n)) == 0) {
            p_ += n;
            return true;
          }
        }
        return number();
      }
    }
  }

  // The next byte to read. It never passes `end_`, and the line has no other end mark to rely on,
  // so each read is preceded by a bounds check.
  const char* p_;
  const char* end_;
  QByteArray buffer_;  // an escaped text, unescaped, as UTF-8
};

}  // namespace

StreamLine parseStreamLine(const QByteArray& line) {
  StreamLine out;
  {
    // A separate object, so that what a failed fast read left behind cannot reach the result of
    // the general one.
    StreamLine fast;
    fast.kind = StreamLine::Kind::Data;
    if (DataLineReader(line).read(fast)) return fast;
  }
  QJsonParseError err{};
  const auto doc = QJsonDocument::fromJson(line, &err);
  // Valid JSON that is not an object, such as an array, counts as malformed too.
  if (err.error != QJsonParseError::NoError || !doc.isObject()) {
    out.kind = StreamLine::Kind::Malformed;
    return out;
  }
  const QJsonObject o = doc.object();
  // The first key found in this order decides the kind; a line with none of them stays Other. A
  // value of the wrong type reads as an empty object or a default, not as an error.
  if (o.contains("checkpoint")) {
    out.kind = StreamLine::Kind::Checkpoint;
    out.body = o.value("checkpoint").toObject();
  } else if (o.contains("checkpoint_diff")) {
    out.kind = StreamLine::Kind::CheckpointDiff;
    out.body = o.value("checkpoint_diff").toObject();
  } else if (o.contains("data")) {
    out.kind = StreamLine::Kind::Data;
    const QJsonObject d = o.value("data").toObject();
    out.bucket = d.value("bucket").toString();
    const QJsonArray ops = d.value("data").toArray();
    out.ops.reserve(size_t(ops.size()));
    for (const auto& v : ops) {
      out.ops.push_back(readOp(v.toObject()));
      const auto k = out.ops.back().kind;
      if (k == StreamOp::Kind::Remove || k == StreamOp::Kind::Clear) out.putsOnly = false;
    }
  } else if (o.contains("checkpoint_complete")) {
    out.kind = StreamLine::Kind::Complete;
  } else if (o.contains("token_expires_in")) {
    out.kind = StreamLine::Kind::KeepAlive;
    out.tokenExpiresIn = o.value("token_expires_in").toDouble();
  }
  return out;
}

// The thread starts in the body, when every member is already built, since loop() uses them at
// once.
SyncStreamParser::SyncStreamParser(std::function<void()> ready) : ready_(std::move(ready)) {
  thread_ = std::thread([this] { loop(); });
}

SyncStreamParser::~SyncStreamParser() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock, so that loop() cannot check its wait condition, miss the change and then
    // sleep through the notification.
    stop_ = true;
  }
  wake_.notify_all();
  // A parse in hand is finished first. This must not run on the parser's own thread, which cannot
  // join itself.
  thread_.join();
}

// Advice to the caller: feed() itself does not check the limit, so the last chunk accepted may go
// past it.
bool SyncStreamParser::wantsBytes() const {
  std::lock_guard lock(mutex_);
  return !ended_ && scanned_ < kMaxBytesAhead;
}

void SyncStreamParser::feed(QByteArray bytes) {
  if (bytes.isEmpty()) return;
  {
    std::lock_guard lock(mutex_);
    if (ended_) return;
    // Counts bytes from here until loop() has dealt with them, so it covers `input_` and also the
    // part already moved into `work`.
    scanned_ += bytes.size();
    input_.append(std::move(bytes));
  }
  wake_.notify_all();
}

// Bytes fed before this are still parsed; later ones are dropped. Without `lastLine`, an
// unfinished line at the end is discarded.
void SyncStreamParser::end(bool lastLine) {
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
    lastLine_ = lastLine;
  }
  wake_.notify_all();
}

std::deque<StreamLine> SyncStreamParser::take() {
  std::deque<StreamLine> out;
  {
    std::lock_guard lock(mutex_);
    out.swap(output_);
    opsOut_ = 0;
    // Lets the next parsed line call `ready_` again.
    told_ = false;
  }
  // The parser may be asleep on the operation limit, which this has just reset.
  wake_.notify_all();
  return out;
}

// False while parsed lines still wait, so the reader has to take them before this can turn true.
bool SyncStreamParser::drained() const {
  std::lock_guard lock(mutex_);
  return done_ && output_.empty();
}

// `work`, `pos` and `partial` belong to this thread and need no lock. The lock is held at the top
// of each round and let go only to wait, scan or parse.
void SyncStreamParser::loop() {
  QByteArray work;  // bytes taken from the input, scanned from `pos`
  qsizetype pos = 0;
  QByteArray partial;  // the start of a line whose end has not come yet
  std::unique_lock lock(mutex_);
  // Calls `ready_` with `mutex_` held: the callback must not call back into this parser on the
  // same thread, which would deadlock, but should hand the news on and return.
  auto tell = [&] {
    if (told_) return;
    told_ = true;
    ready_();
  };
  for (;;) {
    if (pos >= work.size()) {
      work.clear();
      pos = 0;
      // Testing `done_` keeps the loop from spinning after the end: once it is set, only a stop
      // wakes the thread.
      wake_.wait(lock, [&] { return stop_ || !input_.isEmpty() || (ended_ && !done_); });
      if (stop_) return;
      // Input comes before the end, so the final line is not closed while fed bytes are still
      // waiting.
      if (!input_.isEmpty()) {
        work = std::move(input_);
        input_ = QByteArray();
        continue;
      }
      // Trimmed first, so that a tail of white space alone does not come out as a malformed line.
      partial = partial.trimmed();
      if (lastLine_ && !partial.isEmpty()) {
        lock.unlock();
        StreamLine line = parseStreamLine(partial);
        lock.lock();
        output_.push_back(std::move(line));
      }
      partial.clear();
      done_ = true;
      // Told even when no line was added, so the reader learns that drained() may now be true.
      tell();
      continue;
    }
    // Checked between lines, not within one, so the count can overshoot: with 1999 waiting, a line
    // of 500 brings it to 2499.
    wake_.wait(lock, [&] { return stop_ || opsOut_ < kMaxOpsAhead; });
    if (stop_) return;
    lock.unlock();
    const qsizetype nl = work.indexOf('\n', pos);
    const qsizetype upTo = nl < 0 ? work.size() : nl;
    std::optional<StreamLine> line;
    if (nl < 0) {
      partial.append(work.constData() + pos, upTo - pos);
    } else {
      // Joins a line split between chunks: the start kept in `partial`, then the rest up to the
      // break.
      QByteArray text = partial.isEmpty() ? work.mid(pos, upTo - pos) : partial + work.mid(pos, upTo - pos);
      partial.clear();
      // Removes the carriage return of a CRLF break too; an empty line gives no output.
      text = text.trimmed();
      if (!text.isEmpty()) line = parseStreamLine(text);
    }
    // Counts the line break as well. For "ab\ncd" the rounds use 3 and then 2 bytes, 5 in all, so
    // `scanned_` comes back to what it was before the chunk.
    const qsizetype used = (nl < 0 ? upTo : nl + 1) - pos;
    pos += used;
    lock.lock();
    // Compared with the value after the subtraction, so the reader is told when the count drops
    // below the limit, not on every round beneath it.
    const bool wasFull = scanned_ >= kMaxBytesAhead;
    scanned_ -= used;
    if (line) {
      opsOut_ += qsizetype(line->ops.size());
      output_.push_back(std::move(*line));
      tell();
    } else if (wasFull && scanned_ < kMaxBytesAhead) {
      tell();  // the reader may have held bytes back: it can give them now
    }
  }
}

}  // namespace zanvo
