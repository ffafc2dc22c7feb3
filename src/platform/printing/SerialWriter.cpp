#include "platform/printing/SerialWriter.h"

#include "platform/printing/SerialPorts.h"
#include "platform/printing/WorkerThread.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace zanvo {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

class FdCloser {
public:
  explicit FdCloser(int fd) : fd_(fd) {}
  ~FdCloser() {
    if (fd_ >= 0) closeSerialExclusive(fd_);
  }
  FdCloser(const FdCloser&) = delete;
  FdCloser& operator=(const FdCloser&) = delete;
private:
  int fd_;
};

int msLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : int(std::min<long long>(left, 60'000));
}

}  // namespace

SerialOutcome outcomeOfOpenError(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
      return SerialOutcome::noPermission;
    case EBUSY:
    case EWOULDBLOCK:
      return SerialOutcome::busy;
    default:
      // ENOENT, ENODEV, ENXIO, EIO (a pseudo-terminal whose other side is gone) and the rest:
      // the port is not usable as it is now.
      return SerialOutcome::gone;
  }
}

milliseconds serialWriteBudget(qint64 bytes) { return milliseconds(bytes + 1500); }

milliseconds serialDrainBudget(qint64 bytes, int baud) {
  const qint64 onWireMs = baud > 0 ? bytes * 10 * 1000 / baud : bytes;
  return milliseconds(2 * onWireMs + 1500);
}

long termiosSpeedOf(int baud) {
  switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 921600: return B921600;
    default: return -1;
  }
}

bool serialSettingsTookEffect(const termios& asked, const termios& readBack) {
  const tcflag_t frame = CSIZE | PARENB | CSTOPB | CRTSCTS;
  return cfgetospeed(&readBack) == cfgetospeed(&asked) && cfgetispeed(&readBack) == cfgetispeed(&asked) &&
         (readBack.c_cflag & frame) == CS8 && (readBack.c_oflag & OPOST) == 0;
}

int openSerialExclusive(const QString& devicePath, int* error) {
  const QByteArray path = QFile::encodeName(devicePath);
  const int fd = ::open(path.constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = errno;
    return -1;
  }
  // The flock stops a second holder even when TIOCEXCL does not (it does not stop root).
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    *error = errno == EWOULDBLOCK ? EWOULDBLOCK : errno;
    ::close(fd);
    return -1;
  }
  // Root passes another program's TIOCEXCL at open, so look: a port held exclusively is busy,
  // and the hold is left alone (clearing it on our close would hand that program's port to
  // anyone). So the one we clear on close is always our own.
  int held = 0;
  if (::ioctl(fd, TIOCGEXCL, &held) == 0 && held != 0) {
    ::close(fd);
    *error = EBUSY;
    return -1;
  }
  ::ioctl(fd, TIOCEXCL);  // a non-terminal fails here and is refused by the configure step
  *error = 0;
  return fd;
}

void closeSerialExclusive(int fd) {
  ::ioctl(fd, TIOCNXCL);
  ::close(fd);
}

SerialWriteResult writeSerialDevice(const QString& devicePath, const QString& port, const QByteArray& bytes, int baud) {
  SerialWriteResult result{SerialOutcome::sent, port, baud, 0, 0};
  auto fail = [&result](SerialOutcome outcome, int error) {
    result.outcome = outcome;
    result.error = error;
    return result;
  };

  int openError = 0;
  const int fd = openSerialExclusive(devicePath, &openError);
  if (fd < 0) return fail(outcomeOfOpenError(openError), openError);
  FdCloser closer(fd);

  termios current{};
  if (::tcgetattr(fd, &current) != 0) return fail(SerialOutcome::notSerial, errno);
  const long speed = termiosSpeedOf(baud);
  if (speed < 0) return fail(SerialOutcome::baudRejected, EINVAL);

  termios asked = current;
  ::cfmakeraw(&asked);  // no newline translation, no echo, 8 bits
  asked.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
  asked.c_cflag |= CS8 | CLOCAL | CREAD;
  asked.c_iflag &= ~(IXON | IXOFF | IXANY);
  ::cfsetispeed(&asked, speed_t(speed));
  ::cfsetospeed(&asked, speed_t(speed));
  if (::tcsetattr(fd, TCSANOW, &asked) != 0) return fail(SerialOutcome::baudRejected, errno);
  // Some drivers accept a speed and quietly keep another; read it back.
  termios readBack{};
  if (::tcgetattr(fd, &readBack) != 0) return fail(SerialOutcome::notSerial, errno);
  if (!serialSettingsTookEffect(asked, readBack)) return fail(SerialOutcome::baudRejected, 0);

  int lines = TIOCM_DTR | TIOCM_RTS;
  ::ioctl(fd, TIOCMBIS, &lines);  // not every device has modem lines; that is fine

  const qint64 total = bytes.size();
  const char* data = bytes.constData();
  const auto deadline = Clock::now() + serialWriteBudget(total);
  int writeError = 0;
  while (result.written < total) {
    const int left = msLeft(deadline);
    if (left == 0) break;
    pollfd p{fd, POLLOUT, 0};
    const int ready = ::poll(&p, 1, left);
    if (ready < 0) {
      if (errno == EINTR) continue;
      writeError = errno;
      break;
    }
    if (ready == 0) break;
    if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) {
      writeError = EIO;
      break;
    }
    const ssize_t n = ::write(fd, data + result.written, size_t(total - result.written));
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      writeError = errno;
      break;
    }
    result.written += n;
  }
  if (writeError != 0) return fail(SerialOutcome::sendFailed, writeError);
  if (total > 0 && result.written == 0) return fail(SerialOutcome::nothingSent, 0);
  if (result.written < total) {
    ::tcflush(fd, TCOFLUSH);  // so closing does not wait on bytes that will not leave
    return fail(SerialOutcome::partlySent, 0);
  }

  const auto drainDeadline = Clock::now() + serialDrainBudget(total, baud);
  for (;;) {
    int queued = 0;
    if (::ioctl(fd, TIOCOUTQ, &queued) != 0 || queued <= 0) break;
    if (Clock::now() >= drainDeadline) {
      ::tcflush(fd, TCOFLUSH);
      return fail(SerialOutcome::partlySent, 0);
    }
    std::this_thread::sleep_for(milliseconds(10));
  }
  return result;
}

SerialWriteResult writeToSerialPort(const QString& port, const QByteArray& bytes, int baud) {
  const auto path = serialDevicePath(port, listSerialPorts());
  if (!path) return SerialWriteResult{SerialOutcome::gone, port, baud, 0, ENOENT};
  return writeSerialDevice(*path, port, bytes, baud);
}

QFuture<SerialWriteResult> writeToSerialPortAsync(const QString& port, const QByteArray& bytes, int baud) {
  return runOnWorker([port, bytes, baud] { return writeToSerialPort(port, bytes, baud); });
}

}  // namespace zanvo
