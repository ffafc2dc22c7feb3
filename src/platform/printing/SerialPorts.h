#pragma once
// The serial ports a receipt printer can sit on: USB-serial cables (ttyUSB, ttyACM), Bluetooth
// serial links (rfcomm) and built-in UARTs (ttyS, only those backed by real hardware). Named
// in words a shopkeeper recognises and kept in a stable order.
#include <QFuture>
#include <QString>
#include <optional>
#include <vector>

namespace zanvo {

struct SerialPortInfo {
  QString port;                        // the device name, such as "ttyUSB0"
  std::optional<QString> description;  // "USB cable", "Bluetooth" or none
  QString systemLocation;              // the device path, such as "/dev/ttyUSB0"

  // "ttyUSB0 - USB cable", or the port alone without a description.
  QString text() const;
  bool operator==(const SerialPortInfo&) const = default;
};

// True for the device names a printer port may have: ttyS, ttyUSB, ttyACM or rfcomm followed
// by one to three digits, nothing else.
bool isPrinterPortName(const QString& name);

// "USB cable" for ttyUSB/ttyACM, "Bluetooth" for rfcomm, none otherwise.
std::optional<QString> portDescription(const QString& name);

// The digits of a port name as a number; 9999 when it has none.
int portNumber(const QString& name);

// USB cables first, then ACM devices, Bluetooth links and built-in UARTs; by number within
// each; the name breaks ties.
void sortSerialPorts(std::vector<SerialPortInfo>& ports);

// A built-in UART is real when the kernel reports a UART type other than 0 ("unknown") for it;
// `typeText` is the content of /sys/class/tty/<name>/type.
bool isRealUartType(const QString& typeText);

// The device path to open for a stored port name: the listed port's own path when the name is
// listed now, "/dev/" + name when the name has the strict port-name form, else none. A stored
// text never reaches the file system otherwise.
std::optional<QString> serialDevicePath(const QString& storedPort, const std::vector<SerialPortInfo>& listedNow);

// Every printer port present now, sorted. Blocking: call it on a worker.
std::vector<SerialPortInfo> listSerialPorts();
// listSerialPorts on a worker thread.
QFuture<std::vector<SerialPortInfo>> listSerialPortsAsync();

}  // namespace zanvo
