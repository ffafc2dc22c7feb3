#pragma once
// Splits the sync service's stream into lines and parses them on a thread of its own, so a large
// download costs the UI thread little more than handing over the bytes it receives. The lines
// come out in arrival order; a data line comes out with its operations already read, ready to be
// stored. What waits here is bounded: bytes not yet scanned (`kMaxBytesAhead`) and parsed
// operations not yet taken (`kMaxOpsAhead`); past either, the parser waits for the reader.
#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace zanvo {

struct StreamOp {
  enum class Kind { Put, Remove, Move, Clear, Unknown };
  Kind kind = Kind::Unknown;
  qint64 id = 0;
  qint64 checksum = 0;
  QString type, rowId;
  QString data;  // a PUT's row, as JSON text; the operation's name when unknown
};

struct StreamLine {
  enum class Kind { Checkpoint, CheckpointDiff, Data, Complete, KeepAlive, Other, Malformed };
  Kind kind = Kind::Other;
  QJsonObject body;  // a checkpoint's or a diff's
  QString bucket;    // a data line's, with its operations
  std::vector<StreamOp> ops;
  bool putsOnly = true;       // no REMOVE or CLEAR among them
  double tokenExpiresIn = 0;  // a keep-alive's
};

// An operation id as the service sends it: text, or a number.
qint64 streamOpId(const QJsonValue& v);

// One line's parse, on any thread.
StreamLine parseStreamLine(const QByteArray& line);

class SyncStreamParser {
public:
  static constexpr qsizetype kMaxBytesAhead = 2 * 1024 * 1024;
  static constexpr qsizetype kMaxOpsAhead = 2000;

  // `ready` is called on the parser's thread when lines wait to be taken and none waited
  // before, or when it has scanned everything it was given while the reader held bytes back;
  // once per `take()` at most.
  explicit SyncStreamParser(std::function<void()> ready);
  ~SyncStreamParser();  // stops the thread; what was not taken is dropped
  SyncStreamParser(const SyncStreamParser&) = delete;
  SyncStreamParser& operator=(const SyncStreamParser&) = delete;

  // Whether the parser takes more bytes now.
  bool wantsBytes() const;
  void feed(QByteArray bytes);
  // No more bytes come: with `lastLine`, what follows the last line break is a line too.
  void end(bool lastLine);
  // The lines parsed so far, in order.
  std::deque<StreamLine> take();
  // Every byte given is parsed and taken, and `end` was called.
  bool drained() const;

private:
  void loop();

  std::function<void()> ready_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  QByteArray input_;  // not yet scanned
  qsizetype scanned_ = 0;
  std::deque<StreamLine> output_;
  qsizetype opsOut_ = 0;
  bool ended_ = false, lastLine_ = false, done_ = false, stop_ = false;
  bool told_ = false;   // `ready` called since the last take
  std::thread thread_;  // last: started once the rest exists
};

}  // namespace zanvo
