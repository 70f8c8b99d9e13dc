// The printer destinations behind LPT1: a CUPS queue (or the CUPS default),
// a file, a printer device, or no printer at all.
#pragma once

#include "pc/printer.h"

#include <memory>
#include <string>

namespace tw {

std::unique_ptr<PrinterDestination> make_cups_printer(const std::string& queue);
std::unique_ptr<PrinterDestination> make_cups_default_printer(); // the default at each status read
std::unique_ptr<PrinterDestination> make_file_printer(const std::string& path);
std::unique_ptr<PrinterDestination> make_device_printer(const std::string& path);
std::unique_ptr<PrinterDestination> make_no_printer();

// The CUPS server to ask from now on (a host name or a socket path; empty:
// the usual one, CUPS_SERVER or client.conf). For tests with a private server.
void cups_use_server(const std::string& server);

// The PC's printer status byte from what the kernel's LPGETSTATUS reports.
int lpt_status_from_parport(int kernel_status); // the parallel port's status register
int lpt_status_from_usb(int kernel_status);     // a USB printer's port status (1284 bits)

} // namespace tw
