#include "platform/sync/SyncStreamParser.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace zanvo {

qint64 streamOpId(const QJsonValue& v) {
  if (v.isString()) return v.toString().toLongLong();
  if (v.isDouble()) return v.toInteger();
  return 0;
}

namespace {

StreamOp readOp(const QJsonObject& op) {
  StreamOp out;
  const QString kind = op.value("op").toString();
  out.id = streamOpId(op.value("op_id"));
  out.checksum = qint64(op.value("checksum").toDouble());
  if (kind == QLatin1String("PUT")) {
    out.kind = StreamOp::Kind::Put;
    const QJsonValue data = op.value("data");
    out.data = data.isString()   ? data.toString()
               : data.isObject() ? QString::fromUtf8(QJsonDocument(data.toObject()).toJson(QJsonDocument::Compact))
                                 : QStringLiteral("{}");
  } else if (kind == QLatin1String("REMOVE")) {
    out.kind = StreamOp::Kind::Remove;
  } else if (kind == QLatin1String("MOVE")) {
    out.kind = StreamOp::Kind::Move;
  } else if (kind == QLatin1String("CLEAR")) {
    out.kind = StreamOp::Kind::Clear;
  } else {
    out.data = kind;
  }
  if (out.kind == StreamOp::Kind::Put || out.kind == StreamOp::Kind::Remove) {
    out.type = op.value("object_type").toString();
    out.rowId = op.value("object_id").toString();
  }
  return out;
}

}  // namespace

StreamLine parseStreamLine(const QByteArray& line) {
  StreamLine out;
  QJsonParseError err{};
  const auto doc = QJsonDocument::fromJson(line, &err);
  if (err.error != QJsonParseError::NoError || !doc.isObject()) {
    out.kind = StreamLine::Kind::Malformed;
    return out;
  }
  const QJsonObject o = doc.object();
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

SyncStreamParser::SyncStreamParser(std::function<void()> ready) : ready_(std::move(ready)) {
  thread_ = std::thread([this] { loop(); });
}

SyncStreamParser::~SyncStreamParser() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

bool SyncStreamParser::wantsBytes() const {
  std::lock_guard lock(mutex_);
  return !ended_ && scanned_ < kMaxBytesAhead;
}

void SyncStreamParser::feed(QByteArray bytes) {
  if (bytes.isEmpty()) return;
  {
    std::lock_guard lock(mutex_);
    if (ended_) return;
    scanned_ += bytes.size();
    input_.append(std::move(bytes));
  }
  wake_.notify_all();
}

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
    told_ = false;
  }
  wake_.notify_all();
  return out;
}

bool SyncStreamParser::drained() const {
  std::lock_guard lock(mutex_);
  return done_ && output_.empty();
}

void SyncStreamParser::loop() {
  QByteArray work;  // bytes taken from the input, scanned from `pos`
  qsizetype pos = 0;
  QByteArray partial;  // the start of a line whose end has not come yet
  std::unique_lock lock(mutex_);
  auto tell = [&] {
    if (told_) return;
    told_ = true;
    ready_();
  };
  for (;;) {
    if (pos >= work.size()) {
      work.clear();
      pos = 0;
      wake_.wait(lock, [&] { return stop_ || !input_.isEmpty() || (ended_ && !done_); });
      if (stop_) return;
      if (!input_.isEmpty()) {
        work = std::move(input_);
        input_ = QByteArray();
        continue;
      }
      partial = partial.trimmed();
      if (lastLine_ && !partial.isEmpty()) {
        lock.unlock();
        StreamLine line = parseStreamLine(partial);
        lock.lock();
        output_.push_back(std::move(line));
      }
      partial.clear();
      done_ = true;
      tell();
      continue;
    }
    wake_.wait(lock, [&] { return stop_ || opsOut_ < kMaxOpsAhead; });
    if (stop_) return;
    lock.unlock();
    const qsizetype nl = work.indexOf('\n', pos);
    const qsizetype upTo = nl < 0 ? work.size() : nl;
    std::optional<StreamLine> line;
    if (nl < 0) {
      partial.append(work.constData() + pos, upTo - pos);
    } else {
      QByteArray text = partial.isEmpty() ? work.mid(pos, upTo - pos) : partial + work.mid(pos, upTo - pos);
      partial.clear();
      text = text.trimmed();
      if (!text.isEmpty()) line = parseStreamLine(text);
    }
    const qsizetype used = (nl < 0 ? upTo : nl + 1) - pos;
    pos += used;
    lock.lock();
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
