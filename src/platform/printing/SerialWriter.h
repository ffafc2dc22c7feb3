#pragma once
// Writes a print job to a serial port: raw mode (no newline translation), 8N1 at the chosen
// speed, DTR and RTS raised, opened exclusively (TIOCEXCL and an flock, so two programs, or
// two prints, never interleave on one printer). Every failure comes back as an outcome the
// caller turns into one sentence for the user.
#include <QByteArray>
#include <QFuture>
#include <QString>
#include <chrono>

struct termios;

namespace zanvo {

enum class SerialOutcome {
  sent,
  busy,          // another program (or print) holds the port
  gone,          // the device is not there (unplugged, unpaired)
  noPermission,  // the user may not open the device (not in the "dialout" group)
  notSerial,     // the device is not a serial port, or its driver refused our settings
  baudRejected,  // the speed could not be set, or did not take effect
  sendFailed,    // the write itself failed
  nothingSent,   // nothing went out before the deadline
  partlySent,    // part went out before the deadline
};

struct SerialWriteResult {
  SerialOutcome outcome = SerialOutcome::sent;
  QString port;
  int baud = 9600;
  qint64 written = 0;
  int error = 0;  // errno of the failing call, 0 when none
  bool operator==(const SerialWriteResult&) const = default;
};

// The outcome of a failed open, by its errno.
SerialOutcome outcomeOfOpenError(int error);

// How long the write loop may run: 1 ms per byte plus 1.5 s.
std::chrono::milliseconds serialWriteBudget(qint64 bytes);
// How long the written bytes may take to leave the port: twice their time on the wire at the
// given speed (10 bits per byte), plus 1.5 s.
std::chrono::milliseconds serialDrainBudget(qint64 bytes, int baud);

// The termios speed value of a baud rate, or -1 when the system has none for it.
long termiosSpeedOf(int baud);

// Whether the settings read back from the driver are the ones asked for: the same output and
// input speed, 8 data bits, no parity, one stop bit, no hardware flow control, no output
// processing.
bool serialSettingsTookEffect(const termios& asked, const termios& readBack);

// Opens a device for writing with the exclusive rules above. Returns the descriptor, or -1
// with `error` set to the errno of the failing step (EWOULDBLOCK when another holder has its
// lock, EBUSY when another program holds it exclusively).
int openSerialExclusive(const QString& devicePath, int* error);
// Gives up the exclusive hold and closes. (A pseudo-terminal outlives its users and would keep
// refusing others otherwise.)
void closeSerialExclusive(int fd);

// The whole job on an already resolved device path; `port` names the port in the outcome.
// Blocking: call it on a worker.
SerialWriteResult writeSerialDevice(const QString& devicePath, const QString& port, const QByteArray& bytes, int baud);

// The whole job for a stored port name: the name is resolved against the ports listed now
// (see serialDevicePath); an unknown name answers "gone" without touching the file system.
SerialWriteResult writeToSerialPort(const QString& port, const QByteArray& bytes, int baud);
// writeToSerialPort on a worker thread, which owns its own copy of the bytes.
QFuture<SerialWriteResult> writeToSerialPortAsync(const QString& port, const QByteArray& bytes, int baud);

}  // namespace zanvo
